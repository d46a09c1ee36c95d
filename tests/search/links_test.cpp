#include "search/links.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "search/search_support.h"
#include "viewer/document_block.h"
#include "viewer/viewer.h"

namespace {

const char kInvalidLine[] = "delay 2000: Invalid line number ";

enum class Outcome { Follows, Refuses, Nothing };

struct LinkCase {
  const char* name;
  std::string doc;
  std::vector<SimKey> before;  // keys that move the page first
  uint8_t digit;
  Outcome outcome;
  int target;  // Follows: the line then on row 2
};

void PrintTo(const LinkCase& c, std::ostream* os) {
  *os << c.name;
}

std::vector<LinkCase> LinkCases() {
  const std::vector<SimKey> none;
  return {
      {"HiddenTarget", DocWith(200, {{1, "see 3" + kMark + "120 here"}}), none, '3',
       Outcome::Follows, 120},
      {"StyleCodesBeforeMark",
       DocWith(200, {{1,
                      "see \x06"
                      "3\x05\x10" +
                          kMark + "120"}}),
       none, '3', Outcome::Follows, 120},
      {"OnlyFourTargetDigitsCount", DocWith(1300, {{1, "3" + kMark + "12345"}}), none, '3',
       Outcome::Follows, 1234},
      {"TargetIsLineCount", DocWith(50, {{1, "3" + kMark + "50"}}), none, '3', Outcome::Follows,
       50},
      {"TargetPastLineCount", DocWith(50, {{1, "3" + kMark + "51"}}), none, '3', Outcome::Refuses,
       0},
      {"TargetZero", DocWith(50, {{1, "3" + kMark + "0"}}), none, '3', Outcome::Refuses, 0},
      {"LetterAfterMark", DocWith(50, {{1, "3" + kMark + "x"}}), none, '3', Outcome::Refuses, 0},
      {"FirstOnPageWins", DocWith(200, {{2, "3" + kMark + "100"}, {5, "3" + kMark + "150"}}), none,
       '3', Outcome::Follows, 100},
      {"TwoDigitsInARow", DocWith(200, {{4, "33" + kMark + "120"}}), none, '3', Outcome::Follows,
       120},
      {"PlainDigitPassed", DocWith(200, {{4, "3 apples, 3" + kMark + "140"}}), none, '3',
       Outcome::Follows, 140},
      // The digits of another link's target are examined, but no LinkMark
      // follows them.
      {"HiddenDigitsAreNotALink", DocWith(200, {{4, "1" + kMark + "120"}}), none, '2',
       Outcome::Nothing, 0},
      {"OtherDigitIgnored", DocWith(200, {{4, "5" + kMark + "120"}}), none, '3', Outcome::Nothing,
       0},
      {"LinkOnRow24", DocWith(200, {{23, "3" + kMark + "120"}}), none, '3', Outcome::Follows, 120},
      {"LinkJustBelowPage", DocWith(200, {{24, "3" + kMark + "120"}}), none, '3', Outcome::Nothing,
       0},
      {"LinkJustAbovePage",
       DocWith(200, {{1, "3" + kMark + "120"}}),
       {Named("Down")},
       '3',
       Outcome::Nothing,
       0},
      {"LinkOnTopRowAfterPaging",
       DocWith(200, {{23, "3" + kMark + "120"}}),
       {Named("PgDn")},
       '3',
       Outcome::Follows,
       120},
      // The CR after a plain digit still ends the page's 23rd row.
      {"PlainDigitEndsLastRow", DocWith(200, {{23, "ends in 3"}, {24, "3" + kMark + "120"}}), none,
       '3', Outcome::Nothing, 0},
      {"DigitKeyWithoutLinks", DocWith(200, {}), none, '7', Outcome::Nothing, 0},
      {"KeyZero", DocWith(200, {{1, "0" + kMark + "120"}}), none, '0', Outcome::Nothing, 0},
  };
}

class FollowLinkTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(FollowLinkTest, PageBellAndMessage) {
  const LinkCase& c = GetParam();
  LoadDocument(c.doc);
  SimRun run = StartViewer();
  Press(run, c.before);
  std::string page = PageCells(run);
  uint16_t lastLine = viewer.lastLine;
  Press(run, {Plain(c.digit)});
  switch (c.outcome) {
    case Outcome::Follows:
      EXPECT_EQ(RowTrimmed(run, 2), "Line " + std::to_string(c.target));
      EXPECT_EQ(viewer.lastLine, c.target + 22);
      EXPECT_EQ(run->Bells(), 0);
      break;
    case Outcome::Refuses:
      EXPECT_EQ(PageCells(run), page);
      EXPECT_EQ(viewer.lastLine, lastLine);
      EXPECT_EQ(run->Bells(), 1);
      EXPECT_NE(run.output->find("bell\n" + std::string(kInvalidLine)), std::string::npos)
          << "the bell, then the message: " << *run.output;
      EXPECT_EQ(Row(run, 25).substr(17, 4), "\"F\"i") << "the help bar is back";
      break;
    case Outcome::Nothing:
      EXPECT_EQ(PageCells(run), page);
      EXPECT_EQ(viewer.lastLine, lastLine);
      EXPECT_EQ(run->Bells(), 0);
      EXPECT_TRUE(run->Delays().empty());
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Links, FollowLinkTest, ::testing::ValuesIn(LinkCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LinkEnd, TargetLineCountLeavesRowsBelowBlank) {
  LoadDocument(DocWith(50, {{1, "3" + kMark + "50"}}));
  SimRun run = StartViewer();
  Press(run, {Plain('3')});
  EXPECT_EQ(RowTrimmed(run, 2), "Line 50");
  for (int row = 3; row <= 24; ++row) EXPECT_EQ(RowTrimmed(run, row), "") << "row " << row;
  EXPECT_EQ(Row(run, 25).substr(0, 7), " End   ");
  EXPECT_EQ(viewer.lastLine, 72);
}

// A short document: the page runs past its end, and the scan stops at the
// document's last byte even when the bytes after it would make a link.
TEST(LinkEnd, PageRunningPastTheEnd) {
  LoadDocument("pT\rLine 1\rsee 3");
  size_t after = std::string("pT\rLine 1\rsee 3").size();  // 0-based index of textLength
  documentBlock.text[after] = kLinkMark;
  documentBlock.text[after + 1] = '1';
  SimRun run = StartViewer();
  std::string page = PageCells(run);
  Press(run, {Plain('3')});
  EXPECT_EQ(PageCells(run), page);
  EXPECT_EQ(run->Bells(), 0);
  EXPECT_TRUE(run->Delays().empty());
}

// Pointing at a cell (a click in the web edition) and then the key of its
// digit: the link of that very cell is followed.
struct PointCase {
  const char* name;
  std::string doc;
  std::vector<SimKey> before;  // keys that move the page first
  int col, row;
  std::vector<SimKey> between;  // keys after those, before the click
  int target;                   // the line then on row 2; 0: the cell shows no link
};

void PrintTo(const PointCase& c, std::ostream* os) {
  *os << c.name;
}

std::vector<PointCase> PointCases() {
  const std::vector<SimKey> none;
  const std::string twoThrees = DocWith(200, {{2, "3" + kMark + "100"}, {5, "3" + kMark + "150"}});
  const std::string plainFirst = DocWith(200, {{4, "3 apples, 3" + kMark + "140"}});
  return {
      {"FirstOfTwoWithOneDigit", twoThrees, none, 1, 3, none, 100},
      {"SecondOfTwoWithOneDigit", twoThrees, none, 1, 6, none, 150},
      {"PlainDigitIsNoLink", plainFirst, none, 1, 5, none, 0},
      {"LinkAfterAPlainDigit", plainFirst, none, 11, 5, none, 140},
      {"StyleCodesTakeNoColumn",
       DocWith(200, {{1,
                      "see \x06"
                      "3\x05\x10" +
                          kMark + "120"}}),
       none, 5, 2, none, 120},
      {"HiddenTargetTakesNoColumn", DocWith(200, {{1, "3" + kMark + "120 x4" + kMark + "90"}}),
       none, 4, 2, none, 90},
      {"TabTakesEightColumns", DocWith(200, {{1, "\t3" + kMark + "120"}}), none, 9, 2, none, 120},
      {"InsideATab", DocWith(200, {{1, "\t3" + kMark + "120"}}), none, 8, 2, none, 0},
      {"AfterTheLineEnd", DocWith(200, {{1, "3" + kMark + "120"}}), none, 2, 2, none, 0},
      {"AfterPaging", DocWith(200, {{23, "3" + kMark + "120"}}), {Named("PgDn")}, 1, 2, none, 120},
      {"BelowTheLastLine",
       DocWith(30, {{1, "3" + kMark + "30"}, {30, "3" + kMark + "1"}}),
       {Plain('3')},
       1,
       3,
       none,
       0},
      {"TitleRow", DocWith(200, {{1, "3" + kMark + "120"}}, "p3\r"), none, 1, 1, none, 0},
      {"StatusRow", twoThrees, none, 1, 25, none, 0},
      {"PastColumn80", twoThrees, none, 81, 3, none, 0},
      // The page moved before the click came: the cell as it is then.
      {"PageMovedMeanwhile", twoThrees, none, 1, 6, {Named("Down")}, 0},
      {"PageMovedToTheLink", twoThrees, none, 1, 5, {Named("Down")}, 150},
  };
}

class PointAtLinkTest : public ::testing::TestWithParam<PointCase> {};

bool ShowsLinkCell(const SimRun& run, int col, int row) {
  const uint16_t cell = static_cast<uint16_t>((row - 1) * 80 + col - 1);
  for (int i = 0; i < run->LinkCellCount(); ++i) {
    if (run->LinkCells()[i] == cell) return true;
  }
  return false;
}

// A click reaches the viewer as an event among the keys; on a link's digit
// it follows that very link, anywhere else it does nothing. The map of link
// cells the viewer hands its front end holds the cell exactly when a click
// there follows a link.
TEST_P(PointAtLinkTest, ClickFollowsThatVeryLink) {
  const PointCase& c = GetParam();
  LoadDocument(c.doc);
  SimRun run = StartViewer();
  Press(run, c.before);
  Press(run, c.between);
  const std::string screenBefore = run->Dump(DumpFormat::Cells);
  EXPECT_EQ(ShowsLinkCell(run, c.col, c.row), c.target != 0);
  FrontEndEvent click;
  click.kind = EventKind::Click;
  click.col = static_cast<uint8_t>(c.col);
  click.row = static_cast<uint8_t>(c.row);
  Press(run, {SimKey::FrontEnd(click)});
  if (c.target == 0) {
    EXPECT_EQ(run->Dump(DumpFormat::Cells), screenBefore) << "nothing happens";
    return;
  }
  EXPECT_EQ(RowTrimmed(run, 2), "Line " + std::to_string(c.target));
  // Back returns to the page the link left, as for a typed digit.
  Press(run, {Named("Backspace")});
  EXPECT_EQ(run->Dump(DumpFormat::Cells), screenBefore);
}

INSTANTIATE_TEST_SUITE_P(Links, PointAtLinkTest, ::testing::ValuesIn(PointCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
