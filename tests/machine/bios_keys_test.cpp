/*
 * Checks the table of PC keys and the two ways to get a BIOS key word from it: by key name, with
 * or without a modifier, and by typed character. A key word has the scan code in its high byte and
 * the character in its low byte. The name tests walk the whole table, while the character tests
 * combine a hand-written list with sweeps over the printable range and the upper half. WordOf
 * serves as the common reference for both ways.
 */
#include "machine/bios_keys.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Indexed by the numeric value of Mod, so the order has to match that enumeration.
const char* const kPrefixes[kModCount] = {"", "Shift-", "Ctrl-", "Alt-"};

TEST(KeyTable, NamesAreDistinctAndEachPlainWordCarriesItsScanCode) {
  std::set<std::string> names;
  for (const PcKey& k : kPcKeys) {
    // insert() returns false in second when the name is already there. A repeated name would leave
    // one of the two keys out of reach by name.
    EXPECT_TRUE(names.insert(k.name).second) << "two keys are named " << k.name;
    // words[0] is the word of the key without a modifier, and its high byte has to repeat the
    // separate scan field.
    EXPECT_EQ(k.words[0] >> 8, k.scan) << k.name;
  }
}

TEST(BiosWordForName, EveryKeyIsNamedAloneAndWithEachModifierThatGivesAWord) {
  for (const PcKey& k : kPcKeys) {
    for (int m = 0; m < kModCount; ++m) {
      const std::string name = std::string(kPrefixes[m]) + k.name;
      // A one-letter name alone would read as its character.
      const bool named = k.words[m] != kNoWord && !(m == 0 && name.size() == 1);
      // A recognisable start value: a refused name must leave it as it is, and an accepted one
      // must replace it with the key's word.
      uint16_t word = 0x1234;
      EXPECT_EQ(BiosWordForName(name, word), named) << name;
      EXPECT_EQ(word, named ? WordOf(k.key, static_cast<Mod>(m)) : 0x1234) << name;
    }
  }
}

// The names cover wrong case, numbers out of range, trailing characters, a modifier without a key,
// two modifiers at once, and combinations that give no word.
TEST(BiosWordForName, UnknownNamesAreRefusedAndLeaveTheWord) {
  // Ctrl-Break has no key word: the BIOS raises a break instead.
  for (const char* name : {"",        "esc",        "PGDN",           "F0",          "F13",
                           "F1x",     "Alt-",       "Alt-a",          "Alt-AB",      "A",
                           "1",       "Ctrl-1",     "Ctrl-Semicolon", "Alt-Shift-A", "Shift-Alt-F1",
                           "Meta-Up", "Ctrl-Break", "Ctrl-",          "Up ",         "Shift-"}) {
    uint16_t word = 0x1234;
    // The quotes make the empty name and the trailing blank of "Up " visible in a failure message.
    EXPECT_FALSE(BiosWordForName(name, word)) << "'" << name << "'";
    EXPECT_EQ(word, 0x1234) << "'" << name << "'";
  }
}

struct CharKey {
  uint8_t ascii;
  Key key;
  Mod mod;
};

// Typed characters: the key that carries the character, with Shift for the
// upper one; control codes as Ctrl and a key, unless a key of their own
// types them.
constexpr CharKey kCharKeys[] = {
    {'a', Key::A, Mod::None},
    {'A', Key::A, Mod::Shift},
    {'z', Key::Z, Mod::None},
    {'Z', Key::Z, Mod::Shift},
    {'m', Key::M, Mod::None},
    {'q', Key::Q, Mod::None},
    {'p', Key::P, Mod::None},
    {'l', Key::L, Mod::None},
    {'1', Key::Digit1, Mod::None},
    {'!', Key::Digit1, Mod::Shift},
    {'@', Key::Digit2, Mod::Shift},
    {'9', Key::Digit9, Mod::None},
    {'(', Key::Digit9, Mod::Shift},
    {'0', Key::Digit0, Mod::None},
    {')', Key::Digit0, Mod::Shift},
    {'-', Key::Minus, Mod::None},
    {'_', Key::Minus, Mod::Shift},
    {'=', Key::Equals, Mod::None},
    {'+', Key::Equals, Mod::Shift},
    {'[', Key::LeftBracket, Mod::None},
    {'{', Key::LeftBracket, Mod::Shift},
    {']', Key::RightBracket, Mod::None},
    {'}', Key::RightBracket, Mod::Shift},
    {';', Key::Semicolon, Mod::None},
    {':', Key::Semicolon, Mod::Shift},
    {'\'', Key::Quote, Mod::None},
    {'"', Key::Quote, Mod::Shift},
    {'`', Key::Backquote, Mod::None},
    {'~', Key::Backquote, Mod::Shift},
    {'\\', Key::Backslash, Mod::None},
    {'|', Key::Backslash, Mod::Shift},
    {',', Key::Comma, Mod::None},
    {'<', Key::Comma, Mod::Shift},
    {'.', Key::Period, Mod::None},
    {'>', Key::Period, Mod::Shift},
    {'/', Key::Slash, Mod::None},
    {'?', Key::Slash, Mod::Shift},
    {' ', Key::Space, Mod::None},
    // Keys of their own, not Ctrl-M, Ctrl-I, Ctrl-H and Ctrl-[.
    {13, Key::Enter, Mod::None},
    {9, Key::Tab, Mod::None},
    {8, Key::Backspace, Mod::None},
    {27, Key::Esc, Mod::None},
    {127, Key::Backspace, Mod::Ctrl},
    {1, Key::A, Mod::Ctrl},
    {3, Key::C, Mod::Ctrl},
    {26, Key::Z, Mod::Ctrl},
    {10, Key::J, Mod::Ctrl},  // not Ctrl-Enter
    {0, Key::Digit2, Mod::Ctrl},
    {28, Key::Backslash, Mod::Ctrl},
    {29, Key::RightBracket, Mod::Ctrl},
    {30, Key::Digit6, Mod::Ctrl},
    {31, Key::Minus, Mod::Ctrl},
};

// Checks the word and the key behind it separately, since two keys can type the same character. 13
// must come back as Enter and not Ctrl-M, while 10 must be Ctrl-J, and 0 is reached through
// Ctrl-2.
TEST(BiosWordForChar, TypedCharactersGiveTheirKeysWord) {
  for (const CharKey& c : kCharKeys) {
    EXPECT_EQ(BiosWordForChar(c.ascii), WordOf(c.key, c.mod)) << "character " << int(c.ascii);
    Key key{};
    Mod mod{};
    // Stops the test on a refusal, because key and mod would then hold only their initial values.
    ASSERT_TRUE(KeyForChar(c.ascii, key, mod)) << "character " << int(c.ascii);
    EXPECT_EQ(key, c.key) << "character " << int(c.ascii);
    EXPECT_EQ(mod, c.mod) << "character " << int(c.ascii);
  }
}

TEST(BiosWordForChar, EveryPrintableCharacterHasAScanCodeAndItself) {
  // Covers the whole printable range, including characters the list above leaves out. No key is
  // named here, only that the low byte is the character and the scan code is not zero.
  for (int c = 0x20; c <= 0x7E; ++c) {
    uint16_t word = BiosWordForChar(static_cast<uint8_t>(c));
    EXPECT_EQ(word & 0xFF, c) << "character " << c;
    EXPECT_NE(word >> 8, 0) << "character " << c;
  }
}

TEST(BiosWordForChar, TheUpperHalfIsTypedWithoutAKey) {
  // As Alt and the numeric keypad type it: the byte, scan code 0.
  for (int c = 0x80; c <= 0xFF; ++c) {
    // The loop counter is an int because a uint8_t could never pass 0xFF and the loop would not
    // end; the casts below narrow it for each call.
    Key key{};
    Mod mod{};
    EXPECT_FALSE(KeyForChar(static_cast<uint8_t>(c), key, mod)) << "character " << c;
    // With scan code 0 the word equals the byte itself, so 80h gives 0080h.
    EXPECT_EQ(BiosWordForChar(static_cast<uint8_t>(c)), KeyWord(0, static_cast<uint8_t>(c)))
        << "character " << c;
  }
}

}  // namespace
