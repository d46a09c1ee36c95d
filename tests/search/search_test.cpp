/*
 * Drives the viewer's Find and Repeat commands with simulated keys and judges them by what the
 * screen then shows. A test loads a document, starts the viewer on it, presses keys, and compares
 * highlighted cells, page text and the output log with what it expects. Two tables cover single
 * searches, one for hits and one for misses; the Repeat tests go through several steps in one run.
 * Those steps are linked by state outside the run object: SearchPattern, editAccepted and
 * viewer.repeatPos, which some tests read or set directly.
 */
#include "search/search.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "console/line_editor.h"
#include "search/search_support.h"
#include "viewer/document_block.h"
#include "viewer/viewer.h"

namespace {

// CountAttr counts this attribute over the whole screen, so the checks hold only while nothing but
// a match is drawn in it.
constexpr uint8_t kColourHighlight = 0x1A;
constexpr uint8_t kMonoHighlight = 0x70;
// The text by which a shown message is found in the run's output. The output grows over the whole
// run, so a second miss in the same run brings the count to 2.
const char kNotFoundLine[] = "delay 2000:     NOT FOUND   ";

std::vector<SimKey> FindKeys(const std::string& pattern) {
  std::vector<SimKey> keys = {Plain('F')};
  for (SimKey k : Typed(pattern)) keys.push_back(k);
  keys.push_back(Named("Enter"));
  return keys;
}

int CountAttr(const SimRun& run, uint8_t attr) {
  int n = 0;
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) n += run->AttrAt(col, row) == attr;
  }
  return n;
}

// Steps on by one character after each hit, so overlapping occurrences would count separately.
int Count(const std::string& haystack, const std::string& needle) {
  int n = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + 1)) {
    ++n;
  }
  return n;
}

// Rows and columns are screen positions, not byte positions: in AfterTab the word is the second
// byte of its line but starts in column 9.
struct MatchCase {
  const char* name;
  std::string doc;
  std::string pattern;
  std::string topLine;    // the text of row 2 after the Find
  int row;                // the highlighted row
  std::string highlight;  // its highlighted cells, as CellsIn gives them
};

// GoogleTest finds this overload through the type's namespace and prints the case's name instead
// of its raw bytes.
void PrintTo(const MatchCase& c, std::ostream* os) {
  *os << c.name;
}

std::vector<MatchCase> MatchCases() {
  return {
      {"UpperCaseText", "pT\rthe CAT sat\r", "cat", "the CAT sat", 2, "5:C 6:A 7:T "},
      {"MixedCaseText", "pT\rthe Cat sat\r", "cat", "the Cat sat", 2, "5:C 6:a 7:t "},
      {"UpperCasePattern", "pT\rthe cat sat\r", "CAT", "the cat sat", 2, "5:c 6:a 7:t "},
      // Only a..z fold: the pattern's signs must match as they are.
      {"SignsCompareUnchanged", "pT\r[x] {x}\r", "{X}", "[x] {x}", 2, "5:{ 6:x 7:} "},
      {"StyleCodeInsideWord", "pT\rhe\x06llo\x05 world\r", "hello", "hello world", 2,
       "1:h 2:e 3:l 4:l 5:o "},
      {"AcrossHiddenTarget", "pT\rsee 3" + kMark + "120 b\r", "3 b", "see 3 b", 2, "5:3 6:  7:b "},
      {"FirstBodyByte", "pcat title\rcat first\r", "cat", "cat first", 2, "1:c 2:a 3:t "},
      {"OneCharacterAtLineStart", "pT\rzz\rxy\r", "x", "zz", 3, "1:x "},
      {"AfterTab", "pT\r\tword\r", "word", "        word", 2, "9:w 10:o 11:r 12:d "},
      {"AfterEmphasisCode", "pT\rab\x06word\r", "word", "abword", 2, "3:w 4:o 5:r 6:d "},
      {"AfterTildeAndDigit", "pT\r~1word\r", "word", "~1word", 2, "3:w 4:o 5:r 6:d "},
      {"AfterHiddenTarget", "pT\r3" + kMark + "45 next\r", "next", "3 next", 2, "3:n 4:e 5:x 6:t "},
      // A failed attempt does not hide an overlapping match.
      {"RestartAfterFailedAttempt", "pT\raab\r", "ab", "aab", 2, "2:a 3:b "},
      {"RestartLongerPattern", "pT\raaab\r", "aab", "aaab", 2, "2:a 3:a 4:b "},
      {"RestartAcrossStyleCode",
       "pT\ra\x06"
       "ab\r",
       "ab", "aab", 2, "2:a 3:b "},
      {"PlainPrefix", "pT\rxab\r", "ab", "xab", 2, "2:a 3:b "},
      {"MatchOnLine5", DocWith(40, {{5, "the cat"}}), "cat", "Line 1", 6, "5:c 6:a 7:t "},
      {"MatchOnLine11", DocWith(40, {{11, "the cat"}}), "cat", "Line 1", 12, "5:c 6:a 7:t "},
      {"MatchOnLine12", DocWith(40, {{12, "the cat"}}), "cat", "Line 2", 12, "5:c 6:a 7:t "},
      {"MatchOnLastLine", DocWith(40, {{40, "the cat"}}), "cat", "Line 30", 12, "5:c 6:a 7:t "},
  };
}

class FindMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(FindMatch, PageAndHighlight) {
  const MatchCase& c = GetParam();
  LoadDocument(c.doc);
  SimRun run = StartViewer();
  Press(run, FindKeys(c.pattern));
  EXPECT_EQ(RowTrimmed(run, 2), c.topLine);
  EXPECT_EQ(CellsIn(run, c.row, kColourHighlight), c.highlight);
  // CellsIn looks at one row only; this count covers the other 24. Style codes and hidden targets
  // take no cell, so the number equals the pattern's length even for "3 b", which spans a hidden
  // 120.
  EXPECT_EQ(CountAttr(run, kColourHighlight), static_cast<int>(c.pattern.size()))
      << "cells highlighted outside the match";
  EXPECT_EQ(Count(*run.output, kNotFoundLine), 0);
  EXPECT_EQ(SearchPattern.length, c.pattern.size());
}

// The case name becomes part of the test name, so it must be unique in its table and hold only
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Search, FindMatch, ::testing::ValuesIn(MatchCases()),
                         [](const auto& info) { return std::string(info.param.name); });

struct MissCase {
  const char* name;
  std::string doc;
  std::string pattern;
};

void PrintTo(const MissCase& c, std::ostream* os) {
  *os << c.name;
}

// Each pattern is one that a looser scan would accept: by reading hidden digits or the title, by
// joining two lines, by taking a tab for a space, by skipping a tilde, or by folding signs like
// letters.
std::vector<MissCase> MissCases() {
  return {
      {"HiddenTargetDigits", "pT\rsee 3" + kMark + "120 b\r", "120"},
      {"TitleIsNotSearched", "pdog title\rno animals\r", "dog"},
      {"NoMatchAcrossLineEnd", "pT\rhel\rlo\r", "hello"},
      {"TabBreaksMatch", "pT\ra\tb\r", "a b"},
      {"TildeBreaksMatch", "pT\ra~b\r", "ab"},
      // [ and { differ only in the bit that folds a..z.
      {"OnlyLettersFold", "pT\r{x}\r", "[x]"},
      {"PatternLongerThanLine", "pT\rab\rab\r", "abab"},
  };
}

class FindMiss : public ::testing::TestWithParam<MissCase> {};

// Nothing found: the timed message, and the page and repeatPos as they were.
TEST_P(FindMiss, NotFoundLeavesPage) {
  const MissCase& c = GetParam();
  LoadDocument(c.doc);
  SimRun run = StartViewer();
  std::string before = PageCells(run);
  uint16_t repeatPos = viewer.repeatPos;
  Press(run, FindKeys(c.pattern));
  EXPECT_EQ(Count(*run.output, kNotFoundLine), 1) << *run.output;
  // PageCells covers rows 2 to 24, so the message and the help bar on row 25 do not enter into the
  // comparison.
  EXPECT_EQ(PageCells(run), before);
  EXPECT_EQ(viewer.repeatPos, repeatPos);
  EXPECT_EQ(viewer.lastLine, 23);
  // The help bar is back after the message.
  EXPECT_EQ(Row(run, 25).substr(17, 4), "\"F\"i");
}

INSTANTIATE_TEST_SUITE_P(Search, FindMiss, ::testing::ValuesIn(MissCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FindPrompt, StandsOnTheStatusRowInYellowOnBlue) {
  LoadDocument(DocWith(40, {{40, "the cat"}}));
  SimRun run = StartViewer();
  // Without Enter the field stays open, so the prompt can be read from the screen.
  Press(run, {Plain('F'), Plain('c')});  // the field is open
  EXPECT_EQ(Row(run, 25).substr(0, 7), "Find: c");
  for (int col = 1; col <= 6; ++col) EXPECT_EQ(run->AttrAt(col, 25), 0x1E) << "column " << col;
}

TEST(SearchEnd, MatchOnLastLineBlanksRowsBelow) {
  LoadDocument(DocWith(40, {{40, "the cat"}}));
  SimRun run = StartViewer();
  Press(run, FindKeys("cat"));
  EXPECT_EQ(RowTrimmed(run, 12), "the cat");
  for (int row = 13; row <= 24; ++row) EXPECT_EQ(RowTrimmed(run, row), "") << "row " << row;
  EXPECT_EQ(viewer.lastLine, 52);
  EXPECT_EQ(Row(run, 25).substr(0, 7), " End   ");
}

TEST(SearchEnd, ByteAfterTheDocumentIsNotSearched) {
  // Seven bytes, at positions 0 to 6. With the next byte set, the block reads "hello", so a scan
  // that went one byte too far would report a match.
  LoadDocument("pT\rhell");
  documentBlock.text[7] = 'o';  // position textLength, just after the document
  SimRun run = StartViewer();
  Press(run, FindKeys("hello"));
  EXPECT_EQ(Count(*run.output, kNotFoundLine), 1);
}

TEST(SearchMono, HighlightIsBlackOnGrey) {
  LoadDocument("pT\rthe cat sat\r");
  SimConfig config;
  config.adapter = VideoAdapter::Mono;
  SimRun run = StartViewer(config);
  Press(run, FindKeys("cat"));
  EXPECT_EQ(CellsIn(run, 2, kMonoHighlight), "5:c 6:a 7:t ");
  EXPECT_EQ(CountAttr(run, kColourHighlight), 0);
}

// Repeat goes on after the previous match, never wraps, and follows the
// accepted flag of the last field.
class RepeatTest : public ::testing::Test {
 protected:
  void Start(const std::string& doc) {
    LoadDocument(doc);
    run = StartViewer();
  }
  SimRun run;
};

TEST_F(RepeatTest, OverlappingPatternThenNotFound) {
  Start("pT\raaaa\rbbb\r");
  Press(run, FindKeys("aa"));
  EXPECT_EQ(CellsIn(run, 2, kColourHighlight), "1:a 2:a ");
  Press(run, {Plain('R')});
  // The search resumes after the last byte of the match, not after its first: cells 3 and 4 are
  // found, not 2 and 3.
  EXPECT_EQ(CellsIn(run, 2, kColourHighlight), "3:a 4:a ");
  uint16_t repeatPos = viewer.repeatPos;
  std::string page = PageCells(run);
  Press(run, {Plain('R')});
  EXPECT_EQ(Count(*run.output, kNotFoundLine), 1);
  EXPECT_EQ(viewer.repeatPos, repeatPos);
  EXPECT_EQ(PageCells(run), page);
  // The same stretch is scanned again, with the same answer.
  Press(run, {Plain('r')});
  EXPECT_EQ(Count(*run.output, kNotFoundLine), 2);
}

TEST_F(RepeatTest, FollowsTheLastFieldsAcceptedFlag) {
  Start(DocWith(60, {{3, "a cat"}, {30, "one cat"}, {50, "two cat"}}));
  Press(run, FindKeys("cat"));
  EXPECT_EQ(CellsIn(run, 4, kColourHighlight), "3:c 4:a 5:t ");
  Press(run, {Plain('F'), Plain('x'), Named("Esc")});
  // The typed x is dropped as well; only the accepted flag tells that this field was left with
  // Esc.
  EXPECT_EQ(SearchPattern.length, 3) << "Esc keeps the previous text";
  Press(run, {Named("Home")});
  std::string page = PageCells(run);
  Press(run, {Plain('R')});
  EXPECT_EQ(PageCells(run), page) << "Repeat after Esc must do nothing";
  // A Repeat that did search and found nothing would leave the page alone too, but it would show
  // the timed message and so record a delay.
  EXPECT_EQ(run->Delays().size(), 0u);
  // Find with Enter takes the offered text and starts at the body again.
  Press(run, {Plain('F'), Named("Enter")});
  EXPECT_EQ(CellsIn(run, 4, kColourHighlight), "3:c 4:a 5:t ");
  Press(run, {Plain('R')});
  EXPECT_EQ(RowTrimmed(run, 2), "Line 20");
  EXPECT_EQ(CellsIn(run, 12, kColourHighlight), "5:c 6:a 7:t ");
  Press(run, {Plain('R')});
  EXPECT_EQ(RowTrimmed(run, 12), "two cat");
  EXPECT_EQ(CellsIn(run, 12, kColourHighlight), "5:c 6:a 7:t ");
}

// The print dialogue's fields leave their flag in the same variable.
TEST_F(RepeatTest, PrintFieldLeftWithEscStopsRepeat) {
  Start(DocWith(60, {{3, "a cat"}, {30, "one cat"}}));
  Press(run, FindKeys("cat"));
  Press(run, {Plain('P'), Named("Esc"), Named("Home")});
  EXPECT_EQ(editAccepted, 0);
  std::string page = PageCells(run);
  Press(run, {Plain('R')});
  EXPECT_EQ(PageCells(run), page) << "Repeat after the page-length field's Esc must do nothing";
  Press(run, {Plain('F'), Named("Enter"), Plain('R')});
  EXPECT_EQ(RowTrimmed(run, 12), "one cat");
  EXPECT_EQ(CellsIn(run, 12, kColourHighlight), "5:c 6:a 7:t ");
}

TEST_F(RepeatTest, NotFoundKeepsRepeatPosForTheNextRepeat) {
  Start(DocWith(60, {{5, "a dog"}, {30, "one cat"}, {50, "two dog"}}));
  Press(run, FindKeys("cat"));
  uint16_t repeatPos = viewer.repeatPos;
  std::string page = PageCells(run);
  Press(run, FindKeys("cow"));
  EXPECT_EQ(Count(*run.output, kNotFoundLine), 1);
  EXPECT_EQ(viewer.repeatPos, repeatPos);
  EXPECT_EQ(PageCells(run), page);
  // A Repeat with another text goes on from the cat match, past the dog
  // before it.
  run.result = run->RunPart([] { SearchPattern = Str("dog"); });
  Press(run, {Plain('R')});
  EXPECT_EQ(RowTrimmed(run, 12), "two dog");
  EXPECT_EQ(CellsIn(run, 12, kColourHighlight), "5:d 6:o 7:g ");
}

TEST_F(RepeatTest, BeforeAnyMatchSearchesFromTheBodyStart) {
  Start("pcat\rcat one\rcat two\r");
  // No field has been used yet, so both the text and the accepted flag must be set by hand for
  // Repeat to search.
  run.result = run->RunPart([] {
    SearchPattern = Str("cat");
    editAccepted = 1;
  });
  Press(run, {Plain('R')});
  // The cat in the title is passed over, and the first body byte can already belong to a match.
  EXPECT_EQ(CellsIn(run, 2, kColourHighlight), "1:c 2:a 3:t ");
}

TEST_F(RepeatTest, EmptyTextSearchesNothing) {
  Start("pT\rthe cat sat\r");
  std::string page = PageCells(run);
  Press(run, {Plain('F'), Named("Enter")});
  EXPECT_EQ(SearchPattern.length, 0);
  // The field was accepted, so here it is the empty text, not the flag, that keeps Repeat from
  // searching.
  EXPECT_EQ(editAccepted, 1);
  Press(run, {Plain('R')});
  EXPECT_EQ(PageCells(run), page);
  EXPECT_EQ(run->Delays().size(), 0u);
  // A text emptied in the field searches nothing either.
  Press(run, FindKeys("cat"));
  Press(run, {Named("Home")});
  page = PageCells(run);
  Press(run, {Plain('F'), Named("Home"), Named("Del"), Named("Del"), Named("Del"), Named("Enter"),
              Plain('R')});
  EXPECT_EQ(SearchPattern.length, 0);
  EXPECT_EQ(PageCells(run), page);
  EXPECT_EQ(run->Delays().size(), 0u);
  EXPECT_EQ(Row(run, 25).substr(17, 4), "\"F\"i");
}

}  // namespace
