#include "machine/web/dom_keys.h"

#include <gtest/gtest.h>

namespace {

constexpr int kNone = 0;
constexpr int kShift = kDomShift;
constexpr int kCtrl = kDomCtrl;
constexpr int kAlt = kDomAlt;
constexpr int kMeta = kDomMeta;
constexpr int kAltGr = kDomCtrl | kDomAlt;
constexpr int kLeftToBrowser = -1;

struct DomCase {
  const char* key;  // KeyboardEvent.key, UTF-8
  int modifiers;
  int word;  // the BIOS word, or kLeftToBrowser
};

// Every key the page takes, and the keys that must stay the browser's.
constexpr DomCase kCases[] = {
    // Movement.
    {"ArrowUp", kNone, 0x4800},
    {"ArrowDown", kNone, 0x5000},
    {"ArrowLeft", kNone, 0x4B00},
    {"ArrowRight", kNone, 0x4D00},
    {"PageUp", kNone, 0x4900},
    {"PageDown", kNone, 0x5100},
    {"Home", kNone, 0x4700},
    {"End", kNone, 0x4F00},
    // Shift does not change the grey movement keys' words.
    {"ArrowUp", kShift, 0x4800},
    {"ArrowDown", kShift, 0x5000},
    {"ArrowLeft", kShift, 0x4B00},
    {"ArrowRight", kShift, 0x4D00},
    {"PageUp", kShift, 0x4900},
    {"PageDown", kShift, 0x5100},
    {"Home", kShift, 0x4700},
    {"End", kShift, 0x4F00},
    {"PageUp", kCtrl, 0x8400},
    {"PageDown", kCtrl, 0x7600},
    {" ", kNone, 0x3920},
    // Commands and the field keys.
    {"Escape", kNone, 0x011B},
    {"Enter", kNone, 0x1C0D},
    {"Backspace", kNone, 0x0E08},
    {"Delete", kNone, 0x5300},
    {"Insert", kNone, 0x5200},
    {"f", kNone, 0x2166},
    {"F", kShift, 0x2146},
    {"r", kNone, 0x1372},
    {"p", kNone, 0x1970},
    {"1", kNone, 0x0231},
    {"9", kNone, 0x0A39},
    {"0", kNone, 0x0B30},
    // Back.
    {"ArrowLeft", kAlt, 0x9B00},
    // The function-key aliases of the movement keys.
    {"F1", kAlt, 0x6800},
    {"F2", kAlt, 0x6900},
    {"F8", kAlt, 0x6F00},
    {"F9", kAlt, 0x7000},
    {"F10", kAlt, 0x7100},
    {"F10", kCtrl, 0x6700},
    {"F3", kShift, 0x5600},
    {"d", kAlt, 0x2000},
    // Printable characters, as a field takes them: the ends of 32..125 and
    // a character of the upper half by its code-page-437 byte.
    {"!", kShift, 0x0221},
    {"}", kShift, 0x1B7D},
    {"~", kShift, 0x297E},
    {"\xC3\xA9", kNone, 0x0082},                  // e acute
    {"\xE2\x82\xAC", kNone, kLeftToBrowser},      // the euro sign has no byte
    {"\xCE\xB2", kNone, 0x00E1},                  // beta, two bytes
    {"\xE2\x95\x94", kNone, 0x00C9},              // a double box corner, three
    {"\xF0\x9F\x98\x80", kNone, kLeftToBrowser},  // four bytes, no byte of the page
    {"\xC3\xA9!", kNone, kLeftToBrowser},         // more than one character
    {"@", kAltGr, 0x0340},                        // AltGr+Q on a German keyboard
    // Browser shortcuts and keys the viewer does not use.
    {"p", kCtrl, kLeftToBrowser},
    {"f", kCtrl, kLeftToBrowser},
    {"w", kCtrl, kLeftToBrowser},
    {"c", kCtrl, kLeftToBrowser},
    {"r", kMeta, kLeftToBrowser},
    {"F5", kNone, kLeftToBrowser},
    {"F11", kNone, kLeftToBrowser},
    {"F12", kNone, kLeftToBrowser},
    {"F4", kAlt, kLeftToBrowser},
    {"f", kAlt, kLeftToBrowser},
    {"ArrowRight", kAlt, kLeftToBrowser},
    {"Tab", kNone, kLeftToBrowser},
    {"Shift", kShift, kLeftToBrowser},
    {"Control", kCtrl, kLeftToBrowser},
    {"Unidentified", kNone, kLeftToBrowser},
    {"", kNone, kLeftToBrowser},
    {"ab", kNone, kLeftToBrowser},
    {"\xC3", kNone, kLeftToBrowser},  // a cut-off character
};

TEST(BiosWordForDomKey, TakesTheViewersKeysAndLeavesTheRest) {
  for (const DomCase& c : kCases) {
    uint16_t word = 0x1234;
    const bool taken = BiosWordForDomKey(c.key, c.modifiers, word);
    if (c.word == kLeftToBrowser) {
      EXPECT_FALSE(taken) << c.key << " modifiers " << c.modifiers;
      EXPECT_EQ(word, 0x1234) << c.key;
    } else {
      EXPECT_TRUE(taken) << c.key << " modifiers " << c.modifiers;
      EXPECT_EQ(word, c.word) << c.key << " modifiers " << c.modifiers;
    }
  }
}

}  // namespace
