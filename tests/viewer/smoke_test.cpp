/*
 * Runs one loaded document twice, first through Esc to exit, then left open to check the screen.
 */
#include <gtest/gtest.h>

#include "support/sim_fixture.h"

TEST(ViewerStart, FirstPageAndEscape) {
  LoadDocument(NumberedLines(30, "pA title\r"));
  SimRun run = RunViewer({Named("PgDn"), Named("Esc")});
  EXPECT_TRUE(run.result.exited);
  EXPECT_EQ(run.result.code, 0);
  SimRun start = StartViewer();
  EXPECT_EQ(RowTrimmed(start, 1), "A title");
  EXPECT_EQ(RowTrimmed(start, 2), "Line 1");
  Press(start, {Named("PgDn")});
  // Rows 2 to 24 show 23 lines, so paging stops at 30 - 23 + 1 = 8.
  EXPECT_EQ(RowTrimmed(start, 2), "Line 8");
  EXPECT_FALSE(start.result.exited);
}
