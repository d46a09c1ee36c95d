// Painting the text area and the status indicator: what each kind of byte
// shows as, the colours the style codes choose, blank rows, scrolling by one
// line and the More/End indicator.
#include "viewer/painter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "console/console.h"
#include "support/sim_fixture.h"
#include "viewer/viewer.h"
#include "viewer_helpers.h"

namespace {

constexpr uint8_t kNormal = 0x0F;
constexpr uint8_t kHigh = 0x0E;

// One expected row: its 80 bytes (padded with spaces) and its colours, one
// letter per column ('n' normal, 'h' highlight); the last letter stands for
// the rest of the row.
struct RowExpect {
  int row;
  std::string bytes;
  std::string colours;
};

struct PaintCase {
  const char* name;
  std::string body;  // after the header line "#T\r"
  std::vector<RowExpect> rows;
};

void PrintTo(const PaintCase& c, std::ostream* os) {
  *os << c.name;
}

std::string ExpectedAttrs(const std::string& colours) {
  std::string s;
  for (int col = 1; col <= 80; ++col) {
    char letter = colours[std::min<size_t>(col - 1, colours.size() - 1)];
    s += Attrs(letter == 'h' ? kHigh : kNormal, 1);
  }
  return s;
}

class Painting : public testing::TestWithParam<PaintCase> {};

TEST_P(Painting, FirstPageRows) {
  const PaintCase& c = GetParam();
  LoadDocument("#T\r" + c.body, 0x4F, kNormal, kHigh);
  SimRun run = StartViewer();
  // Painted again over a screen full of other cells: every column of a row
  // is written, also those the line leaves blank.
  FillSentinel(run, 2, 24);
  ShowPageFrom(run, 1);
  for (const RowExpect& e : c.rows) {
    EXPECT_EQ(Row(run, e.row), FullRow(e.bytes)) << "row " << e.row;
    EXPECT_EQ(AttrText(run, e.row), ExpectedAttrs(e.colours)) << "row " << e.row;
  }
}

std::string Repeat(char c, int n) {
  return std::string(static_cast<size_t>(n), c);
}

// 0123456789 repeated up to n characters.
std::string Ruler(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>('0' + i % 10);
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Painting,
    testing::Values(
        PaintCase{
            "PlainAndEmptyLines", "abc\r\rdef\r", {{2, "abc", "n"}, {3, "", "n"}, {4, "def", "n"}}},
        // A tab is eight columns wherever it stands; there are no tab stops.
        PaintCase{"Tabs", "\tx\rab\tc\r", {{2, "        x", "n"}, {3, "ab        c", "n"}}},
        // A tab from column 73 fills 73..80; what follows it is cut.
        PaintCase{"TabInColumn73",
                  Ruler(72) + "\tZ\rnext\r",
                  {{2, Ruler(72) + Repeat(' ', 8), "n"}, {3, "next", "n"}}},
        // One column left: column 80 is cleared too.
        PaintCase{"SeventyNineColumns",
                  Ruler(79) + "\rnext\r",
                  {{2, Ruler(79), "n"}, {3, "next", "n"}}},
        PaintCase{"TabEndingInColumn79",
                  Ruler(71) + "\t\rnext\r",
                  {{2, Ruler(71), "n"}, {3, "next", "n"}}},
        PaintCase{"ExactlyEightyColumns",
                  Ruler(80) + "\rnext\r",
                  {{2, Ruler(80), "n"}, {3, "next", "n"}}},
        // Wider than the row: cut at column 80, and the next line starts
        // where it should.
        PaintCase{"WiderThanEighty",
                  Ruler(85) + "\t\tXYZ\rnext\r",
                  {{2, Ruler(80), "n"}, {3, "next", "n"}}},
        // A link target is hidden with its mark: "3" and 79 spaces.
        PaintCase{"HiddenLinkTarget",
                  "3\x0f"
                  "120\rnext\r",
                  {{2, "3", "n"}, {3, "next", "n"}}},
        PaintCase{"LinkMarkThenLetter",
                  "a\x0f"
                  "bc\r",
                  {{2, "abc", "n"}}},
        PaintCase{"LinkMarkFiveDigits",
                  "a\x0f"
                  "12345b\r",
                  {{2, "ab", "n"}}},
        PaintCase{"LinkAfterStyleCodes",
                  "see 2\x06\x0f"
                  "7 here\x05\r",
                  {{2, "see 2 here", "nnnnnhhhhhn"}}},
        // LF is a character like any other.
        PaintCase{"LineFeedGlyph", "a\nb\r", {{2, "a\nb", "n"}}},
        // Style codes take no column; on codes choose the highlight, off codes
        // the normal colour, and the trailing spaces keep the last one.
        PaintCase{"StyleCodes",
                  "ab\x06"
                  "cd\x05"
                  "ef\r\x03u\x04v\x10i\x11j\r\x06x\r",
                  {{2, "abcdef", "nnhhn"}, {3, "uvij", "hnhn"}, {4, "x", "h"}}},
        // A style code 6 at a line's end keeps the next lines highlighted
        // until a code switches it off.
        PaintCase{"StyleCarriedPastLineEnd",
                  "one\x06\rtwo\rth\x05ree\r",
                  {{2, "one", "nnnh"}, {3, "two", "h"}, {4, "three", "hhn"}}},
        // A line of style codes alone: 80 spaces in the colour its last code
        // selects, and that colour stays.
        PaintCase{"OnlyStyleCodes", "\x05\x06\rnext\r", {{2, "", "h"}, {3, "next", "h"}}},
        // The last line without a CR ends with the byte at textEnd.
        PaintCase{"LastLineWithoutCr", "ab\rcd", {{2, "ab", "n"}, {3, "cd", "n"}, {4, "", "n"}}}),
    [](const testing::TestParamInfo<PaintCase>& info) { return std::string(info.param.name); });

TEST(PaintLineRuns, CutLineStoresEachCellOfItsRowOnce) {
  // The record shows every cell store: a line wider than the row gives
  // exactly one store for each of the 80 cells of row 2 and none elsewhere.
  LoadDocument("#T\r" + Ruler(90) +
               "\t\x06"
               "abc\r" +
               "next\r");
  SimConfig config;
  config.record = true;
  SimRun run = StartViewer(config);
  run->ClearLog();
  run->RunPart([] {
    viewer.lastLine = 0;
    viewer.nextPos = viewer.lineStarts[1];
    PaintLine(2);
  });
  std::vector<int> storesPerCell(2000, 0);
  int stores = 0;
  for (const std::string& entry : run->Log()) {
    unsigned segment = 0, offset = 0, word = 0;
    if (std::sscanf(entry.c_str(), "store %4X:%4X %4X", &segment, &offset, &word) != 3) continue;
    ++stores;
    EXPECT_EQ(segment, 0xB800u);
    ASSERT_LT(offset / 2, 2000u) << entry;
    ++storesPerCell[offset / 2];
  }
  EXPECT_EQ(stores, 80);
  for (int col = 1; col <= 80; ++col) EXPECT_EQ(storesPerCell[80 + col - 1], 1) << "column " << col;
  EXPECT_EQ(Row(run, 2), FullRow(Ruler(80)));
  EXPECT_EQ(viewer.nextPos, viewer.lineStarts[2]);
  EXPECT_EQ(viewer.lastLine, 1);
}

// ---------------------------------------------------------------------------
// Pages, blank rows and the colour carried from line to line.

TEST(PaintPageRows, TenLineDocumentBlankRowsEndAnd23) {
  LoadDocument(NumberedLines(10, "#T\r"));
  SimRun run = StartViewer();
  for (int row = 2; row <= 11; ++row) EXPECT_EQ(RowTrimmed(run, row), LineText(row - 1));
  for (int row = 12; row <= 24; ++row) {
    EXPECT_EQ(Row(run, row), FullRow("")) << "row " << row;
    EXPECT_EQ(AttrText(run, row), Attrs(kNormal, 80)) << "row " << row;
  }
  EXPECT_EQ(Cells(run, 25, 1, 7), " End   ");
  EXPECT_EQ(Cells(run, 25, 76, 80), "  23 ");
  EXPECT_EQ(viewer.lastLine, 23);
}

TEST(PaintPageRows, StyleCarriedIntoTheLineThatDownPaints) {
  std::string text = "#T\r";
  for (int i = 1; i <= 30; ++i) text += LineText(i) + (i == 23 ? "\x06\r" : "\r");
  LoadDocument(text, 0x4F, kNormal, kHigh);
  SimRun run = StartViewer();
  EXPECT_EQ(AttrText(run, 24), Attrs(kNormal, 7) + Attrs(kHigh, 73));
  Press(run, {Named("Down")});
  EXPECT_EQ(RowTrimmed(run, 24), "Line 24");
  EXPECT_EQ(AttrText(run, 24), Attrs(kHigh, 80));
  // A whole page starts again in the normal colour on row 2; line 23 is on
  // row 17 and switches to the highlight from row 18 on.
  Press(run, {Named("PgDn")});
  EXPECT_EQ(RowTrimmed(run, 2), "Line 8");
  EXPECT_EQ(AttrText(run, 2), Attrs(kNormal, 80));
  EXPECT_EQ(AttrText(run, 17), Attrs(kNormal, 7) + Attrs(kHigh, 73));
  EXPECT_EQ(AttrText(run, 18), Attrs(kHigh, 80));
}

TEST(PaintPageRows, AfterUpTheColourComesFromRowTwo) {
  std::string text = "#T\r" + LineText(1) + "\x06\r\x05";
  for (int i = 2; i <= 30; ++i) text += LineText(i) + "\r";
  LoadDocument(text, 0x4F, kNormal, kHigh);
  SimRun run = StartViewer();
  EXPECT_EQ(AttrText(run, 3), Attrs(kNormal, 80));
  Press(run, {Named("Down"), Named("Up")});
  EXPECT_EQ(RowTrimmed(run, 2), "Line 1");
  Press(run, {Named("Down")});
  EXPECT_EQ(RowTrimmed(run, 24), "Line 24");
  EXPECT_EQ(AttrText(run, 24), Attrs(kHigh, 80));
}

// ---------------------------------------------------------------------------
// Scrolling by one line.

struct ScrollCase {
  const char* name;
  const char* key;
  const char* biosCall;  // the scroll: 06h up or 07h down, one line, rows 2..24
  int paintedRow;
  int topLine;  // the line on row 2 afterwards
};

void PrintTo(const ScrollCase& c, std::ostream* os) {
  *os << c.name;
}

class Scrolling : public testing::TestWithParam<ScrollCase> {};

TEST_P(Scrolling, MovesRowsTwoToTwentyFourAndPaintsOneRow) {
  const ScrollCase& c = GetParam();
  LoadDocument(NumberedLines(60, "#T\r"));
  SimConfig config;
  config.record = true;
  SimRun run = StartViewer(config);
  ShowPageFrom(run, 10);
  FillSentinel(run, 2, 24);
  run->ClearLog();
  Press(run, {Named(c.key)});
  const std::vector<std::string>& log = run->Log();
  auto scroll = std::find_if(log.begin(), log.end(), [](const std::string& e) {
    return e.rfind("int10 ax=060", 0) == 0 || e.rfind("int10 ax=070", 0) == 0;
  });
  ASSERT_NE(scroll, log.end());
  EXPECT_EQ(*scroll, c.biosCall);
  for (int row = 2; row <= 24; ++row) {
    if (row == c.paintedRow) continue;
    EXPECT_TRUE(RowIsSentinel(run, row)) << "row " << row << " was painted";
  }
  EXPECT_EQ(RowTrimmed(run, c.paintedRow), LineText(c.topLine + (c.paintedRow == 24 ? 22 : 0)));
  EXPECT_EQ(viewer.lastLine, c.topLine + 22);
  // The window is the whole screen again: the line number stands in 76..79.
  EXPECT_EQ(Cells(run, 25, 76, 80), "  " + std::to_string(c.topLine + 22) + " ");
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Scrolling,
    testing::Values(ScrollCase{"Down", "Down", "int10 ax=0601 bx=0F00 cx=0100 dx=174F", 24, 11},
                    ScrollCase{"Up", "Up", "int10 ax=0701 bx=0F00 cx=0100 dx=174F", 2, 9}),
    [](const testing::TestParamInfo<ScrollCase>& info) { return std::string(info.param.name); });

TEST(ScrollTextInsert, FreedRowIsBlankInDrawAttr) {
  LoadDocument(NumberedLines(40, "#T\r"));
  SimRun run = StartViewer();
  run->RunPart([] {
    drawAttr = 0x3C;
    ScrollText(true);
  });
  EXPECT_EQ(Row(run, 2), FullRow(""));
  EXPECT_EQ(AttrText(run, 2), Attrs(0x3C, 80));
  EXPECT_EQ(RowTrimmed(run, 3), "Line 1");
  EXPECT_EQ(RowTrimmed(run, 24), "Line 22");
  EXPECT_EQ(RowTrimmed(run, 1), "T");
  EXPECT_EQ(Cells(run, 25, 1, 7), " More..");
}

// ---------------------------------------------------------------------------
// The indicator and the line number.

struct StatusCase {
  uint16_t lastLine;
  uint16_t lineCount;
  const char* indicator;
  const char* number;
};

void PrintTo(const StatusCase& c, std::ostream* os) {
  *os << c.lastLine << " of " << c.lineCount;
}

class Status : public testing::TestWithParam<StatusCase> {};

TEST_P(Status, IndicatorNumberAndColumnEighty) {
  const StatusCase& c = GetParam();
  LoadDocument(NumberedLines(30, "pT\r"), 0x4F);
  SimRun run = StartViewer();
  FillSentinel(run, 25, 25);
  run->RunPart([&c] {
    viewer.lastLine = c.lastLine;
    viewer.lineCount = c.lineCount;
    drawAttr = 0x21;
    ShowStatus();
  });
  EXPECT_EQ(Cells(run, 25, 1, 7), c.indicator);
  EXPECT_EQ(Cells(run, 25, 76, 79), c.number);
  EXPECT_EQ(Cells(run, 25, 80, 80), " ");
  EXPECT_EQ(AttrText(run, 25, 1, 7), Attrs(0x4F, 7));
  EXPECT_EQ(AttrText(run, 25, 76, 80), Attrs(0x4F, 5));
  for (int col = 8; col <= 75; ++col) EXPECT_EQ(run->CharAt(col, 25), kSentinelChar) << col;
  EXPECT_EQ(drawAttr, 0x21);
}

INSTANTIATE_TEST_SUITE_P(Lines, Status,
                         testing::Values(StatusCase{5, 30, " More..", "   5"},
                                         StatusCase{1146, 1146, " End   ", "1146"},
                                         StatusCase{1145, 1146, " More..", "1145"},
                                         StatusCase{23, 10, " End   ", "  23"},
                                         StatusCase{45, 1146, " More..", "  45"}));

}  // namespace
