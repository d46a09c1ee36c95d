/*
 * Checks key reading against scripted keys and the mouse reset against the record of machine
 * calls. ReadRawKey hands out an extended key in two reads, a zero and then the scan code, while
 * ReadKeyCode takes it in one and tells it apart through extendedKey.
 */
#include "console/keyboard.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "console/console_fixture.h"

namespace {

struct KeyCase {
  const char* name;
  SimKey key;
  // The scan code when extended is true, else the character.
  uint8_t code;
  bool extended;
};
void PrintTo(const KeyCase& c, std::ostream* os) {
  *os << c.name;
}

class ReadKeyCodeTest : public testing::TestWithParam<KeyCase> {};

// Each key is read between two others, so that a stray second read of an
// extended key, or a zero byte left behind, shows in the neighbours.
TEST_P(ReadKeyCodeTest, CodeAndExtendedFlag) {
  const KeyCase& c = GetParam();
  SimRun run = StartedConsole();
  run->AddKeys({Plain('q'), c.key, Plain('z')});
  std::vector<std::pair<int, bool>> got;
  run->RunPart([&] {
    for (int i = 0; i < 3; ++i) {
      uint8_t code = ReadKeyCode();
      // The next read overwrites extendedKey, so it is saved along with its code; the z after an
      // extended key must find it false again.
      got.push_back({code, extendedKey});
    }
  });
  std::vector<std::pair<int, bool>> expected = {{'q', false}, {c.code, c.extended}, {'z', false}};
  EXPECT_EQ(got, expected);
  EXPECT_EQ(run->KeysLeft(), 0u);
}

// A zero character is what makes a key extended: (0, 3) is, while E0h with scan code 0 is an
// ordinary character.
INSTANTIATE_TEST_SUITE_P(
    Keys, ReadKeyCodeTest,
    testing::Values(KeyCase{"LowerA", Plain('a'), 97, false},
                    KeyCase{"Home", Named("Home"), 71, true},
                    // The same code as Home; only extendedKey tells them apart.
                    KeyCase{"UpperG", Plain('G'), 71, false},
                    KeyCase{"Del", Named("Del"), 83, true}, KeyCase{"F1", Named("F1"), 59, true},
                    KeyCase{"AltA", Named("Alt-A"), 30, true},
                    KeyCase{"Enter", Named("Enter"), 13, false},
                    // A character from the keypad with Alt: no scan code, not extended.
                    KeyCase{"HighCharacter", Raw(0xE0, 0), 0xE0, false},
                    KeyCase{"CtrlTwo", Raw(0, 3), 3, true}),
    [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST(ReadRawKeyTest, ExtendedKeyComesAsZeroThenScanAndKeyPressedSeesTheScan) {
  SimRun run = StartedConsole();
  run->AddKeys({Named("PgDn")});
  run->RunPart([&] {
    EXPECT_TRUE(KeyPressed());
    EXPECT_EQ(ReadRawKey(), 0);
    EXPECT_TRUE(KeyPressed());  // the scan code waits, though the script is empty
    EXPECT_EQ(ReadRawKey(), 81);
    EXPECT_FALSE(KeyPressed());
  });
}

struct MouseCase {
  const char* name;
  // The word at 0000:00CC, the entry of interrupt 33h, as each vector takes four bytes: 33h * 4 =
  // CCh.
  uint16_t vectorOffset;
  std::vector<std::string> record;
};
void PrintTo(const MouseCase& c, std::ostream* os) {
  *os << c.name;
}

class ResetMouseTest : public testing::TestWithParam<MouseCase> {};

TEST_P(ResetMouseTest, ReadsTheVectorAndResetsOnlyAnInstalledDriver) {
  const MouseCase& c = GetParam();
  SimConfig config;
  config.mouseVector = c.vectorOffset;
  config.mouseResetAx = 0xFFFF;
  SimRun run = StartedConsole(config);
  run->RunPart([] { ResetMouse(); });
  // StartedConsole emptied the record, so these entries come from ResetMouse alone.
  ExpectEntries(Entries(run, {"mem", "int33"}), c.record);
}

// Any offset other than 0 counts as a driver, even 1. With 0 there must be no int33 entry, as the
// call would have no handler to go to.
INSTANTIATE_TEST_SUITE_P(
    Drivers, ResetMouseTest,
    testing::Values(MouseCase{"NoVector", 0x0000, {"mem 0000:00CC 0000"}},
                    MouseCase{"Driver", 0x1234, {"mem 0000:00CC 1234", "int33 ax=0000"}},
                    MouseCase{
                        "DriverAtOffsetOne", 0x0001, {"mem 0000:00CC 0001", "int33 ax=0000"}}),
    [](const testing::TestParamInfo<MouseCase>& info) { return std::string(info.param.name); });

// Leaves mouseVector at its default, which the cases above always replace.
TEST(ResetMouseDefault, TheDefaultPcHasNoMouseDriver) {
  SimRun run = StartedConsole(SimConfig{});
  run->RunPart([] { ResetMouse(); });
  ExpectEntries(Entries(run, {"mem", "int33"}), {"mem 0000:00CC 0000"});
}

}  // namespace
