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
  std::vector<Diagnostic> d = GetParam().given;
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

TEST(DiagnosticFormat, NamesInputLineAndColumn) {
  EXPECT_EQ(FormatDiagnostic("in.txt", {3, 7, false, "bad"}), "zine80-pack: in.txt:3:7: bad");
  EXPECT_EQ(FormatDiagnostic("in.txt", {3, 0, true, "odd"}), "zine80-pack: in.txt:3: warning: odd");
}

}  // namespace
