// Whole screens compared with expected dumps kept in tests/viewer/golden/,
// so that any change of layout or colour shows. To write the files anew
// after a deliberate change, run with ZINE80_UPDATE_GOLDEN=1 and read the
// diff before committing it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/sim_fixture.h"

namespace {

// A small issue: a title, box-drawing art, the three style pairs, a tab, a
// hidden link target and 30 lines, so that there is a second page.
std::string SmallIssue() {
  std::string text = "fZINE80 No. 1 \xc4\xc4 Spring issue\r";
  text += "\xc9" + std::string(30, '\xcd') + "\xbb\r";
  text += "\xba  Welcome to \x06the first issue\x05  \xba\r";
  text += "\xc8" + std::string(30, '\xcd') + "\xbc\r";
  text += "\r";
  text += "Contents:\r";
  text +=
      "\t1\x0f"
      "12 Letters\r";
  text +=
      "\t2\x0f"
      "20 \x03Underlined\x04, \x10italic\x11 and \x06"
      "emphasised\x05 words\r";
  text += "A style left on runs on \x06past the line end\r";
  text += "into this line\x05 and stops here.\r";
  for (int i = 10; i <= 30; ++i) text += "Line " + std::to_string(i) + "\r";
  return text;
}

struct GoldenCase {
  const char* name;  // also the file's name
  std::string commandTail;
  std::vector<std::string> keys;
};

void PrintTo(const GoldenCase& c, std::ostream* os) {
  *os << c.name;
}

std::string GoldenPath(const char* name) {
  return std::string(ZINE80_SOURCE_DIR) + "/tests/viewer/golden/" + name + ".txt";
}

class GoldenScreen : public testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenScreen, MatchesTheExpectedDump) {
  const GoldenCase& c = GetParam();
  LoadDocument(SmallIssue());
  SimConfig config;
  config.commandTail = c.commandTail;
  SimRun run = StartViewer(config);
  std::vector<SimKey> keys;
  for (const std::string& k : c.keys) keys.push_back(Named(k));
  Press(run, keys);
  ASSERT_FALSE(run.result.exited);
  std::string screen = run->Dump(DumpFormat::Cells) + "\n";
  std::string path = GoldenPath(c.name);
  const char* update = std::getenv("ZINE80_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    std::ofstream(path, std::ios::binary) << screen;
    GTEST_SKIP() << "wrote " << path;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << "cannot read " << path << "; ZINE80_UPDATE_GOLDEN=1 writes it";
  std::stringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(screen, expected.str()) << "the screen differs from " << path;
}

INSTANTIATE_TEST_SUITE_P(Screens, GoldenScreen,
                         testing::Values(GoldenCase{"first_page", "", {}},
                                         // Scheme 10 and the last page, reached by PgDn.
                                         GoldenCase{"last_page_scheme_10", "10", {"PgDn"}}),
                         [](const testing::TestParamInfo<GoldenCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
