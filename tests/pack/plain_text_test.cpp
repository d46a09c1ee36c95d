// Plain texts made into issues: long lines wrapped to 80 columns, and the
// header line that --title gives.
#include "pack/plain_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pack/document_limits.h"
#include "viewer/document_block.h"

namespace {

std::vector<uint8_t> Bytes(std::string_view s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}

std::string Repeated(int n, const std::string& piece) {
  std::string s;
  for (int i = 0; i < n; ++i) s += piece;
  return s;
}

std::string Faults(const DiagnosticList& list) {
  std::string all;
  for (const Diagnostic& d : list) all += FormatDiagnostic("in", d) + "\n";
  return all;
}

// A plain source, wrapped: the document's lines (CR as \r) and the input
// line on which each document line starts.
struct WrapCase {
  const char* name;
  std::string source;
  std::string document;
  std::vector<uint32_t> inputLines;
};
void PrintTo(const WrapCase& c, std::ostream* os) {
  *os << c.name;
}

class Wrapping : public testing::TestWithParam<WrapCase> {};

TEST_P(Wrapping, BreaksAtTheLastSpaceThatFits) {
  const WrapCase& c = GetParam();
  SourceOptions plain;
  plain.plain = true;
  ParsedSource p = ParseSource(c.source, plain);
  ASSERT_TRUE(p.diagnostics.empty()) << Faults(p.diagnostics);
  const bool hasHeader = !p.document.empty() && IsHeaderLetter(p.document[0]);
  WrapLongLines(p.document, p.lines, hasHeader);
  EXPECT_EQ(std::string(p.document.begin(), p.document.end()), c.document);
  EXPECT_EQ(p.lines.firstInputLine, c.inputLines);
  EXPECT_EQ(p.lines.columns.size(), p.document.size());
  // Every body line fits the screen.
  DiagnosticList found;
  CheckLimits(p.document, p.lines, false, found);
  EXPECT_EQ(Faults(found).find("the line is"), std::string::npos) << Faults(found);
}

const std::string k40 = Repeated(4, "abcdefghi ");  // 40 columns, ending in a space
const std::string kX80(80, 'x');

INSTANTIATE_TEST_SUITE_P(
    Lines, Wrapping,
    testing::Values(
        WrapCase{"EightyColumnsStay", kX80 + "\n" + kX80, kX80 + "\r" + kX80, {1, 2}},
        WrapCase{"AtTheLastSpaceThatFits",
                 k40 + k40 + "tail\n",
                 k40 + Repeated(3, "abcdefghi ") + "abcdefghi\rtail\r",
                 {1, 1, 2}},
        // A space in column 81: the 80 columns before it fit.
        WrapCase{"SpaceInColumn81", kX80 + " yy", kX80 + "\ryy", {1, 1}},
        // The spaces at a break go, and spaces at the end of a line too.
        WrapCase{"SpacesAtTheBreakGo",
                 std::string(70, 'a') + "     " + std::string(20, 'b'),
                 std::string(70, 'a') + "\r" + std::string(20, 'b'),
                 {1, 1}},
        WrapCase{"TrailingSpacesGo",
                 std::string(70, 'a') + std::string(20, ' ') + "\nz",
                 std::string(70, 'a') + "\rz",
                 {1, 2}},
        // A word longer than the line is cut after column 80.
        WrapCase{"LongWordIsCut",
                 "ab " + std::string(200, 'w'),
                 "ab\r" + std::string(80, 'w') + "\r" + std::string(80, 'w') + "\r" +
                     std::string(40, 'w'),
                 {1, 1, 1, 1}},
        // The continuation starts with the line's own indentation.
        WrapCase{"Indentation",
                 "    " + k40 + k40 + "tail",
                 "    " + Repeated(6, "abcdefghi ") + "abcdefghi\r    abcdefghi tail",
                 {1, 1}},
        // A tab counts eight columns: 72 characters, 79 columns, then a
        // word that does not fit.
        WrapCase{"TabIndentation",
                 "\t" + std::string(71, 'a') + " bb",
                 "\t" + std::string(71, 'a') + "\r\tbb",
                 {1, 1}},
        WrapCase{"TabInsideTheLine",
                 "a\tb " + std::string(69, 'c') + " d",
                 "a\tb " + std::string(69, 'c') + "\rd",
                 {1, 1}},
        // Past 40 columns of indentation, continuations start in column 1.
        WrapCase{"DeepIndentation",
                 std::string(48, ' ') + k40 + "end",
                 std::string(48, ' ') + "abcdefghi abcdefghi abcdefghi\rabcdefghi end",
                 {1, 1}},
        // Columns are characters: 90 box-drawing characters of three bytes
        // each are 90 columns.
        WrapCase{"BoxArtInUtf8",
                 Repeated(90, "═") + "\n║ x ║\n",
                 std::string(80, '\xcd') + "\r" + std::string(10, '\xcd') + "\r\xba x \xba\r",
                 {1, 1, 2, 3}},
        WrapCase{"CrLf",
                 k40 + k40 + "tail\r\nnext\r\n",
                 k40 + Repeated(3, "abcdefghi ") + "abcdefghi\rtail\rnext\r",
                 {1, 1, 2, 3}},
        // Braces are characters, and count one column each.
        WrapCase{"Braces", Repeated(41, "{}") + " x", Repeated(40, "{}") + "\r{} x", {1, 1}},
        // The header line stays as it is, however wide.
        WrapCase{"HeaderStays",
                 "p" + std::string(90, 't') + "\n" + kX80 + " y",
                 "p" + std::string(90, 't') + "\r" + kX80 + "\ry",
                 {1, 2, 2}}));

TEST(Title, BecomesTheHeaderLine) {
  std::vector<uint8_t> title;
  std::string error;
  std::vector<std::string> warnings;
  ASSERT_TRUE(TitleBytes(" Ærø — notes", true, title, error, &warnings)) << error;
  EXPECT_EQ(title, Bytes(" \x92r\xed -- notes"));
  EXPECT_EQ(warnings, std::vector<std::string>{"--title: column 4: 'ø' (U+00F8) has no "
                                               "code-page-437 byte and is written as φ, its usual "
                                               "stand-in"});
  SourceOptions plain;
  plain.plain = true;
  ParsedSource p = ParseSource("first\n{second}\n", plain);
  PrependHeader(p, '#', title);
  EXPECT_EQ(p.document, Bytes("# \x92r\xed -- notes\rfirst\r{second}\r"));
  // The body is all of the input: body line k is input line k.
  EXPECT_EQ(p.lines.firstInputLine, (std::vector<uint32_t>{1, 1, 2, 3}));
  EXPECT_EQ(p.lines.columns.size(), p.document.size());
}

TEST(Title, IsRefusedWhenItCannotBeShown) {
  const struct {
    std::string title;
    std::string error;
  } cases[] = {
      {"price: 5 ✓", "--title: column 10: '✓' (U+2713) has no code-page-437 byte"},
      {"a ♥ b", "--title: column 3: '♥' (U+2665) cannot stand in the text"},
      {"one\ntwo", "--title: the title is one line"},
      {std::string(80, 't'), "--title: the title is 80 columns wide; the title row shows 79"},
      {"\t" + std::string(72, 't'), "--title: the title is 80 columns wide"},
      {"a — b", "write '--' instead, or pack with --ascii"},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> title;
    std::string error;
    EXPECT_FALSE(TitleBytes(c.title, false, title, error)) << c.title;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
  std::vector<uint8_t> title;
  std::string error;
  EXPECT_TRUE(TitleBytes(std::string(79, 't'), false, title, error)) << error;
}

}  // namespace
