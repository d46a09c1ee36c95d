// A body line wider than 80 columns passes the start-up check (the builder
// refuses it, but a block can be patched or damaged), and the painter cuts
// it at column 80. Whatever the viewer then draws must stay on the line's
// own row: a match found in the cut-off part must not spill into the rows
// below it, nor come round to the row's start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "robustness/checked_sim.h"
#include "support/sim_fixture.h"

namespace {

struct WideLine {
  const char* name;
  int column;  // where the match starts on line 5
};

void PrintTo(const WideLine& c, std::ostream* os) {
  *os << c.name;
}

class WideLineMatch : public testing::TestWithParam<WideLine> {};

TEST_P(WideLineMatch, StaysOnItsRow) {
  ResetProgramState();
  std::string doc = "#Wide\r";
  for (int line = 1; line <= 30; ++line) {
    if (line == 5) {
      doc += std::string(static_cast<size_t>(GetParam().column - 1), '.') + "needle\r";
    } else {
      doc += "Line " + std::to_string(line) + "\r";
    }
  }
  LoadDocument(doc);
  SimRun run = StartViewer();
  std::vector<SimKey> keys = Typed("fneedle");
  keys.push_back(Named("Enter"));
  Press(run, keys);
  // The page starts at line 1: line 5 on row 6, cut at column 80.
  EXPECT_EQ(Row(run, 6), std::string(80, '.'));
  for (int row = 7; row <= 24; ++row) {
    EXPECT_EQ(RowTrimmed(run, row), "Line " + std::to_string(row - 1)) << "row " << row;
  }
}

INSTANTIATE_TEST_SUITE_P(Columns, WideLineMatch,
                         testing::Values(WideLine{"PastColumn80", 86},
                                         WideLine{"PastColumn255", 300}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
