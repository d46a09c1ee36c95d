/*
 * Checks how a key script, a text of tokens between white space, becomes a list of simulated input
 * entries. For good scripts both sides are turned into text before they are compared: the parsed
 * entries through Describe, the expected ones through Expected, which looks key names up as BIOS
 * words. Bad scripts must be refused with a message that holds certain parts, and must leave the
 * caller's list as it was. Each table row runs as a test of its own, named by its first field.
 */
#include "machine/sim/key_script.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "machine/key_codes.h"
#include "support/key_names.h"

namespace {

// One entry as text, so that a mismatch shows which entry differs.
std::string Describe(const SimKey& k) {
  char b[32];
  // The table rows and the prefixes tested in Expected repeat these texts, so a change of format
  // has to be made in all three places.
  switch (k.kind) {
    case SimKey::Key:
      // Padded to four digits, so that the word 0 reads "key 0000" and matches the fixed length
      // Expected looks for.
      std::snprintf(b, sizeof b, "key %04X", k.word);
      return b;
    case SimKey::Dump:
      return "dump";
    case SimKey::WaitOutput:
      return "wait-output " + std::to_string(k.amount);
    case SimKey::Break:
      return "break";
    case SimKey::Event:
      switch (k.event.kind) {
        case EventKind::Click:
          return "click " + std::to_string(k.event.col) + " " + std::to_string(k.event.row);
        case EventKind::Back:
          return "back " + std::to_string(k.event.line);
        case EventKind::Forward:
          return "forward " + std::to_string(k.event.line);
        case EventKind::None:
          break;
      }
      return "event none";
  }
  // Reached only by a kind that has no case above. With no default label, a compiler that warns of
  // unhandled enumerators can point out a new kind.
  return "?";
}

std::vector<std::string> Describe(const std::vector<SimKey>& keys) {
  std::vector<std::string> out;
  for (const SimKey& k : keys) out.push_back(Describe(k));
  return out;
}

// The name becomes part of the test's name, so googletest wants it unique in its table and made of
// letters, digits and underscores only.
struct GoodScript {
  const char* name;
  std::string script;
  // Keys by name, "key XXXX" for a raw BIOS word, or as Describe gives the
  // other entries.
  std::vector<std::string> entries;
};

// Brings a row into the form Describe gives. Entries already in that form pass unchanged; anything
// else is taken as a key name, so "a" becomes "key 1E61" while "click 1 1" stays as it is.
std::vector<std::string> Expected(const std::vector<std::string>& entries) {
  std::vector<std::string> out;
  for (const std::string& e : entries) {
    // The length 8 is "key " and four hex digits. Ctrl-Break is listed as "break" because a script
    // turns it into an entry of its own kind, not a typed word.
    const bool described = e == "dump" || e == "break" || e.starts_with("wait-output ") ||
                           (e.starts_with("key ") && e.size() == 8) || e.starts_with("click ") ||
                           e.starts_with("back ") || e.starts_with("forward ");
    out.push_back(described ? e : Describe(SimKey::Typed(KeyNamed(e))));
  }
  return out;
}
// Googletest finds this through the namespace of the type and prints the name in messages; without
// it a failing row would be shown as raw bytes.
void PrintTo(const GoodScript& c, std::ostream* os) {
  *os << c.name;
}

class KeyScriptGood : public testing::TestWithParam<GoodScript> {};

TEST_P(KeyScriptGood, GivesTheseEntries) {
  const GoodScript& c = GetParam();
  std::vector<SimKey> keys;
  std::string error;
  // Stops at a refusal and shows the parser's message, as the entries would tell nothing more.
  ASSERT_TRUE(ParseKeyScript(c.script, keys, error)) << error;
  EXPECT_EQ(Describe(keys), Expected(c.entries));
}

INSTANTIATE_TEST_SUITE_P(
    Tokens, KeyScriptGood,
    testing::Values(
        GoodScript{"Empty", "", {}}, GoodScript{"OnlyWhiteSpace", " \t\r\n ", {}},
        GoodScript{"SingleCharacters", "F p 3 ? \\", {"F", "p", "3", "?", "\\"}},
        GoodScript{"QuotedTextWithSpaces", "\"ab c\"", {"a", "b", "Space", "c"}},
        GoodScript{"QuotedTextBetweenNames",
                   "Esc \"F  x\" Enter",
                   {"Esc", "F", "Space", "Space", "x", "Enter"}},
        GoodScript{"EmptyQuotedText", "\"\" Esc", {"Esc"}},
        GoodScript{"EscapedQuoteAndBackslash", "\"\\\"\\\\\"", {"\"", "\\"}},
        // Outside the quote escapes a backslash is typed as it stands.
        GoodScript{"BackslashBeforeOtherCharacter", "\"a\\b\"", {"a", "\\", "b"}},
        GoodScript{"KeyNames",
                   "PgDn Alt-F1 Ctrl-PgUp Shift-F10 Alt-Z",
                   {"PgDn", "Alt-F1", "Ctrl-PgUp", "Shift-F10", "Alt-Z"}},
        // A single letter or digit types itself; its key is named with a
        // modifier only.
        GoodScript{"LetterOrKeyName", "A Shift-A a 1 Shift-1", {"A", "A", "a", "1", "!"}},
        GoodScript{"ModifiedKeys",
                   "Shift-F11 Alt-1 Ctrl-Up Ctrl-Minus",
                   {"Shift-F11", "Alt-1", "Ctrl-Up", "Ctrl-Minus"}},
        GoodScript{"CtrlBreak", "Ctrl-Break", {"break"}},
        GoodScript{"RawExtended", "raw:0:59", {"F1"}},
        GoodScript{"RawCharacter", "raw:97:30 raw:255:255", {"a", "key FFFF"}},
        GoodScript{"RawZeroZero", "raw:0:0", {"key 0000"}},
        GoodScript{"Events",
                   "click:1:1 click:80:25 back:0 forward:65535 Esc",
                   {"click 1 1", "click 80 25", "back 0", "forward 65535", "Esc"}},
        GoodScript{"Dump", "Down dump Up", {"Down", "dump", "Up"}},
        GoodScript{"WaitOutput", "wait-output:500 Esc", {"wait-output 500", "Esc"}},
        GoodScript{"WaitOutputZero", "wait-output:0", {"wait-output 0"}},
        GoodScript{"WaitOutputLargest", "wait-output:4294967295", {"wait-output 4294967295"}},
        // Text that is not ASCII types the code-page-437 byte of its glyph,
        // with no scan code, as Alt and the keypad would.
        GoodScript{"Cp437Character", "\xC3\xA9", {"\xC3\xA9"}},
        GoodScript{"Cp437InQuotedText", "\"\xC3\x84\xE2\x95\x90\"", {"\xC3\x84", "\xE2\x95\x90"}},
        GoodScript{"TabsAndNewlinesSeparate", "Esc\tEnter\ndump", {"Esc", "Enter", "dump"}}),
    [](const testing::TestParamInfo<GoodScript>& info) { return std::string(info.param.name); });

struct BadScript {
  const char* name;
  std::string script;
  // Each part must occur somewhere in the message, in any order; the wording around them is free
  // to change.
  std::vector<std::string> says;  // parts of the message
};
void PrintTo(const BadScript& c, std::ostream* os) {
  *os << c.name;
}

class KeyScriptBad : public testing::TestWithParam<BadScript> {};

// The list starts with one Esc, so that a list cleared and a list added to both show. In "Esc
// PgDown" the first token is good, and a parser that appended as it went would leave two Escs.
TEST_P(KeyScriptBad, IsRefusedWithAMessageAndNothingAppended) {
  const BadScript& c = GetParam();
  std::vector<SimKey> keys = {SimKey::Typed(kEscWord)};
  std::string error;
  // Does not stop the test, so that the message and the list are checked as well when a bad script
  // is accepted.
  EXPECT_FALSE(ParseKeyScript(c.script, keys, error));
  for (const std::string& part : c.says) {
    EXPECT_NE(error.find(part), std::string::npos) << "message: " << error << "\nlacks: " << part;
  }
  EXPECT_EQ(Describe(keys), Expected({"Esc"}));
}

// Positions count from 1 and include the blanks: in "Esc  PgDown" the second token is at 6.
// Unclosed text is placed at its opening quote, a broken character inside quotes at the character
// itself, so the stray 80h after a quote and an a is at 3.
INSTANTIATE_TEST_SUITE_P(
    Tokens, KeyScriptBad,
    testing::Values(
        BadScript{"UnknownName", "Foo", {"'Foo' at character 1", "not a key name"}},
        BadScript{"PositionOfLaterToken", "Esc  PgDown", {"'PgDown' at character 6"}},
        BadScript{"NamesAreCaseSensitive", "esc", {"'esc'", "not a key name"}},
        BadScript{"F13", "F13", {"'F13'"}},
        BadScript{"NoWordForTheCombination", "Ctrl-1", {"'Ctrl-1'", "not a key name"}},
        BadScript{"ModifierBeforeACharacter", "Alt-a", {"'Alt-a'"}},
        BadScript{"ControlCharacter", "\x01", {"not a key name or a single printable character"}},
        BadScript{
            "RawMissingScan", "raw:1", {"'raw:1'", "raw needs an ASCII code and a scan code"}},
        BadScript{"RawTooLarge", "raw:256:1", {"'raw:256:1'", "0..255"}},
        BadScript{"RawNotDecimal", "raw:0x1:2", {"'raw:0x1:2'"}},
        BadScript{"RawExtraField", "raw:1:2:3", {"'raw:1:2:3'"}},
        BadScript{"ClickColumn0", "click:0:5", {"'click:0:5'", "column 1..80 and a row 1..25"}},
        BadScript{"ClickRow26", "click:5:26", {"'click:5:26'", "row 1..25"}},
        BadScript{"ClickOneNumber", "click:5", {"'click:5'"}},
        BadScript{"BackNoLine", "back:", {"'back:'", "back needs a line number 0..65535"}},
        BadScript{"ForwardTooLarge", "forward:65536", {"'forward:65536'", "forward needs"}},
        BadScript{"WaitOutputEmpty", "wait-output:", {"'wait-output:'", "decimal byte count"}},
        BadScript{"WaitOutputNegative", "wait-output:-5", {"'wait-output:-5'"}},
        BadScript{"WaitOutputTooLarge", "wait-output:4294967296", {"'wait-output:4294967296'"}},
        BadScript{"UnclosedText", "Esc \"abc", {"starting at character 5", "no closing quote"}},
        BadScript{"TextRunsIntoToken", "\"ab\"c", {"followed by white space"}},
        BadScript{"NoGlyph", "\"\xE2\x82\xAC\"", {"character 2", "no code-page-437 glyph"}},
        BadScript{"BadUtf8", "\"\xC3\"", {"not valid UTF-8"}},
        // Inside quoted text too, whatever follows the broken character.
        BadScript{"StrayContinuationInText",
                  "\"a\x80"
                  "b\"",
                  {"character 3", "not valid UTF-8"}},
        BadScript{"CutShortInText",
                  "\"\xE2\x95"
                  "ab\"",
                  {"character 2", "not valid UTF-8"}},
        BadScript{"OverlongInText", "\"\xC0\xAF\"", {"not valid UTF-8"}},
        BadScript{"SurrogateInText", "\"\xED\xA0\x80\"", {"not valid UTF-8"}},
        BadScript{"BeyondUnicodeInText", "\"\xF4\x90\x80\x80\"", {"not valid UTF-8"}},
        BadScript{"StrayContinuationAlone", "\x80", {"at character 1"}}),
    [](const testing::TestParamInfo<BadScript>& info) { return std::string(info.param.name); });

}  // namespace
