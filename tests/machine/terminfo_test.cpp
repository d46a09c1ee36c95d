#include "machine/terminal/terminfo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/scratch_folder.h"

namespace {

// A compiled description: the header, the names, `flags` booleans and
// the numbers (two or four bytes each), no strings.
std::vector<uint8_t> Description(bool wideNumbers, int flags, bool bce, std::vector<int> numbers,
                                 const std::string& names = "test|a test terminal") {
  std::vector<uint8_t> out;
  auto put16 = [&](int v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
  };
  put16(wideNumbers ? 01036 : 0432);
  put16(names.empty() ? 0 : static_cast<int>(names.size()) + 1);
  put16(flags);
  put16(static_cast<int>(numbers.size()));
  put16(0);
  put16(0);
  out.insert(out.end(), names.begin(), names.end());
  if (!names.empty()) out.push_back(0);
  for (int i = 0; i < flags; ++i) out.push_back(i == 28 && bce ? 1 : 0);
  if (out.size() % 2) out.push_back(0);
  for (int n : numbers) {
    put16(n & 0xFFFF);
    if (wideNumbers) put16((n >> 16) & 0xFFFF);
  }
  return out;
}

TEST(Terminfo, ReadsColoursAndBackColourErase) {
  std::vector<int> numbers(14, -1);
  numbers[13] = 256;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool known, bce;
    int colours;
  };
  std::vector<int> fifteen = numbers;
  fifteen.push_back(-1);  // all bits set: none of them belongs to the colours
  std::vector<int> direct = numbers;
  direct[13] = 0x1000000;  // a direct-colour terminal's count
  // Thirteen numbers stop just short of the colours; the bytes after them
  // (the strings' offsets) are no count.
  std::vector<uint8_t> thirteen = Description(false, 29, true, std::vector<int>(13, -1));
  thirteen.insert(thirteen.end(), {0x00, 0x01});
  std::vector<uint8_t> cut = Description(false, 29, true, numbers);
  cut.resize(cut.size() - 3);
  const Case cases[] = {
      {"16-bit numbers", Description(false, 29, true, numbers), true, true, 256},
      {"32-bit numbers", Description(true, 38, true, numbers), true, true, 256},
      {"32-bit numbers, direct colour", Description(true, 38, true, direct), true, true, 0x1000000},
      {"32-bit numbers, one more after the colours", Description(true, 38, true, fifteen), true,
       true, 256},
      {"no bce", Description(false, 38, false, numbers), true, false, 256},
      {"no names", Description(false, 29, true, numbers, ""), true, true, 256},
      {"too few flags for bce, no colours", Description(false, 20, true, {80, 8}), true, false, 0},
      {"thirteen numbers", thirteen, true, true, 0},
      {"cut short", cut, false, false, 0},
      {"no description",
       {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!'},
       false,
       false,
       0},
  };
  for (const Case& c : cases) {
    TerminalFacts facts = ParseTerminfo(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(facts.known, c.known) << c.what;
    EXPECT_EQ(facts.backColourErase, c.bce) << c.what;
    EXPECT_EQ(facts.colours, c.colours) << c.what;
  }
}

TEST(Terminfo, LooksInTerminfoHomeAndTheListedFolders) {
  ScratchFolder scratch;
  std::vector<int> numbers(14, -1);
  numbers[13] = 256;
  std::vector<uint8_t> bytes = Description(false, 29, true, numbers);
  auto install = [&](const std::string& file) {
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  };
  std::string root = scratch.Path().string();
  install(root + "/own/z/zz-test");
  install(root + "/home/.terminfo/7a/zz-home");  // filed by the hex of its first letter
  install(root + "/b/z/zz-listed");
  install(root + "/a/z/zz-first");
  // Empty entries stand for the system's folders and are passed over.
  std::string dirs = root + "/a::" + root + "/b:";
  EXPECT_TRUE(LookUpTerminfo("zz-test", (root + "/own").c_str(), nullptr, nullptr).known);
  // A one-letter TERMINFO: the current folder (the scratch folder here).
  install(root + "/z/zz-here");
  EXPECT_TRUE(LookUpTerminfo("zz-here", ".", nullptr, nullptr).known);
  EXPECT_TRUE(LookUpTerminfo("zz-home", nullptr, (root + "/home").c_str(), nullptr).known);
  EXPECT_TRUE(LookUpTerminfo("zz-listed", nullptr, nullptr, dirs.c_str()).backColourErase);
  EXPECT_TRUE(LookUpTerminfo("zz-first", nullptr, nullptr, dirs.c_str()).known);
  // The hex form is looked for only when no folder has the letter's: here
  // the later folder's description (without bce) wins over TERMINFO's.
  install(root + "/own/7a/zz-both");
  bytes = Description(false, 29, false, numbers);
  install(root + "/b/z/zz-both");
  TerminalFacts both = LookUpTerminfo("zz-both", (root + "/own").c_str(), nullptr, dirs.c_str());
  EXPECT_TRUE(both.known);
  EXPECT_FALSE(both.backColourErase) << "the hex form in TERMINFO was taken";
  bytes = Description(false, 29, true, numbers);
  // A description cut short is none, even where what follows it would be
  // read as zeros.
  std::vector<uint8_t> whole = bytes;
  bytes.resize(bytes.size() - 3);
  install(root + "/own/z/zz-cut");
  bytes = whole;
  EXPECT_FALSE(LookUpTerminfo("zz-cut", (root + "/own").c_str(), nullptr, nullptr).known);
  EXPECT_FALSE(LookUpTerminfo("zz-nowhere", (root + "/own").c_str(), nullptr, dirs.c_str()).known);
  EXPECT_FALSE(LookUpTerminfo("../own/z/zz-test", root.c_str(), nullptr, nullptr).known)
      << "a name with a slash is no terminal name";
  EXPECT_FALSE(LookUpTerminfo("", nullptr, nullptr, nullptr).known);
}

}  // namespace
