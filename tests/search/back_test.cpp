#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "search/links.h"
#include "search/search_support.h"
#include "viewer/viewer.h"

namespace {

// A chain of links: the top line of each page that a link shows links on to
// the page 25 lines further, so that each follow remembers one more page.
std::string Chain(int links) {
  std::map<int, std::string> lines;
  for (int i = 0; i <= links; ++i) {
    int from = 1 + 25 * i;
    lines[from] = "Line " + std::to_string(from) + " next 3" + kMark + std::to_string(from + 25);
  }
  return DocWith(25 * (links + 1) + 30, lines);
}

struct BackCase {
  const char* name;
  std::string doc;
  std::vector<SimKey> keys;
  int top;  // the line on row 2 at the end
  int bells;
};

void PrintTo(const BackCase& c, std::ostream* os) {
  *os << c.name;
}

std::vector<SimKey> Keys(std::initializer_list<std::vector<SimKey>> parts) {
  std::vector<SimKey> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

std::vector<SimKey> Times(int n, const SimKey& key) {
  return std::vector<SimKey>(static_cast<size_t>(n), key);
}

std::vector<BackCase> BackCases() {
  const SimKey back = Named("Backspace");
  const SimKey altLeft = Named("Alt-Left");
  const SimKey three = Plain('3');
  const std::string oneLink = DocWith(300, {{30, "see 3" + kMark + "120"}});
  return {
      {"OneLink", oneLink, {Named("PgDn"), three, back}, 23, 0},
      {"AltLeftLikeBackspace", oneLink, {Named("PgDn"), three, altLeft}, 23, 0},
      {"BackTwiceAfterOneLink", oneLink, {Named("PgDn"), three, back, back}, 23, 0},
      {"LinkThenMovedAway", oneLink, {Named("PgDn"), three, Named("End"), back}, 23, 0},
      {"ThreeLinksBackOnce", Chain(3), Keys({Times(3, three), {back}}), 51, 0},
      {"ThreeLinksBackThrice", Chain(3), Keys({Times(3, three), Times(3, back)}), 1, 0},
      {"ThreeLinksBackFourTimes", Chain(3), Keys({Times(3, three), Times(4, back)}), 1, 0},
      {"SixteenLinksAllRemembered", Chain(16), Keys({Times(16, three), Times(16, back)}), 1, 0},
      // The 17th link forgets the page of the first: 16 steps back end on
      // the page that the first link showed, and more do nothing.
      {"SeventeenthLinkForgetsTheOldest", Chain(17), Keys({Times(17, three), Times(16, back)}), 26,
       0},
      {"SeventeenthLinkBackPastTheOldest", Chain(17), Keys({Times(17, three), Times(20, back)}), 26,
       0},
      {"NoLinkFollowed", oneLink, {Named("PgDn"), back}, 23, 0},
      {"BackAsTheFirstKey", oneLink, {back}, 1, 0},
      {"AltLeftAsTheFirstKey", oneLink, {altLeft}, 1, 0},
      // A Find's jump is not a link: Back after it stays on the match's page.
      {"FindIsNotALink", oneLink, Keys({{Plain('F')}, Typed("line 200"), {Named("Enter"), back}}),
       190, 0},
      // Back returns past a Find to the page the link left.
      {"FindAfterALink", oneLink,
       Keys({{Named("PgDn"), three, Plain('F')}, Typed("line 200"), {Named("Enter"), back}}), 23,
       0},
      // A digit without its link, and a link to no line, remember nothing.
      {"DigitWithoutALink", oneLink, {Named("PgDn"), Plain('4'), back}, 23, 0},
      {"InvalidTarget",
       DocWith(300, {{30, "see 3" + kMark + "900"}}),
       {Named("PgDn"), three, back},
       23,
       1},
  };
}

class BackTest : public ::testing::TestWithParam<BackCase> {};

TEST_P(BackTest, PageShownAfterTheKeys) {
  const BackCase& c = GetParam();
  LoadDocument(c.doc);
  SimRun run = StartViewer();
  Press(run, c.keys);
  const std::string line = "Line " + std::to_string(c.top);
  const std::string row2 = RowTrimmed(run, 2);
  EXPECT_TRUE(row2 == line || row2.rfind(line + " ", 0) == 0) << "row 2: " << row2;
  EXPECT_EQ(viewer.lastLine, c.top + 22);
  EXPECT_EQ(run->Bells(), c.bells);
}

INSTANTIATE_TEST_SUITE_P(Back, BackTest, ::testing::ValuesIn(BackCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A field keeps Backspace as the key that deletes: the Find text loses its
// last character and the page does not go back.
TEST(BackInAField, BackspaceEditsTheFindText) {
  LoadDocument(DocWith(300, {{30, "see 3" + kMark + "120"}}));
  SimRun run = StartViewer();
  Press(run, Keys({{Named("PgDn"), Plain('3'), Plain('F')},
                   Typed("line 2000"),
                   {Named("Backspace"), Named("Enter")}}));
  EXPECT_EQ(RowTrimmed(run, 2), "Line 190") << "the Find for \"line 200\" put line 200 on row 12";
}

}  // namespace
