// The key loop: every movement key and its aliases, the page overlap rules,
// short documents, pages left with blank rows, and the keys that must do
// nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/sim_fixture.h"
#include "viewer/viewer.h"
#include "viewer_helpers.h"

namespace {

// Checks that rows 2..24 show lines top..top+22 (blank past the end) and
// that lastLine is the line of row 24.
void ExpectPage(const SimRun& run, int top, int lineCount) {
  for (int row = 2; row <= 24; ++row) {
    int line = top + row - 2;
    EXPECT_EQ(RowTrimmed(run, row), line <= lineCount ? LineText(line) : "") << "row " << row;
  }
  EXPECT_EQ(viewer.lastLine, top + 22);
}

// ---------------------------------------------------------------------------
// The movement table: each key from the page whose top line is 58 of 200.

struct MoveCase {
  const char* name;
  SimKey key;
  int top;  // the line on row 2 afterwards
};

void PrintTo(const MoveCase& c, std::ostream* os) {
  *os << c.name;
}

class Movement : public testing::TestWithParam<MoveCase> {};

TEST_P(Movement, FromTheMiddle) {
  const MoveCase& c = GetParam();
  LoadDocument(NumberedLines(200, "pT\r"));
  SimRun run = StartViewer();
  ShowPageFrom(run, 58);
  Press(run, {c.key});
  ASSERT_FALSE(run.result.exited);
  ExpectPage(run, c.top, 200);
  std::string number = std::to_string(c.top + 22);
  EXPECT_EQ(Cells(run, 25, 76, 79), std::string(4 - number.size(), ' ') + number);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Movement,
    testing::Values(MoveCase{"Down", Named("Down"), 59}, MoveCase{"AltF9", Named("Alt-F9"), 59},
                    MoveCase{"Space", Named("Space"), 59}, MoveCase{"AltD", Named("Alt-D"), 59},
                    MoveCase{"Up", Named("Up"), 57}, MoveCase{"AltF1", Named("Alt-F1"), 57},
                    // The old bottom line becomes the top line.
                    MoveCase{"PgDn", Named("PgDn"), 80}, MoveCase{"AltF10", Named("Alt-F10"), 80},
                    // The old top line becomes the bottom line.
                    MoveCase{"PgUp", Named("PgUp"), 36}, MoveCase{"AltF2", Named("Alt-F2"), 36},
                    MoveCase{"Home", Named("Home"), 1}, MoveCase{"CtrlF10", Named("Ctrl-F10"), 1},
                    MoveCase{"CtrlPgUp", Named("Ctrl-PgUp"), 1}, MoveCase{"End", Named("End"), 178},
                    MoveCase{"AltF8", Named("Alt-F8"), 178},
                    MoveCase{"CtrlPgDn", Named("Ctrl-PgDn"), 178},
                    MoveCase{"ShiftF3", Named("Shift-F3"), 178}),
    [](const testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Overlaps and the ends of the document.

struct PageCase {
  const char* name;
  int lineCount;
  int startTop;  // the page shown before the keys
  std::vector<const char*> keys;
  int top;
};

void PrintTo(const PageCase& c, std::ostream* os) {
  *os << c.name;
}

class Paging : public testing::TestWithParam<PageCase> {};

TEST_P(Paging, ShowsThePage) {
  const PageCase& c = GetParam();
  LoadDocument(NumberedLines(c.lineCount, "pT\r"));
  SimRun run = StartViewer();
  if (c.startTop != 1) ShowPageFrom(run, static_cast<uint16_t>(c.startTop));
  std::vector<SimKey> keys;
  for (const char* k : c.keys) keys.push_back(Named(k));
  Press(run, keys);
  ExpectPage(run, c.top, c.lineCount);
}

INSTANTIATE_TEST_SUITE_P(
    Documents, Paging,
    testing::Values(PageCase{"LongPgDnFromFirstPage", 1146, 1, {"PgDn"}, 23},
                    PageCase{"LongEnd", 1146, 1, {"End"}, 1124},
                    PageCase{"LongDownAtTheEnd", 1146, 1, {"End", "Down"}, 1124},
                    PageCase{"LongPgDnAtTheEnd", 1146, 1, {"End", "PgDn"}, 1124},
                    // From lastLine 45 page up shows the first page, from 46 lines 2..24.
                    PageCase{"PgUpFromLastLine45", 1146, 23, {"PgUp"}, 1},
                    PageCase{"PgUpFromLastLine46", 1146, 24, {"PgUp"}, 2},
                    PageCase{"UpOnTheFirstPage", 1146, 1, {"Up"}, 1},
                    // Page down near the end shows the last 23 lines.
                    PageCase{"ThirtyLinesPgDn", 30, 1, {"PgDn"}, 8},
                    PageCase{"ThirtyLinesPgDnTwice", 30, 1, {"PgDn", "PgDn"}, 8},
                    PageCase{"ThirtyLinesEndThenHome", 30, 1, {"End", "Home"}, 1},
                    PageCase{"ExactlyTwentyFourLinesDown", 24, 1, {"Down", "Down"}, 2}),
    [](const testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

TEST(PagingStatus, EndOfALongDocumentReadsEnd) {
  LoadDocument(NumberedLines(1146, "pT\r"));
  SimRun run = StartViewer();
  EXPECT_EQ(Cells(run, 25, 1, 7), " More..");
  EXPECT_EQ(Cells(run, 25, 76, 80), "  23 ");
  Press(run, {Named("End"), Named("Down")});
  EXPECT_EQ(Cells(run, 25, 1, 7), " End   ");
  EXPECT_EQ(Cells(run, 25, 76, 80), "1146 ");
}

// A document of 23 lines or fewer: moves that would go past an end paint
// nothing at all, top and page up paint the first page again.
struct ShortCase {
  const char* key;
  bool repaints;
};

void PrintTo(const ShortCase& c, std::ostream* os) {
  *os << c.key;
}

class ShortDocument : public testing::TestWithParam<ShortCase> {};

TEST_P(ShortDocument, FromTheFirstPage) {
  const ShortCase& c = GetParam();
  for (int lines : {10, 23}) {
    LoadDocument(NumberedLines(lines, "pT\r"));
    SimRun run = StartViewer();
    FillSentinel(run, 2, 24);
    Press(run, {Named(c.key)});
    if (c.repaints) {
      ExpectPage(run, 1, lines);
    } else {
      for (int row = 2; row <= 24; ++row) {
        EXPECT_TRUE(RowIsSentinel(run, row)) << lines << " lines, row " << row;
      }
      EXPECT_EQ(viewer.lastLine, 23);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, ShortDocument,
                         testing::Values(ShortCase{"Down", false}, ShortCase{"Space", false},
                                         ShortCase{"Up", false}, ShortCase{"PgDn", false},
                                         ShortCase{"End", false}, ShortCase{"Ctrl-PgDn", false},
                                         ShortCase{"Home", true}, ShortCase{"PgUp", true},
                                         ShortCase{"Ctrl-PgUp", true}),
                         [](const testing::TestParamInfo<ShortCase>& info) {
                           std::string name;
                           for (const char* p = info.param.key; *p; ++p)
                             if (*p != '-') name += *p;
                           return name;
                         });

// After a search or a link has shown a page from line 20 of 30, rows 13..24
// are blank and lastLine (42) stands above lineCount.
struct BlankFootCase {
  const char* key;
  bool moves;
  int top;
};

void PrintTo(const BlankFootCase& c, std::ostream* os) {
  *os << c.key;
}

class BlankFoot : public testing::TestWithParam<BlankFootCase> {};

TEST_P(BlankFoot, AfterASearchNearTheEnd) {
  const BlankFootCase& c = GetParam();
  LoadDocument(NumberedLines(30, "pT\r"));
  SimRun run = StartViewer();
  ShowPageFrom(run, 20);
  ASSERT_EQ(viewer.lastLine, 42);
  ASSERT_EQ(RowTrimmed(run, 13), "");
  if (!c.moves) FillSentinel(run, 2, 24);
  Press(run, {Named(c.key)});
  if (c.moves) {
    ExpectPage(run, c.top, 30);
  } else {
    for (int row = 2; row <= 24; ++row) EXPECT_TRUE(RowIsSentinel(run, row)) << "row " << row;
    EXPECT_EQ(viewer.lastLine, 42);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, BlankFoot,
    testing::Values(BlankFootCase{"Down", false, 0}, BlankFootCase{"PgDn", false, 0},
                    // Up paints line 19 on row 2 although row
                    // 24 would be blank.
                    BlankFootCase{"Up", true, 19}, BlankFootCase{"End", true, 8},
                    BlankFootCase{"PgUp", true, 1}),
    [](const testing::TestParamInfo<BlankFootCase>& info) { return std::string(info.param.key); });

// ---------------------------------------------------------------------------
// The command keys.

// Keys without a meaning leave the screen and the position as they were.
TEST(CommandKeys, KeysWithoutAMeaningDoNothing) {
  // Neither '#' nor an upper-case P as the first byte offers printing, so P
  // is one of these keys too.
  for (const char* header : {"#T\r", "PT\r"}) {
    LoadDocument(NumberedLines(100, header));
    SimRun run = StartViewer();
    ShowPageFrom(run, 40);
    Press(run, {});  // the loop brings the indicator up to date
    std::string before = run->Dump(DumpFormat::Cells);
    Press(run,
          {Named("Left"), Named("Right"), Named("Ins"), Named("Del"), Named("F1"), Named("F10"),
           Named("Alt-X"), Named("Ctrl-F1"), Named("Tab"), Named("Enter"), Named("Backspace"),
           Plain('x'), Plain('0'), Plain('P'), Plain('p'), Plain('+'), Raw(0, 200)});
    EXPECT_FALSE(run.result.exited) << header;
    EXPECT_EQ(run->KeysLeft(), 0u) << header;
    EXPECT_EQ(run->Dump(DumpFormat::Cells), before) << header;
    EXPECT_EQ(viewer.lastLine, 62) << header;
    EXPECT_EQ(run->Bells(), 0) << header;
  }
}

// The extended key with scan code 80 is Down, whatever the header offers; a
// typed P never scrolls.
TEST(CommandKeys, ExtendedScan80ScrollsAndPlainPDoesNot) {
  LoadDocument(NumberedLines(100, "pT\r"));
  SimRun run = StartViewer();
  Press(run, {Raw(0, 80)});
  ExpectPage(run, 2, 100);
  EXPECT_EQ(Cells(run, 25, 9, 17), "\"P\"rint, ");
  Press(run, {Plain('P'), Plain('p')});
  ExpectPage(run, 2, 100);
}

// The command letters work in either case: the lower-case key leaves the
// same screen as the upper-case one, and that screen is not the one before.
struct LetterCase {
  const char* name;
  const char* header;
  std::string before;  // keys typed first
  char letter;
};

void PrintTo(const LetterCase& c, std::ostream* os) {
  *os << c.name;
}

class CommandLetter : public testing::TestWithParam<LetterCase> {};

TEST_P(CommandLetter, LowerCaseActsAsUpperCase) {
  const LetterCase& c = GetParam();
  std::string screens[2];
  std::string start;
  for (int i = 0; i < 2; ++i) {
    LoadDocument(NumberedLines(100, c.header));
    SimRun run = StartViewer();
    Press(run, Typed(c.before));
    if (i == 0) start = run->Dump(DumpFormat::Cells);
    char letter = i == 0 ? c.letter : static_cast<char>(c.letter - 'A' + 'a');
    Press(run, {Plain(static_cast<uint8_t>(letter))});
    EXPECT_FALSE(run.result.exited);
    screens[i] = run->Dump(DumpFormat::Cells);
  }
  EXPECT_NE(screens[0], start) << "the upper-case key did nothing";
  EXPECT_EQ(screens[1], screens[0]);
}

INSTANTIATE_TEST_SUITE_P(Letters, CommandLetter,
                         testing::Values(LetterCase{"Find", "#T\r", "", 'F'},
                                         LetterCase{"Repeat", "#T\r", "FLine 5\r", 'R'},
                                         LetterCase{"PrintWithP", "pT\r", "", 'P'},
                                         LetterCase{"PrintWithF", "fT\r", "", 'P'}),
                         [](const testing::TestParamInfo<LetterCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(CommandKeys, EscEndsWithExitCodeZero) {
  LoadDocument(NumberedLines(5, "pT\r"));
  SimRun run = StartViewer();
  Press(run, {Plain('x'), Named("Esc"), Named("Down")});
  EXPECT_TRUE(run.result.exited);
  EXPECT_EQ(run.result.code, 0);
  EXPECT_EQ(run->KeysLeft(), 1u);
}

}  // namespace
