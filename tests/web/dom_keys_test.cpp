#include "machine/web/dom_keys.h"

#include <gtest/gtest.h>

#include "support/key_names.h"

namespace {

constexpr int kNone = 0;
constexpr int kShift = kDomShift;
constexpr int kCtrl = kDomCtrl;
constexpr int kAlt = kDomAlt;
constexpr int kMeta = kDomMeta;
constexpr int kAltGr = kDomCtrl | kDomAlt;

struct DomCase {
  const char* key;  // KeyboardEvent.key, UTF-8
  int modifiers;
  const char* pcKey;  // the PC key it gives, by name, or nullptr: left to the browser
};

// Every key the page takes, and the keys that must stay the browser's.
constexpr DomCase kCases[] = {
    // Movement.
    {"ArrowUp", kNone, "Up"},
    {"ArrowDown", kNone, "Down"},
    {"ArrowLeft", kNone, "Left"},
    {"ArrowRight", kNone, "Right"},
    {"PageUp", kNone, "PgUp"},
    {"PageDown", kNone, "PgDn"},
    {"Home", kNone, "Home"},
    {"End", kNone, "End"},
    // Shift does not change the grey movement keys' words.
    {"ArrowUp", kShift, "Up"},
    {"ArrowDown", kShift, "Down"},
    {"ArrowLeft", kShift, "Left"},
    {"ArrowRight", kShift, "Right"},
    {"PageUp", kShift, "PgUp"},
    {"PageDown", kShift, "PgDn"},
    {"Home", kShift, "Home"},
    {"End", kShift, "End"},
    {"PageUp", kCtrl, "Ctrl-PgUp"},
    {"PageDown", kCtrl, "Ctrl-PgDn"},
    {" ", kNone, "Space"},
    // Commands and the field keys.
    {"Escape", kNone, "Esc"},
    {"Enter", kNone, "Enter"},
    {"Backspace", kNone, "Backspace"},
    {"Delete", kNone, "Del"},
    {"Insert", kNone, "Ins"},
    {"f", kNone, "f"},
    {"F", kShift, "F"},
    {"r", kNone, "r"},
    {"p", kNone, "p"},
    {"1", kNone, "1"},
    {"9", kNone, "9"},
    {"0", kNone, "0"},
    // Back.
    {"ArrowLeft", kAlt, "Alt-Left"},
    // The function-key aliases of the movement keys.
    {"F1", kAlt, "Alt-F1"},
    {"F2", kAlt, "Alt-F2"},
    {"F8", kAlt, "Alt-F8"},
    {"F9", kAlt, "Alt-F9"},
    {"F10", kAlt, "Alt-F10"},
    {"F10", kCtrl, "Ctrl-F10"},
    {"F3", kShift, "Shift-F3"},
    {"d", kAlt, "Alt-D"},
    {"D", kAlt | kShift, "Alt-D"},
    // Printable characters, as a field takes them: the ends of 32..125 and
    // a character of the upper half by its code-page-437 byte.
    {"!", kShift, "!"},
    {"}", kShift, "}"},
    {"~", kShift, "~"},
    {"\xC3\xA9", kNone, "\xC3\xA9"},          // e acute
    {"\xE2\x82\xAC", kNone, nullptr},         // the euro sign has no byte
    {"\xCE\xB2", kNone, "\xC3\x9F"},          // beta, two bytes
    {"\xE2\x95\x94", kNone, "\xE2\x95\x94"},  // a double box corner, three
    {"\xF0\x9F\x98\x80", kNone, nullptr},     // four bytes, no byte of the page
    {"\xC3\xA9!", kNone, nullptr},            // more than one character
    {"@", kAltGr, "@"},                       // AltGr+Q on a German keyboard
    // Browser shortcuts and keys the viewer does not use.
    {"p", kCtrl, nullptr},
    {"f", kCtrl, nullptr},
    {"w", kCtrl, nullptr},
    {"c", kCtrl, nullptr},
    {"r", kMeta, nullptr},
    {"F5", kNone, nullptr},
    {"F11", kNone, nullptr},
    {"F12", kNone, nullptr},
    {"F4", kAlt, nullptr},
    {"f", kAlt, nullptr},
    {"ArrowRight", kAlt, nullptr},
    {"Tab", kNone, nullptr},
    {"Shift", kShift, nullptr},
    {"Control", kCtrl, nullptr},
    {"Unidentified", kNone, nullptr},
    {"", kNone, nullptr},
    {"ab", kNone, nullptr},
    {"\xC3", kNone, nullptr},  // a cut-off character
};

TEST(BiosWordForDomKey, TakesTheViewersKeysAndLeavesTheRest) {
  for (const DomCase& c : kCases) {
    uint16_t word = 0x1234;
    const bool taken = BiosWordForDomKey(c.key, c.modifiers, word);
    if (c.pcKey == nullptr) {
      EXPECT_FALSE(taken) << c.key << " modifiers " << c.modifiers;
      EXPECT_EQ(word, 0x1234) << c.key;
    } else {
      EXPECT_TRUE(taken) << c.key << " modifiers " << c.modifiers;
      EXPECT_EQ(word, KeyNamed(c.pcKey)) << c.key << " modifiers " << c.modifiers;
    }
  }
}

}  // namespace
