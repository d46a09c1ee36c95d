// The colour word on the command line, the refusal of a bad one, the scheme's
// colours on the screen, and the adapter types.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/sim_fixture.h"
#include "viewer/viewer.h"
#include "viewer_helpers.h"

namespace {

// Defaults that no scheme has, so that a test tells them apart.
constexpr uint8_t kDefaultBar = 0x2A;
constexpr uint8_t kDefaultNormal = 0x0B;
constexpr uint8_t kDefaultHighlight = 0x0D;

// The order here is normal, highlight, bar, while LoadDocument takes the bar first.
struct Colours {
  uint8_t normal, highlight, bar;
};

// The 19 schemes, normal, highlight and bar.
const Colours kSchemes[19] = {
    {0x07, 0x0E, 0x70}, {0x07, 0x0C, 0x80}, {0x07, 0x0C, 0x40}, {0x07, 0x0E, 0x80},
    {0x07, 0x0F, 0x1E}, {0x0F, 0x0E, 0x4F}, {0x02, 0x03, 0x80}, {0x0E, 0x0F, 0x1F},
    {0x03, 0x0F, 0x90}, {0x03, 0x0F, 0x30}, {0x1F, 0x1E, 0x90}, {0x1F, 0x1E, 0x70},
    {0x1F, 0x1E, 0x30}, {0x1E, 0x1F, 0x70}, {0x1A, 0x1F, 0x90}, {0x9F, 0x9E, 0x70},
    {0x5E, 0x5F, 0x40}, {0x8F, 0x8E, 0x70}, {0x6E, 0x6F, 0x40},
};

// Runs with no keys, so an accepted word leaves the viewer waiting at its first key read and a
// refused one ends the program. StartViewer would not do here, as it fails the test when the
// program exits.
SimRun StartWith(const std::string& commandTail, VideoAdapter adapter = VideoAdapter::Vga,
                 uint8_t startAttr = 0x07) {
  SimConfig config;
  config.commandTail = commandTail;
  config.adapter = adapter;
  config.startAttr = startAttr;
  return RunViewer({}, config);
}

struct WordCase {
  std::string word;
  int scheme;  // -1: the defaults stay, -2: refused
};

// The quotes keep the empty word visible in a failure message.
void PrintTo(const WordCase& c, std::ostream* os) {
  *os << '"' << c.word << '"';
}

class ColourWord : public testing::TestWithParam<WordCase> {};

TEST_P(ColourWord, ChoosesOrRefuses) {
  const WordCase& c = GetParam();
  LoadDocument(NumberedLines(5, "pT\r"), kDefaultBar, kDefaultNormal, kDefaultHighlight);
  SimRun run = StartWith(c.word);
  // A refusal exits with code 0, the same as success, so the message on row 2 is what tells the
  // two apart.
  if (c.scheme == -2) {
    EXPECT_TRUE(run.result.exited);
    EXPECT_EQ(run.result.code, 0);
    EXPECT_EQ(RowTrimmed(run, 2), "Valid colours 0..18");
    return;
  }
  ASSERT_FALSE(run.result.exited) << "refused";
  // The document carries its own three colours, none of them a scheme's, so a word that is ignored
  // shows as those values and cannot pass for a scheme that happens to match.
  Colours want =
      c.scheme < 0 ? Colours{kDefaultNormal, kDefaultHighlight, kDefaultBar} : kSchemes[c.scheme];
  EXPECT_EQ(normalAttr, want.normal);
  EXPECT_EQ(highlightAttr, want.highlight);
  EXPECT_EQ(barAttr, want.bar);
  EXPECT_EQ(RowTrimmed(run, 2), "Line 1");
}

// Word n expects kSchemes[n], so the table's order is part of what is tested.
std::vector<WordCase> NumberWords() {
  std::vector<WordCase> cases;
  for (int n = 0; n <= 18; ++n) cases.push_back({std::to_string(n), n});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(EachScheme, ColourWord, testing::ValuesIn(NumberWords()));

// A leading $ means hexadecimal: $12 is 18, the last scheme, and $13 is 19, one too many. The long
// numbers guard against wrapping at 32 bits, where 4294967296 would become 0 and $100000012 would
// become 12h, both valid schemes.
INSTANTIATE_TEST_SUITE_P(
    Forms, ColourWord,
    testing::Values(WordCase{"", -1}, WordCase{"+7", 7}, WordCase{"007", 7}, WordCase{"-0", 0},
                    WordCase{"$12", 18}, WordCase{"$0c", 12}, WordCase{"$0C", 12},
                    // Two words: none is looked at, even when both are bad.
                    WordCase{"3 4", -1}, WordCase{"19 -1", -1}, WordCase{"x y z", -1},
                    WordCase{"19", -2}, WordCase{"-1", -2}, WordCase{"$13", -2}, WordCase{"5x", -2},
                    WordCase{"5.0", -2}, WordCase{"$", -2}, WordCase{"-", -2}, WordCase{"+", -2},
                    WordCase{"4294967296", -2}, WordCase{"99999999999", -2},
                    WordCase{"$FFFFFFFF", -2}, WordCase{"$100000012", -2}, WordCase{"seven", -2}));

struct RefusalCase {
  const char* name;
  VideoAdapter adapter;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}

class Refusal : public testing::TestWithParam<RefusalCase> {};

// The start attribute 1Eh differs from the usual 07h, so the check on the message's colour can
// fail if the program uses a fixed one. The cursor ends on row 3, below the message, and bright
// backgrounds stay on, unlike after a normal exit with Esc.
TEST_P(Refusal, MessageOnRowTwoAndNothingRestored) {
  LoadDocument(NumberedLines(5, "pT\r"));
  SimRun run = StartWith("19", GetParam().adapter, 0x1E);
  ASSERT_TRUE(run.result.exited);
  EXPECT_EQ(run.result.code, 0);
  EXPECT_EQ(Row(run, 1), FullRow(""));
  EXPECT_EQ(Row(run, 2), FullRow("Valid colours 0..18"));
  // The text in the attribute found under the cursor at start.
  EXPECT_EQ(AttrText(run, 2, 1, 19), Attrs(0x1E, 19));
  for (int row = 3; row <= 25; ++row) EXPECT_EQ(Row(run, row), FullRow("")) << "row " << row;
  EXPECT_EQ(run->CursorColumn(), 1);
  EXPECT_EQ(run->CursorRowNumber(), 3);
  EXPECT_TRUE(run->CursorShown());
  EXPECT_TRUE(run->BrightBackgrounds());
}

INSTANTIATE_TEST_SUITE_P(Adapters, Refusal,
                         testing::Values(RefusalCase{"Vga", VideoAdapter::Vga},
                                         RefusalCase{"Cga", VideoAdapter::Cga}),
                         [](const testing::TestParamInfo<RefusalCase>& info) {
                           return std::string(info.param.name);
                         });

// The style codes 06h and 05h take no cell, so row 2 splits into 6 cells for "plain ", 3 for "lit"
// and 71 for the rest, 80 in all. Row 3 has no text and still gets the normal attribute across its
// full width.
TEST(SchemeOnScreen, TitleTextHighlightAndStatusRow) {
  LoadDocument("pThe title\rplain \x06lit\x05 back\r", kDefaultBar, kDefaultNormal,
               kDefaultHighlight);
  SimRun run = StartWith("13");  // 1Eh normal, 1Fh highlight, 70h bar
  ASSERT_FALSE(run.result.exited);
  EXPECT_EQ(AttrText(run, 1), Attrs(0x70, 80));
  EXPECT_EQ(RowTrimmed(run, 2), "plain lit back");
  EXPECT_EQ(AttrText(run, 2), Attrs(0x1E, 6) + Attrs(0x1F, 3) + Attrs(0x1E, 71));
  EXPECT_EQ(AttrText(run, 3), Attrs(0x1E, 80));
  EXPECT_EQ(AttrText(run, 25), Attrs(0x70, 80));
}

// ---------------------------------------------------------------------------
// Adapter types.

struct AdapterCase {
  const char* name;
  VideoAdapter adapter;
  int type;
  bool bright;          // bit 7 gives bright backgrounds while the viewer runs
  const char* atStart;  // the call that switches bright backgrounds on, or ""
  const char* atExit;   // the call that switches blinking back on, or ""
};

void PrintTo(const AdapterCase& c, std::ostream* os) {
  *os << c.name;
}

class Adapter : public testing::TestWithParam<AdapterCase> {};

// Follows one viewer from start to exit. The log is cleared between the two, so the start-up calls
// cannot satisfy the checks made after Esc.
TEST_P(Adapter, TypeAndBit7) {
  const AdapterCase& c = GetParam();
  LoadDocument(NumberedLines(5, "pT\r"));
  SimConfig config;
  config.adapter = c.adapter;
  config.record = true;
  SimRun run = StartViewer(config);
  EXPECT_EQ(AdapterType, c.type);
  EXPECT_EQ(run->BrightBackgrounds(), c.bright);
  // A scheme with bit 7 set is applied on every adapter all the same.
  const std::vector<std::string>& log = run->Log();
  // Searches through the reference taken above, so the same helper serves the start-up entries now
  // and the exit entries after ClearLog.
  auto has = [&log](const char* entry) {
    return std::find(log.begin(), log.end(), entry) != log.end();
  };
  // An empty string means that this adapter has no such call, so there is nothing to look for.
  if (*c.atStart) {
    EXPECT_TRUE(has(c.atStart)) << c.atStart;
  }
  EXPECT_FALSE(has("out 03D8 29"));
  run->ClearLog();
  Press(run, {Named("Esc")});
  ASSERT_TRUE(run.result.exited);
  // Holds for every adapter: where the viewer switched bright backgrounds on, leaving must switch
  // them off again.
  EXPECT_FALSE(run->BrightBackgrounds());
  if (*c.atExit) {
    EXPECT_TRUE(has(c.atExit)) << c.atExit;
  }
  // Each line reads as an implication: an entry starting with the port write is allowed only for
  // type 2, and one starting with the int10 call only for type 3. The monochrome adapter may
  // therefore log neither on exit.
  for (const std::string& entry : log) {
    EXPECT_TRUE(entry.rfind("out 03D8", 0) != 0 || c.type == 2) << entry;
    EXPECT_TRUE(entry.rfind("int10 ax=1003", 0) != 0 || c.type == 3) << entry;
  }
}

// The on and off calls differ in one bit: 09h against 29h on the port, and bx 0 against 1 in the
// int10 call.
INSTANTIATE_TEST_SUITE_P(
    Adapters, Adapter,
    testing::Values(AdapterCase{"Mono", VideoAdapter::Mono, 1, false, "", ""},
                    AdapterCase{"Cga", VideoAdapter::Cga, 2, true, "out 03D8 09", "out 03D8 29"},
                    AdapterCase{"Vga", VideoAdapter::Vga, 3, true,
                                "int10 ax=1003 bx=0000 cx=0000 dx=0000",
                                "int10 ax=1003 bx=0001 cx=0000 dx=0000"}),
    [](const testing::TestParamInfo<AdapterCase>& info) { return std::string(info.param.name); });

TEST(AdapterMono, SchemesWithBit7BlinkThere) {
  // The mode set at start-up leaves bit 7 blinking on a monochrome adapter,
  // and the schemes' attributes are applied unchanged.
  struct Case {
    const char* word;
    int row;  // where the attribute with bit 7 stands
    uint8_t attr;
  };
  // The row depends on which colour has bit 7. Scheme 8 has it in the bar, 90h, seen on row 25;
  // schemes 15 and 17 have it in the normal colour, 9Fh and 8Fh, seen on row 2.
  const Case cases[] = {{"8", 25, 0x90}, {"15", 2, 0x9F}, {"17", 2, 0x8F}};
  for (const Case& c : cases) {
    LoadDocument(NumberedLines(5, "pT\r"));
    SimRun run = StartWith(c.word, VideoAdapter::Mono);
    ASSERT_FALSE(run.result.exited) << c.word;
    EXPECT_EQ(AdapterType, 1);
    EXPECT_FALSE(run->BrightBackgrounds()) << c.word;
    EXPECT_EQ(run->Segment(), 0xB000);
    EXPECT_EQ(run->AttrAt(40, c.row), c.attr) << c.word;
  }
}

}  // namespace
