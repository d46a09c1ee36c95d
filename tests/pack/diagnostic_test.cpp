// The order in which faults and warnings are told.
#include "pack/diagnostic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct SortCase {
  const char* name;
  std::vector<Diagnostic> given;
  std::vector<std::string> told;  // the texts, in the order told
};
void PrintTo(const SortCase& c, std::ostream* os) {
  *os << c.name;
}

class DiagnosticOrder : public testing::TestWithParam<SortCase> {};

TEST_P(DiagnosticOrder, ByLineThenColumn) {
  DiagnosticList d;
  for (const Diagnostic& x : GetParam().given) d.push_back(x);
  SortDiagnostics(d);
  std::vector<std::string> texts;
  for (const Diagnostic& x : d) texts.push_back(x.text);
  EXPECT_EQ(texts, GetParam().told);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, DiagnosticOrder,
    testing::Values(
        SortCase{"Lines", {{3, 1, false, "a"}, {2, 9, false, "b"}}, {"b", "a"}},
        SortCase{"Columns", {{2, 9, false, "a"}, {2, 3, true, "b"}}, {"b", "a"}},
        // A fault of the whole line comes after those at a column.
        SortCase{"WholeLineLast", {{2, 0, false, "a"}, {2, 80, false, "b"}}, {"b", "a"}},
        // At one place, the order in which they were found.
        SortCase{"SamePlace", {{2, 5, false, "a"}, {2, 5, true, "b"}}, {"a", "b"}},
        SortCase{"SamePlaceWarningFirst",
                 {{4, 5, true, "a"}, {1, 1, false, "c"}, {4, 5, false, "b"}},
                 {"c", "a", "b"}},
        SortCase{"SameWholeLine", {{2, 0, true, "a"}, {2, 0, false, "b"}}, {"a", "b"}}));

// A full list keeps the first ones in the order told, wherever in the
// finding they came, and counts the rest.
TEST(DiagnosticList, KeepsTheFirstToldAndCountsAll) {
  const struct {
    const char* name;
    std::vector<Diagnostic> given;
    std::vector<std::string> kept;
    size_t faults;
  } cases[] = {
      {"in order",
       {{1, 1, false, "a"}, {2, 1, false, "b"}, {3, 1, false, "c"}, {4, 1, false, "d"}},
       {"a", "b", "c"},
       4},
      {"reversed",
       {{4, 1, false, "d"}, {3, 1, true, "c"}, {2, 1, false, "b"}, {1, 1, false, "a"}},
       {"a", "b", "c"},
       3},
      // A whole line's fault found first still goes after those at a column.
      {"whole line",
       {{2, 0, false, "w"}, {2, 5, false, "x"}, {2, 9, true, "y"}, {2, 7, true, "z"}},
       {"x", "z", "y"},
       2},
      // At one place the first found stay.
      {"same place",
       {{5, 5, false, "1"}, {5, 5, false, "2"}, {5, 5, false, "3"}, {5, 5, false, "4"}},
       {"1", "2", "3"},
       4},
  };
  for (const auto& c : cases) {
    DiagnosticList list(3);
    for (const Diagnostic& d : c.given) list.push_back(d);
    SortDiagnostics(list);
    std::vector<std::string> texts;
    for (const Diagnostic& d : list) texts.push_back(d.text);
    EXPECT_EQ(texts, c.kept) << c.name;
    EXPECT_EQ(list.total(), c.given.size()) << c.name;
    EXPECT_EQ(list.dropped(), c.given.size() - 3) << c.name;
    EXPECT_EQ(list.faults(), c.faults) << c.name;
  }
  // Sorted, it goes on keeping the first.
  DiagnosticList list(2);
  for (uint32_t line : {9u, 8u, 7u}) list.push_back({line, 1, true, std::to_string(line)});
  SortDiagnostics(list);
  list.push_back({1, 1, true, "1"});
  list.push_back({10, 1, true, "10"});
  SortDiagnostics(list);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].text, "1");
  EXPECT_EQ(list[1].text, "7");
  EXPECT_FALSE(HasFaults(list));
}

// The totals count every fault and warning, kept or not, and the lines
// they stand on.
TEST(DiagnosticTotals, CountAllAndTheirLines) {
  const struct {
    std::vector<Diagnostic> given;
    std::string totals;
  } cases[] = {
      {{}, "0 faults and 0 warnings"},
      {{{4, 1, false, "a"}}, "1 fault and 0 warnings in 1 line"},
      {{{4, 1, true, "a"}, {4, 9, true, "b"}}, "0 faults and 2 warnings in 1 line"},
      {{{9, 0, false, "a"},
        {2, 1, true, "b"},
        {9, 3, false, "c"},
        {100000, 1, false, "d"},
        {2, 5, false, "e"}},
       "4 faults and 1 warning in 3 lines"},
  };
  for (const auto& c : cases) {
    DiagnosticList list(2);
    for (const Diagnostic& d : c.given) list.push_back(d);
    EXPECT_EQ(DiagnosticTotals(list), c.totals);
    list.clear();
    EXPECT_EQ(DiagnosticTotals(list), "0 faults and 0 warnings");
  }
}

TEST(DiagnosticFormat, NamesInputLineAndColumn) {
  EXPECT_EQ(FormatDiagnostic("in.txt", {3, 7, false, "bad"}), "zine80-pack: in.txt:3:7: bad");
  EXPECT_EQ(FormatDiagnostic("in.txt", {3, 0, true, "odd"}), "zine80-pack: in.txt:3: warning: odd");
}

}  // namespace
