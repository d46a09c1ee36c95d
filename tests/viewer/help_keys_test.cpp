// `zine80 --help` names the same keys as the README's key table: a key the
// reader has but its help leaves out (or names otherwise) is not found.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "support/run_program.h"
#include "support/scratch_folder.h"

namespace {

// The names in one cell of keys: "Home, Ctrl-PgUp", "PgDn / PgUp", "1 .. 9".
void AddKeys(std::string cell, std::set<std::string>& keys) {
  for (size_t at = cell.find("\xE2\x80\xA6"); at != std::string::npos;
       at = cell.find("\xE2\x80\xA6"))
    cell.replace(at, 3, "..");  // the README's ellipsis, the help's two dots
  size_t at = 0;
  while (at <= cell.size()) {
    size_t comma = cell.find(", ", at), slash = cell.find(" / ", at);
    size_t end = std::min({comma, slash, cell.size()});
    std::string key = cell.substr(at, end - at);
    if (!key.empty()) keys.insert(key);
    if (end == cell.size()) break;
    at = end + (end == comma ? 2 : 3);
  }
}

// The first column of the table under "## Keys", header row and rule left out.
std::set<std::string> ReadmeKeys(std::string& error) {
  std::ifstream in(std::string(ZINE80_SOURCE_DIR) + "/README.md");
  if (!in) error = "cannot read README.md";
  std::set<std::string> keys;
  std::string line;
  bool inSection = false;
  int row = 0;
  while (std::getline(in, line)) {
    if (line.rfind("## ", 0) == 0) {
      inSection = line == "## Keys";
      continue;
    }
    if (!inSection || line.rfind("| ", 0) != 0) continue;  // the rule "|---|---|" too
    if (row++ == 0) continue;                              // "| key | does |"
    AddKeys(line.substr(2, line.find(" |", 2) - 2), keys);
  }
  return keys;
}

// The key column of the help's "Keys:" section: rows of two spaces, the keys,
// two spaces or more and what they do (continuation rows start further in).
std::set<std::string> HelpKeys(const std::string& help) {
  std::set<std::string> keys;
  size_t start = help.find("\nKeys:\n");
  if (start == std::string::npos) return keys;
  std::istringstream in(help.substr(start + 7, help.find("\n\n", start) - start - 7));
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() < 3 || line.compare(0, 2, "  ") != 0 || line[2] == ' ') continue;
    size_t gap = line.find("  ", 2);
    if (gap == std::string::npos) continue;  // a sentence, not a key's row
    AddKeys(line.substr(2, gap - 2), keys);
  }
  return keys;
}

TEST(HelpText, NamesEveryKeyOfTheReadmeTable) {
  std::string error;
  const std::set<std::string> readme = ReadmeKeys(error);
  ASSERT_EQ(error, "");
  // Back is one of them: the table is read, not empty.
  ASSERT_EQ(readme.count("Backspace"), 1u);
  ASSERT_EQ(readme.count("Alt-Left"), 1u);
  ScratchFolder scratch;
  ProgramOutcome o = RunProgram(std::string(ZINE80_BINARY_DIR) + "/zine80", {"--help"});
  ASSERT_EQ(o.status, 0) << o.err;
  const std::set<std::string> help = HelpKeys(o.out);
  for (const std::string& key : readme) {
    EXPECT_EQ(help.count(key), 1u) << "--help does not name " << key << ":\n" << o.out;
  }
  for (const std::string& key : help) {
    EXPECT_EQ(readme.count(key), 1u) << "--help names " << key << ", which the README does not";
  }
}

}  // namespace
