// What the viewer tells its front end through the Machine interface, and the
// front end's events it acts on: the start line, the browser's Back and
// Forward, the status row's use, the link cells and the screen's layout.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "search/links.h"
#include "search/search.h"
#include "search/search_support.h"
#include "viewer/program.h"
#include "viewer/viewer_state.h"

namespace {

SimKey History(EventKind kind, uint16_t line) {
  FrontEndEvent event;
  event.kind = kind;
  event.line = line;
  return SimKey::FrontEnd(event);
}

SimRun StartAt(const std::string& doc, uint16_t line) {
  LoadDocument(doc);
  SimConfig config;
  config.startLine = line;
  return StartViewer(config);
}

struct StartCase {
  const char* name;
  int lines;  // body lines of the document
  uint16_t start;
  int top;  // the line then on row 2
};

void PrintTo(const StartCase& c, std::ostream* os) {
  *os << c.name;
}

class StartLineTest : public ::testing::TestWithParam<StartCase> {};

// The start line paints the page as a link to it would, with nothing to go
// back to; past the end the last page, as End shows it.
TEST_P(StartLineTest, OpensThatPlaceWithBackEmpty) {
  const StartCase& c = GetParam();
  SimRun run = StartAt(NumberedLines(c.lines, "pT\r"), c.start);
  EXPECT_EQ(RowTrimmed(run, 2), "Line " + std::to_string(c.top));
  EXPECT_EQ(run->TopLine(), c.top) << "the place told to the front end";
  const std::string page = PageCells(run);
  Press(run, {Named("Backspace")});
  EXPECT_EQ(PageCells(run), page) << "Back has nothing to go back to";
}

INSTANTIATE_TEST_SUITE_P(FrontEnd, StartLineTest,
                         ::testing::Values(StartCase{"None", 200, 0, 1},
                                           StartCase{"One", 200, 1, 1},
                                           StartCase{"Middle", 200, 120, 120},
                                           StartCase{"LastLine", 200, 200, 200},
                                           StartCase{"PastTheEnd", 200, 201, 178},
                                           StartCase{"FarPastTheEnd", 200, 65535, 178},
                                           StartCase{"ShortDocumentPastTheEnd", 10, 50, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// A chain of pages, each linking on: line 1 + 10k holds "3" to line 1 + 10(k+1).
std::string Chain() {
  std::map<int, std::string> lines;
  for (int k = 0; k < 25; ++k) lines[1 + 10 * k] = "3" + kMark + std::to_string(11 + 10 * k);
  return DocWith(300, lines);
}

TEST(History, BackGoesWhereTheReadersBackGoesThenWhereTheAddressSays) {
  SimRun run = StartAt(Chain(), 0);
  // Seventeen links: the reader keeps the last sixteen places.
  for (int k = 0; k < 17; ++k) Press(run, {Plain('3')});
  EXPECT_EQ(RowTrimmed(run, 2), "3");
  EXPECT_EQ(run->TopLine(), 171);
  EXPECT_EQ(run->LinksFollowed(), 17);
  for (int k = 16; k >= 1; --k) {
    Press(run, {History(EventKind::Back, 999)});
    EXPECT_EQ(run->TopLine(), 1 + 10 * k) << "back " << 17 - k;
  }
  // Past the reader's places: the line the address names.
  Press(run, {History(EventKind::Back, 5)});
  EXPECT_EQ(RowTrimmed(run, 2), "Line 5");
  Press(run, {History(EventKind::Back, 0)});
  EXPECT_EQ(RowTrimmed(run, 2), "3") << "an address without a line: the top";
  EXPECT_EQ(run->LinksFollowed(), 17) << "going back follows no link";
}

TEST(History, ForwardOpensTheAddressAsAFollowedLinkDoes) {
  SimRun run = StartAt(Chain(), 0);
  Press(run, {Named("PgDn"), History(EventKind::Forward, 120)});
  EXPECT_EQ(RowTrimmed(run, 2), "Line 120");
  EXPECT_EQ(run->LinksFollowed(), 0) << "the front end made its entry already";
  // The reader's Back returns to the page Forward left, as after a link.
  Press(run, {Named("Backspace")});
  EXPECT_EQ(run->TopLine(), 23);
  Press(run, {History(EventKind::Forward, 9999)});
  EXPECT_EQ(run->TopLine(), 278) << "past the end: the last page";
}

// A simulated PC that notes what the status row does at each key read.
class UseWatchSim : public SimMachine {
 public:
  using SimMachine::SimMachine;
  uint16_t ReadKey() override {
    uses.push_back(std::to_string(static_cast<int>(StatusRow())) + ":" +
                   std::to_string(StatusRowColumns()));
    return SimMachine::ReadKey();
  }
  std::vector<std::string> uses;
};

TEST(StatusRowUse, TheViewerSaysWhenTheRowAsks) {
  LoadDocument(NumberedLines(100, "fT\r"));
  SimConfig config;
  config.keys = Script("F Esc P P Enter N");
  auto* sim = new UseWatchSim(config);
  SimRun run;
  run.sim.reset(sim);
  run.result = run->RunPart(RunProgram);
  ASSERT_FALSE(run.result.exited);
  // 0 the help bar, 2 a question, 3 a field; a field's count takes in the
  // field's cells after its prompt.
  const std::vector<std::string> expected = {
      "0:80",  // F
      "3:34",  // Esc in the Find field
      "0:80",  // P
      "2:28",  // P: printer or file
      "3:28",  // Enter in the page length field
      "2:30",  // N: pause after each page
      "0:80",  // the print run is over
  };
  EXPECT_EQ(sim->uses, expected);
}

// While the row asks, a click means nothing: the field goes on as it was.
TEST(StatusRowUse, AClickInAFieldChangesNothing) {
  LoadDocument(NumberedLines(100, "pT\r"));
  SimRun run = StartViewer();
  Press(run, Script("F \"Line 4\" Enter F click:1:3 \"Line 9\" Enter"));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(SearchPattern.bytes), SearchPattern.length),
            "Line 9")
      << "the first key after the click still replaced the offered text";
}

TEST(LinkCells, EveryLinkDigitOnThePageInReadingOrder) {
  LoadDocument(DocWith(200, {{1, "3" + kMark + "50 and 7" + kMark + "60, 8 plain"},
                             {3, "\t2" + kMark + "70"},
                             {24, "4" + kMark + "80"}}));
  SimRun run = StartViewer();
  const std::vector<uint16_t> first = {80 + 0, 80 + 6, 3 * 80 + 8};
  EXPECT_EQ(std::vector<uint16_t>(run->LinkCells(), run->LinkCells() + run->LinkCellCount()),
            first);
  Press(run, {Named("Down")});
  const std::vector<uint16_t> moved = {2 * 80 + 8, 23 * 80};
  EXPECT_EQ(std::vector<uint16_t>(run->LinkCells(), run->LinkCells() + run->LinkCellCount()),
            moved);
}

TEST(Layout, TheTitleRowAndTheBarsAreHandedDown) {
  LoadDocument(NumberedLines(30, "pT\r"));
  SimRun run = StartViewer();
  EXPECT_EQ(run->Layout().titleRow, 1);
  EXPECT_EQ(run->Layout().barRows, 1u | 1u << 24);
}

}  // namespace
