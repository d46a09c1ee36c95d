// Start-up: the header line, the line index, the title row, the refusal of a
// damaged block, and the shut-down that Esc runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/sim_fixture.h"
#include "viewer/document_block.h"
#include "viewer/program.h"
#include "viewer/viewer.h"
#include "viewer_helpers.h"

namespace {

struct IndexCase {
  const char* name;
  std::string text;
  uint16_t bodyStart;
  uint16_t textEnd;
  bool print;
  bool file;
  std::vector<uint16_t> starts;  // LineStarts[1 .. lineCount + 1]
};
void PrintTo(const IndexCase& c, std::ostream* os) {
  *os << c.name;
}

class LineIndex : public testing::TestWithParam<IndexCase> {};

TEST_P(LineIndex, HeaderAndLineStarts) {
  const IndexCase& c = GetParam();
  LoadDocument(c.text);
  SimRun run = StartViewer();
  EXPECT_EQ(viewer.bodyStart, c.bodyStart);
  EXPECT_EQ(viewer.textEnd, c.textEnd);
  EXPECT_EQ(printAllowed, c.print);
  EXPECT_EQ(fileAllowed, c.file);
  ASSERT_EQ(viewer.lineCount, c.starts.size() - 1);
  for (size_t k = 1; k <= c.starts.size(); ++k) {
    EXPECT_EQ(viewer.lineStarts[k], c.starts[k - 1]) << "LineStarts[" << k << "]";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Documents, LineIndex,
    testing::Values(
        // The end bound stands after the final CR.
        IndexCase{"FinalCr", "pT\rab\rc\r", 4, 8, true, false, {4, 7, 9}},
        // The last line runs up to textEnd and still counts; its end bound is
        // one past its start.
        IndexCase{"NoFinalCr", "fT\rab\rcd", 4, 8, false, true, {4, 7, 8}},
        // A header line whose CR is the last byte: no body lines at all.
        IndexCase{"EmptyBody", "#Title\r", 8, 7, false, false, {8}},
        IndexCase{"NoHeader", "ab\rc\r", 1, 5, false, false, {1, 4, 6}},
        // Upper-case P and F are ordinary text.
        IndexCase{"UpperCaseP", "PT\rx\r", 1, 5, false, false, {1, 4, 6}},
        IndexCase{"UpperCaseF", "FT\rx", 1, 4, false, false, {1, 4, 5}},
        // Two CRs in a row make an empty line.
        IndexCase{"EmptyLines", "#\r\r\rx\r", 3, 6, false, false, {3, 4, 5, 7}},
        IndexCase{"OneByte", "x", 1, 1, false, false, {1, 2}}),
    [](const testing::TestParamInfo<IndexCase>& info) { return std::string(info.param.name); });

TEST(LineIndexLimits, LongDocumentEndBound) {
  std::string text = NumberedLines(1146, "pA title\r");
  LoadDocument(text);
  SimRun run = StartViewer();
  EXPECT_EQ(viewer.lineCount, 1146);
  EXPECT_EQ(viewer.textEnd, text.size());
  EXPECT_EQ(viewer.lineStarts[1147], text.size() + 1);
  EXPECT_EQ(viewer.lineStarts[1146], text.size() - LineText(1146).size());
  EXPECT_EQ(RowTrimmed(run, 2), "Line 1");
  EXPECT_EQ(RowTrimmed(run, 24), "Line 23");
}

TEST(StartUpScreen, EmptyBodyShowsBlankRowsAndEnd) {
  LoadDocument("#Title\r");
  SimRun run = StartViewer();
  EXPECT_EQ(RowTrimmed(run, 1), "Title");
  for (int row = 2; row <= 24; ++row) {
    EXPECT_EQ(Row(run, row), FullRow("")) << "row " << row;
    EXPECT_EQ(AttrText(run, row), Attrs(0x0F, 80)) << "row " << row;
  }
  EXPECT_EQ(Cells(run, 25, 1, 7), " End   ");
  EXPECT_EQ(Cells(run, 25, 76, 80), "  23 ");
  EXPECT_EQ(viewer.lastLine, 23);
}

TEST(StartUpScreen, ADirtyScreenInAnotherModeIsSetTo80By25AndCleared) {
  LoadDocument("#Title\rshort\r");
  SimRun run = MakeSim();
  run->RunPart([&run] {
    Registers r;
    r.ax = 0x0001;  // 40 x 25 text, as another program may leave it
    run->VideoBios(r);
  });
  FillSentinel(run, 1, 25);
  run.result = run->RunPart(RunProgram);
  ASSERT_FALSE(run.result.exited);
  EXPECT_EQ(run->VideoMode(), 3);
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      ASSERT_FALSE(run->CharAt(col, row) == kSentinelChar && run->AttrAt(col, row) == kSentinelAttr)
          << "column " << col << ", row " << row << " still shows the screen before";
    }
  }
}

TEST(StartUpScreen, NoHeaderLeavesRowOneBlankAndOffersNoPrint) {
  LoadDocument("Plain text\rsecond\r");
  SimRun run = StartViewer();
  EXPECT_EQ(viewer.bodyStart, 1);
  // Row 1 as text mode cleared it: spaces in 07h.
  EXPECT_EQ(Row(run, 1), FullRow(""));
  EXPECT_EQ(AttrText(run, 1), Attrs(0x07, 80));
  EXPECT_EQ(RowTrimmed(run, 2), "Plain text");
  EXPECT_EQ(RowTrimmed(run, 3), "second");
  EXPECT_EQ(Cells(run, 25, 8, 17), std::string(10, ' '));
}

// ---------------------------------------------------------------------------
// The title row.

struct TitleCase {
  const char* name;
  std::string title;  // the bytes between the option letter and the CR
  std::string shown;  // the 80 bytes of row 1
};
void PrintTo(const TitleCase& c, std::ostream* os) {
  *os << c.name;
}

class Title : public testing::TestWithParam<TitleCase> {};

TEST_P(Title, RowOne) {
  const TitleCase& c = GetParam();
  LoadDocument("#" + c.title + "\rbody\r", 0x4F);
  SimRun run = StartViewer();
  ASSERT_EQ(c.shown.size(), 80u);
  EXPECT_EQ(Row(run, 1), Glyphs(c.shown));
  EXPECT_EQ(AttrText(run, 1), Attrs(0x4F, 80));
  EXPECT_EQ(RowTrimmed(run, 2), "body");
}

// `text` padded with spaces to 80 bytes.
std::string Pad(std::string text) {
  text.resize(80, ' ');
  return text;
}

std::string Digits(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>('0' + i % 10);
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Titles, Title,
    testing::Values(TitleCase{"Columns79", Digits(79), Digits(79) + " "},
                    TitleCase{"Columns80", Digits(80), Digits(79) + " "},
                    TitleCase{"Columns90", Digits(90), Digits(79) + " "},
                    TitleCase{"Empty", "", Pad("")}, TitleCase{"Tab", "a\tb", Pad("a        b")},
                    // A tab that would run past column 79 is cut; column 80 stays blank.
                    TitleCase{"TabAtTheEnd", Digits(75) + "\tX", Pad(Digits(75))},
                    // Style codes, the link mark and LF are shown by their glyphs.
                    TitleCase{"StyleCodesAsGlyphs",
                              "\x06Hi\x05 \x03\x04\x10\x11 3\x0f"
                              "12 a\nb",
                              Pad("\x06Hi\x05 \x03\x04\x10\x11 3\x0f"
                                  "12 a\nb")}),
    [](const testing::TestParamInfo<TitleCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// A damaged block is refused before the screen is touched.

struct DamageCase {
  const char* name;
  std::string text;
  int textLength;  // -1: as LoadDocument sets it
  const char* says;
};
void PrintTo(const DamageCase& c, std::ostream* os) {
  *os << c.name;
}

// A header line and `count` one-character lines: many lines in few bytes.
std::string ShortLines(int count) {
  std::string text = "p\r";
  for (int i = 1; i <= count; ++i) text += std::to_string(i % 10) + "\r";
  return text;
}

class DamagedBlock : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagedBlock, RefusedWithExitCodeOne) {
  const DamageCase& c = GetParam();
  LoadDocument(c.text);
  if (c.textLength >= 0) {
    documentBlock.textLength[0] = static_cast<uint8_t>(c.textLength & 0xFF);
    documentBlock.textLength[1] = static_cast<uint8_t>(c.textLength >> 8);
  }
  SimConfig config;
  config.record = true;
  SimRun run = RunViewer({Named("Esc")}, config);
  EXPECT_TRUE(run.result.exited);
  EXPECT_EQ(run.result.code, 1);
  EXPECT_NE(run.result.refusal.find(c.says), std::string::npos) << run.result.refusal;
  EXPECT_NE(run.result.refusal.find("zine80-pack"), std::string::npos) << run.result.refusal;
  EXPECT_EQ(run.result.refusal.find('\n'), std::string::npos);
  EXPECT_TRUE(run->Log().empty()) << "the machine was touched: " << run->Log().front();
  EXPECT_EQ(run->KeysLeft(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, DamagedBlock,
    testing::Values(DamageCase{"LengthOne", "", -1, "text length is 1, outside 2..63000"},
                    DamageCase{"LengthZero", "x", 0x0000, "text length is 0"},
                    DamageCase{"LengthTooLarge", "x\r", 63001, "text length is 63001"},
                    DamageCase{"HeaderWithoutCr", "#a title and nothing else", -1,
                               "header line (first byte '#') has no CR"},
                    DamageCase{"SevenThousandLines", ShortLines(6999) + "x", -1,
                               "it has 7000 lines, more than 6999"},
                    // Without a header, the first line may be empty.
                    DamageCase{"SevenThousandLinesFromAnEmptyOne",
                               "\r" + ShortLines(6998).substr(2) + "x", -1,
                               "it has 7000 lines, more than 6999"}),
    [](const testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

TEST(StartUp, ResetsAnInstalledMouseDriverOnce) {
  LoadDocument(NumberedLines(40, "pTitle\r"));
  SimConfig config;
  config.mouseVector = 0x1234;
  config.record = true;
  SimRun run = StartViewer(config);
  const std::vector<std::string>& log = run->Log();
  EXPECT_EQ(std::count(log.begin(), log.end(), "int33 ax=0000"), 1);
}

TEST(DamagedBlockLimits, SixThousandNineHundredNinetyNineLinesAreShown) {
  std::string text = ShortLines(6999);
  LoadDocument(text);
  SimRun run = StartViewer();
  EXPECT_EQ(viewer.lineCount, 6999);
  EXPECT_EQ(viewer.lineStarts[7000], text.size() + 1);
}

// ---------------------------------------------------------------------------
// Esc: the shut-down.

struct ExitCase {
  const char* name;
  VideoAdapter adapter;
  const char* blinkCall;  // the record entry that turns blinking back on
};
void PrintTo(const ExitCase& c, std::ostream* os) {
  *os << c.name;
}

class ExitViewerTest : public testing::TestWithParam<ExitCase> {};

TEST_P(ExitViewerTest, BlankScreenInSavedAttrBlinkingCursorHome) {
  const ExitCase& c = GetParam();
  LoadDocument(NumberedLines(40, "pTitle\r"));
  SimConfig config;
  config.adapter = c.adapter;
  config.startAttr = 0x9E;  // bit 7 is cleared when the console starts: 1Eh
  config.record = true;
  SimRun run = StartViewer(config);
  EXPECT_EQ(viewer.savedAttr, 0x1E);
  EXPECT_TRUE(run->BrightBackgrounds());
  run->ClearLog();
  Press(run, {Named("PgDn"), Named("Esc")});
  ASSERT_TRUE(run.result.exited);
  EXPECT_EQ(run.result.code, 0);
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(Row(run, row), FullRow("")) << "row " << row;
    EXPECT_EQ(AttrText(run, row), Attrs(0x1E, 80)) << "row " << row;
  }
  EXPECT_FALSE(run->BrightBackgrounds());
  EXPECT_EQ(run->CursorColumn(), 1);
  EXPECT_EQ(run->CursorRowNumber(), 1);
  EXPECT_TRUE(run->CursorShown());
  const std::vector<std::string>& log = run->Log();
  EXPECT_NE(std::find(log.begin(), log.end(), c.blinkCall), log.end()) << c.blinkCall;
  // The text mode is not set again.
  for (const std::string& entry : log) EXPECT_NE(entry.rfind("int10 ax=0003", 0), 0u) << entry;
}

INSTANTIATE_TEST_SUITE_P(
    Adapters, ExitViewerTest,
    testing::Values(ExitCase{"Vga", VideoAdapter::Vga, "int10 ax=1003 bx=0001 cx=0000 dx=0000"},
                    ExitCase{"Cga", VideoAdapter::Cga, "out 03D8 29"}),
    [](const testing::TestParamInfo<ExitCase>& info) { return std::string(info.param.name); });

}  // namespace
