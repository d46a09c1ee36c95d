// The column of every byte of a line: tabs, style codes, link marks and
// their hidden targets, the title's own rule, where a line ends, and lines
// that pass column 80.
#include "viewer/cell_walker.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kMark = "\x0f";
constexpr uint32_t kNone = UINT32_MAX;

struct WalkCase {
  const char* name;
  std::string bytes;
  bool title;
  // Each byte the walk stands on, in order: its kind (g glyph, t tab, s style
  // code, m link mark, d target digit) and its column.
  std::string cells;
  uint32_t endColumn;  // the column after the line's last cell
};

void PrintTo(const WalkCase& c, std::ostream* os) {
  *os << c.name;
}

char Letter(Cell c) {
  switch (c) {
    case Cell::kGlyph:
      return 'g';
    case Cell::kTab:
      return 't';
    case Cell::kStyleCode:
      return 's';
    case Cell::kLinkMark:
      return 'm';
    case Cell::kTargetDigit:
      return 'd';
  }
  return '?';
}

CellWalker Start(const WalkCase& c) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(c.bytes.data());
  return c.title ? WalkTitle(bytes, c.bytes.size()) : WalkLine(bytes, c.bytes.size());
}

class CellWalking : public testing::TestWithParam<WalkCase> {};

TEST_P(CellWalking, GivesEachByteItsColumn) {
  const WalkCase& c = GetParam();
  std::string cells;
  CellWalker w = Start(c);
  for (; !AtLineEnd(w); StepCell(w)) {
    if (!cells.empty()) cells += ' ';
    cells += Letter(CellAt(w)) + std::to_string(w.column);
  }
  EXPECT_EQ(cells, c.cells);
  EXPECT_EQ(w.column, c.endColumn);
}

// Every column up to past the line's end: the byte whose cells cover it, as
// the case's cells tell, or none.
TEST_P(CellWalking, FindsTheByteInEachColumn) {
  const WalkCase& c = GetParam();
  std::istringstream cells(c.cells);
  std::vector<uint32_t> covers(c.endColumn + 9, kNone);
  std::string cell;
  for (size_t at = 0; cells >> cell; ++at) {
    const uint32_t column = static_cast<uint32_t>(std::stoul(cell.substr(1)));
    const uint32_t width = cell[0] == 't' ? 8 : cell[0] == 'g' ? 1 : 0;
    for (uint32_t k = column; k < column + width; ++k) covers[k] = static_cast<uint32_t>(at);
  }
  for (uint32_t column = 1; column < covers.size(); ++column) {
    CellWalker w = Start(c);
    const bool found = WalkToColumn(w, column);
    EXPECT_EQ(found, covers[column] != kNone) << "column " << column;
    if (found) {
      EXPECT_EQ(w.at, covers[column]) << "column " << column;
    }
  }
}

std::string Times(int n, const std::string& s) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

std::string Glyphs(int n, int from) {
  std::string out;
  for (int i = 0; i < n; ++i) out += (out.empty() ? "g" : " g") + std::to_string(from + i);
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CellWalking,
    testing::Values(
        WalkCase{"Empty", "", false, "", 1}, WalkCase{"Glyphs", "ab", false, "g1 g2", 3},
        WalkCase{"TabTakesEight", "a\tb", false, "g1 t2 g10", 11},
        WalkCase{"TabsSideBySide", "\t\t", false, "t1 t9", 17},
        WalkCase{"TabFromColumn73FillsTheRow", Times(72, "a") + "\t", false, Glyphs(72, 1) + " t73",
                 81},
        WalkCase{"StyleCodesTakeNone",
                 "a\x03\x04\x05\x06\x10\x11"
                 "b",
                 false, "g1 s2 s2 s2 s2 s2 s2 g2", 3},
        WalkCase{"LinkTargetHidden", "3" + kMark + "120 x", false, "g1 m2 d2 d2 d2 g2 g3", 4},
        WalkCase{"AllFiveTargetDigitsHidden", kMark + "12345x", false, "m1 d1 d1 d1 d1 d1 g1", 2},
        WalkCase{"MarkBeforeALetterHidesOnlyItself", kMark + "ab", false, "m1 g1 g2", 3},
        WalkCase{"StyleCodeAfterTheMarkEndsTheTarget",
                 kMark + "\x06"
                         "12",
                 false, "m1 s1 g1 g2", 3},
        WalkCase{"TargetThenAnotherMark", "3" + kMark + "12" + kMark + "45", false,
                 "g1 m2 d2 d2 m2 d2 d2", 2},
        WalkCase{"DigitsWithoutAMarkShow", "12", false, "g1 g2", 3},
        WalkCase{"LineFeedIsAGlyph", "a\nb", false, "g1 g2 g3", 4},
        WalkCase{"TildeIsAGlyph", "~1", false, "g1 g2", 3},
        WalkCase{"CarriageReturnEndsTheLine", "ab\rcd", false, "g1 g2", 3},
        WalkCase{"WideLinePassesColumn80", Times(79, "a") + "\tb", false,
                 Glyphs(79, 1) + " t80 g88", 89},
        WalkCase{"LinkDigitInColumn80", Times(79, "a") + "3" + kMark + "40", false,
                 Glyphs(80, 1) + " m81 d81 d81", 81},
        WalkCase{"TitleShowsCodesAsGlyphs", "\x06" + kMark + "12\tx", true, "g1 g2 g3 g4 t5 g13",
                 14},
        WalkCase{"TitleEndsAtACarriageReturn", "a\rb", true, "g1", 2}),
    [](const auto& info) { return std::string(info.param.name); });

// The walk reads no further than it was told, though the bytes run on.
TEST(CellWalker, StopsAtTheLengthGiven) {
  const std::string bytes = "ab" + kMark + "12cd";
  CellWalker w = WalkLine(reinterpret_cast<const uint8_t*>(bytes.data()), 4);
  WalkTo(w, 10);
  EXPECT_EQ(w.at, 4u);
  EXPECT_EQ(w.column, 3u);
}

}  // namespace
