// The document limits, checked on the bytes: each fault on its line, the
// warnings, agreement with the viewer's own start-up check, and the facts
// that --check reports.
#include "pack/document_limits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pack/source_format.h"
#include "viewer/document_check.h"

namespace {

// Builds small documents in code, runs the limit check on them, and compares the diagnostics and
// the returned facts with expected values. The table-driven cases and the raw tests pass an empty
// line map and true, so positions are those in the document itself. The tests that start from
// markup go through ParseSource first and pass its line map and false, so positions lead back to
// the source. Lines are compared exactly, while messages are mostly matched by a part of their
// text. The failure output lists what was found.
std::vector<uint8_t> Bytes(std::string_view s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}

// `count` lines of `width` x's, each ended by a CR, after `header`.
std::string Lines(int count, int width, std::string header = "") {
  std::string text = header;
  // Each line adds width + 1 bytes, so 787 lines of 79 columns are 62,960 bytes. A width of 0
  // gives empty lines, which reach the line limit with few bytes.
  for (int i = 0; i < count; ++i) text += std::string(static_cast<size_t>(width), 'x') + "\r";
  return text;
}

// Joins the diagnostics as the user would read them, one per line, so that a wrong count shows
// what was found. "in" stands for the input's name.
std::string Listing(const DiagnosticList& diagnostics) {
  std::string all;
  for (const Diagnostic& d : diagnostics) all += FormatDiagnostic("in", d) + "\n";
  return all;
}

struct Expected {
  uint32_t line;
  std::string message;  // a part of it
};

// Faults and warnings are listed apart, each in the order in which the check leaves them in its
// list, since the test does not sort. An empty list means that none may be found.
struct LimitCase {
  const char* name;
  // A hex escape takes in every hex digit after it, so a link mark before a target is written
  // "\x0f" "2" in two literals; "\x0f2" would be one escape.
  std::string document;
  std::vector<Expected> faults;
  std::vector<Expected> warnings;
};
// GoogleTest finds this by the argument's type, so it has to stay in the namespace of LimitCase.
// It makes a failing case print its name instead of its bytes.
void PrintTo(const LimitCase& c, std::ostream* os) {
  *os << c.name;
}

class Limits : public testing::TestWithParam<LimitCase> {};

// Three checks on one document: its faults, its warnings, and that a refusal by the viewer is
// matched by a fault here.
TEST_P(Limits, FaultsAndWarningsOnTheirLines) {
  const LimitCase& c = GetParam();
  const std::vector<uint8_t> doc = Bytes(c.document);
  DiagnosticList found;
  CheckLimits(doc, LineMap{}, true, found);
  std::vector<Diagnostic> faults, warnings;
  // The conditional picks the vector to append to, so each keeps the order of the found list, and
  // how faults and warnings interleave does not matter.
  for (const Diagnostic& d : found) (d.warning ? warnings : faults).push_back(d);
  // The sizes must agree before the loop, which indexes both vectors; ASSERT leaves the test here
  // when they differ.
  ASSERT_EQ(faults.size(), c.faults.size()) << Listing(found);
  for (size_t i = 0; i < faults.size(); ++i) {
    EXPECT_EQ(faults[i].line, c.faults[i].line) << faults[i].text;
    EXPECT_NE(faults[i].text.find(c.faults[i].message), std::string::npos) << faults[i].text;
  }
  ASSERT_EQ(warnings.size(), c.warnings.size()) << Listing(found);
  for (size_t i = 0; i < warnings.size(); ++i) {
    EXPECT_EQ(warnings[i].line, c.warnings[i].line) << warnings[i].text;
    EXPECT_NE(warnings[i].text.find(c.warnings[i].message), std::string::npos) << warnings[i].text;
  }
  // Whatever the viewer refuses at start-up, the builder refuses too.
  char message[200];
  // The viewer's check takes a 16-bit length. At 65,534 bytes size + 1 is 65,535 and still fits;
  // at 65,535 it would wrap to 0, so documents from that size on skip the comparison.
  if (doc.size() < 65535 &&
      !CheckDocument(doc.data(), static_cast<uint16_t>(doc.size() + 1), message, sizeof message)) {
    // The agreement is tested one way: the builder may find faults in a document that the viewer
    // accepts.
    EXPECT_FALSE(faults.empty()) << "the viewer refuses: " << message;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Documents, Limits,
    testing::Values(
        LimitCase{"Empty", "", {{1, "the issue is empty"}}, {}},
        LimitCase{"OneLineEnd", "\r", {}, {}}, LimitCase{"Width80", Lines(3, 80, "# T\r"), {}, {}},
        LimitCase{"Width81",
                  "# T\rok\r" + std::string(81, 'x') + "\rok\r",
                  {{3, "the line is 81 columns wide, more than 80"}},
                  {}},
        // A tab counts 8, style codes and hidden link targets nothing.
        LimitCase{"TabsCountEight",
                  std::string(10, '\t') + "\r" + std::string(10, '\t') + "x\r",
                  {{2, "81 columns"}},
                  {}},
        LimitCase{"HiddenBytesCountNothing",
                  "1\x0f"
                  "2" +
                      std::string(79, 'x') + "\x06\x05\x03\x04\x10\x11\r" + "x\r",
                  {},
                  {}},
        // The title shows in 79 columns; it is not a body line.
        LimitCase{"WideTitle",
                  "p " + std::string(84, 'T') + "\rx\r",
                  {},
                  {{1, "the title is 85 columns wide; only its first 79 show"}}},
        LimitCase{"Title79", "p " + std::string(78, 'T') + "\rx\r", {}, {}},
        LimitCase{"Title80",
                  "p " + std::string(79, 'T') + "\rx\r",
                  {},
                  {{1, "the title is 80 columns wide"}}},
        LimitCase{"StyleInTitle",
                  "# a\x06"
                  "b\rx\r",
                  {},
                  {{1, "shows on the title row as its glyph"}}},
        LimitCase{"MostBytes", Lines(787, 79) + std::string(62999 - 787 * 80, 'y'), {}, {}},
        LimitCase{
            "TooManyBytes",
            Lines(787, 79) + std::string(63000 - 787 * 80, 'y'),
            {{788, "the issue is 1 byte too long (62,999 at most, each line end counting one)"}},
            {}},
        LimitCase{"MostLines", Lines(6999, 0, "# T\r"), {}, {}},
        LimitCase{"MostLinesWithoutFinalCr", Lines(6998, 0) + "x", {}, {}},
        LimitCase{"TooManyLines",
                  Lines(7000, 0, "# T\r"),
                  {{7001, "the body has 7,000 lines, more than 6,999"}},
                  {}},
        LimitCase{"TooManyLinesWithoutHeader",
                  Lines(6999, 0) + "x",
                  {{7000, "the body has 7,000 lines"}},
                  {}},
        LimitCase{"HeaderWithoutLineEnd",
                  "p Title",
                  {{1, "the header line ('p' and the title) has no line end"}},
                  {}},
        // The first line decides the header line: a letter or digit right
        // after the header letter, or a first line that only looks like a
        // header, is a warning.
        LimitCase{"HeaderLetterThenLetter",
                  "from the editor: welcome!\rx\r",
                  {},
                  {{1,
                    "the first line is the header line: 'f' (print or save) and the title "
                    "\"rom the editor: welcome!\""}}},
        LimitCase{"MarkdownTitle",
                  "#Title\rx\r",
                  {},
                  {{1, "'#' (no printing or saving) and the title \"Title\""}}},
        LimitCase{"HeaderLetterThenDigit", "p2 days\rx\r", {}, {{1, "'p' (print)"}}},
        LimitCase{"HeaderLetterThenSpace", "p Title\rx\r", {}, {}},
        LimitCase{"HeaderLetterThenPunctuation", "#-- T --\rx\r", {}, {}},
        LimitCase{"UpperCaseP",
                  "PTitle\rx\r",
                  {},
                  {{1, "the first line starts with 'P', so it is no header line"}}},
        LimitCase{"UpperCaseF", "From us\r", {}, {{1, "starts with 'F', so it is no header"}}},
        LimitCase{"SpaceThenHash",
                  " #Title\rx\r",
                  {},
                  {{1, "the first line starts with blanks before '#', so it is no header line"}}},
        LimitCase{"TabThenP", "\tp\r", {}, {{1, "blanks before 'p'"}}},
        LimitCase{"SpaceThenText", " x\rp\r", {}, {}},
        LimitCase{"RawLineFeeds",
                  "ab\ncd\r\nx\n",
                  {},
                  {{1,
                    "a CR LF or LF line end (LF bytes in all: 3): in a --raw file only CR ends "
                    "a line, and each LF shows as ◙"}}},
        LimitCase{"LinkToLastLine",
                  "# T\r3\x0f"
                  "2\rb\r",
                  {},
                  {}},
        LimitCase{"LinkToZero",
                  "# T\ra3\x0f"
                  "0\r",
                  {{2, "link 3 leads to line 0"}},
                  {}},
        LimitCase{"LinkPastTheEnd",
                  "# T\ra\rb 7\x0f"
                  "3\r",
                  {{3, "link 7 leads to line 3, past the last line: the body has 2 lines"}},
                  {}},
        // Only the first four digits count: 00021 reads as line 2.
        LimitCase{"FourDigitsCount",
                  "a\r5\x0f"
                  "00021\r",
                  {},
                  {}},
        LimitCase{
            "FiveDigitsTooFar",
            "a\r5\x0f"
            "12345\r",
            {{2, "leads to line 1234 (the digits 12345, of which only the first four count)"}},
            {}},
        // Style codes between the digit and the mark still make a link.
        LimitCase{"StyledLink",
                  "a\r\x06"
                  "4\x05\x0f"
                  "9\r",
                  {{2, "link 4 leads to line 9"}},
                  {}},
        LimitCase{"LinkWithoutTarget", "a\r2\x0fx\r", {{2, "link 2 has no target"}}, {}},
        // Hidden digits are examined like any others: here the 2 of the
        // first target is followed by a mark, which makes a link 2.
        LimitCase{"HiddenDigitLink",
                  "3\x0f"
                  "12\x0f"
                  "9\r",
                  {{1, "link 3 leads to line 12"}, {1, "link 2 leads to line 9"}},
                  {}},
        LimitCase{"LinkInTitleIsNoLink",
                  "# see 3\x0f"
                  "99\rx\r",
                  {},
                  {{1, "shows on the title row"}}},
        LimitCase{"StrayMark",
                  "a\x0f"
                  "1\rb\r",
                  {},
                  {{1, "a link mark (byte 15) that follows no digit 1..9"}}},
        LimitCase{"OpenStyle",
                  "# T\r\x06"
                  "bold\rstill\x05\r\x03"
                  "u\x04\x10"
                  "i\r",
                  {},
                  {{2, "{b} is still on at the end of the line"},
                   {4,
                    "{i} is still on at the end of the line, so the lines after it stay "
                    "highlighted until a code switches a style off (close it with {/i})"}}},
        LimitCase{"MarkerInText",
                  "# T\rab\x05ZZZZZ\r",
                  {{2, "byte 5 followed by \"ZZZZZ\" is the one sequence an issue cannot hold"}},
                  {}}));

// A plain TEST may share the name Limits with the TEST_P above, because the parameterized cases
// are registered under the prefix Documents/.
TEST(Limits, FaultsNameTheSourceLine) {
  // The {#13} in line 2 makes the next document line start on the same
  // source line, so the wide line is the source's line 3.
  ParsedSource p = ParseSource("# T\na{#13}b\n" + std::string(81, 'x') + "\n");
  // The source must parse cleanly, so that what is found below comes from the limit check.
  ASSERT_TRUE(p.diagnostics.empty());
  DiagnosticList found;
  CheckLimits(p.document, p.lines, false, found);
  ASSERT_EQ(found.size(), 1u) << Listing(found);
  EXPECT_EQ(found[0].line, 3u);
}

// A link's fault names the column of its markup in a source, of its digit
// in a raw document.
TEST(Limits, LinkFaultsNameTheirColumn) {
  // Columns count characters of the source, not bytes or shown columns: é is one, so {link 3 0}
  // starts at column 9 after "see é{b}". The digit 4 is at column 28, past the closing {/b} and "
  // and ".
  ParsedSource p = ParseSource("# T\nsee é{b}{link 3 0}{/b} and 4{#15}9\n\t{link 5 7} x{#15}2\n");
  ASSERT_TRUE(p.diagnostics.empty());
  DiagnosticList found;
  CheckLimits(p.document, p.lines, false, found);
  // Sorting by line and column fixes which diagnostic each index below means, whatever order the
  // check finds them in.
  SortDiagnostics(found);
  ASSERT_EQ(found.size(), 4u) << Listing(found);
  EXPECT_EQ(FormatDiagnostic("in", found[0]),
            "zine80-pack: in:2:9: link 3 leads to line 0; body lines are numbered from 1");
  EXPECT_EQ(FormatDiagnostic("in", found[1]),
            "zine80-pack: in:2:28: link 4 leads to line 9, past the last line: the body has 2 "
            "lines");
  EXPECT_EQ(found[2].line, 3u);
  // The tab before the markup is one column here, though it counts 8 in a line's width.
  EXPECT_EQ(found[2].column, 2u);
  // A mark after no digit is a warning at its column.
  EXPECT_TRUE(found[3].warning);
  EXPECT_EQ(found[3].line, 3u);
  // Tab, ten characters of link markup, a blank and x fill columns 1 to 13, so the {#15} stands at
  // 14.
  EXPECT_EQ(found[3].column, 14u);
  // The list is reused, and without this the four diagnostics above would be counted again.
  found.clear();
  CheckLimits(Bytes("# T\rab 3\x0f\r\t7\x06\x0f"
                    "0\x05\r"),
              LineMap{}, true, found);
  SortDiagnostics(found);
  ASSERT_EQ(found.size(), 2u) << Listing(found);
  EXPECT_EQ(FormatDiagnostic("in", found[0]),
            "zine80-pack: in:2:4: link 3 has no target: no digit follows its link mark, so the "
            "viewer answers \"Invalid line number\"");
  EXPECT_EQ(found[1].line, 3u);
  EXPECT_EQ(found[1].column, 2u);
}

TEST(Limits, RawLineFeedsAreNamed) {
  DiagnosticList found;
  // With no CR, the two runs of 50 letters are one line wider than 80 columns. The LF bytes get
  // one diagnostic and the width another, which also explains why the line is so long.
  CheckLimits(Bytes(std::string(50, 'a') + "\n" + std::string(50, 'b') + "\n"), LineMap{}, true,
              found);
  ASSERT_EQ(found.size(), 2u) << Listing(found);
  EXPECT_NE(found[1].text.find("its LF bytes do not end lines"), std::string::npos);
  // A wide raw line without an LF is not told about LFs.
  found.clear();
  CheckLimits(Bytes("# T\r" + std::string(90, 'a') + "\r"), LineMap{}, true, found);
  ASSERT_EQ(found.size(), 1u) << Listing(found);
  EXPECT_NE(found[0].text.find("90 columns wide"), std::string::npos) << found[0].text;
  EXPECT_EQ(found[0].text.find("LF"), std::string::npos) << found[0].text;
}

TEST(Facts, WhatCheckReports) {
  DiagnosticList found;
  // The body lines are "one", the line with two links, an empty one and "four", a tab and x. The
  // last has no CR and still counts. The style switched on inside the second link is switched off
  // before the line ends, so no warning is due.
  const DocumentFacts f = CheckLimits(Bytes("f The \tTitle\rone\rsee 3\x0f"
                                            "4 and 1\x06\x0f"
                                            "01\x05\r\rfour\tx"),
                                      LineMap{}, true, found);
  EXPECT_TRUE(found.empty()) << Listing(found);
  EXPECT_EQ(f.optionLetter, 'f');
  EXPECT_EQ(f.title, Bytes(" The \tTitle"));
  // A tab adds a flat 8 columns rather than running to the next tab stop: " The " is 5, the tab 8
  // and "Title" 5, which makes 18.
  EXPECT_EQ(f.titleWidth, 18u);
  EXPECT_EQ(f.lineCount, 4u);
  EXPECT_EQ(f.widestWidth, 13u);
  EXPECT_EQ(f.widestLine, 4u);
  ASSERT_EQ(f.links.size(), 2u);
  EXPECT_EQ(f.links[0].digit, '3');
  EXPECT_EQ(f.links[0].target, 4u);
  EXPECT_EQ(f.links[0].inputLine, 3u);
  EXPECT_EQ(f.links[1].digit, '1');
  // The digits are kept as written, leading zero included, beside the number they give.
  EXPECT_EQ(f.links[1].targetDigits, "01");
  EXPECT_EQ(f.links[1].target, 1u);
  // Byte offsets of the four body lines, then one entry more for the document's end. The header
  // takes 13 bytes with its CR, so the body starts at 13; the empty line takes one byte, 36 to 37,
  // and the last line ends at 43.
  EXPECT_EQ(f.lineStarts, (std::vector<size_t>{13, 17, 36, 37, 43}));
}

}  // namespace
