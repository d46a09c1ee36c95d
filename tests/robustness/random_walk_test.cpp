// 200,000 random keys on each issue that ships, read out of its packed
// executable, on the simulated PC: movement, links, Find and Repeat, the
// print and save dialogue with its fields and questions, any key of the
// tables, now and then Ctrl-Break. The program starts again whenever it
// ends, with another adapter, printer and colour word. CheckedSim watches
// the page, the screen's bounds and the ways the program ends.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "machine/bios_keys.h"
#include "pack/executable_block.h"
#include "robustness/checked_sim.h"
#include "support/scratch_folder.h"
#include "viewer/document_block.h"
#include "viewer/program.h"
#include "viewer/viewer.h"

namespace {

constexpr uint64_t kWalkKeys = 200'000;

struct Walk {
  const char* executable;  // in the build folder
  uint32_t seed;
};

// Puts the block of a packed executable into this program's block.
bool LoadPackedBlock(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path + "; build it first";
    return false;
  }
  std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  size_t offset = 0;
  if (!FindDocumentBlock(image, offset, error)) {
    error = path + ": " + error;
    return false;
  }
  std::memcpy(&documentBlock, image.data() + offset, sizeof(DocumentBlock));
  return true;
}

// Keys in the proportions of a restless reader: mostly movement, then
// what the fields and questions take, a few Esc, rarely Ctrl-Break; and now
// and then a pause for output.
class KeySource {
 public:
  explicit KeySource(uint32_t seed) : rng_(seed) {}

  SimKey Next() {
    const std::vector<uint16_t>& viewerKeys = ViewerKeyWords();
    const int roll = Below(10000);
    if (roll < 2) return SimKey::CtrlBreak();
    // The reader waits, while the printer or the disk takes up to a whole
    // issue, before the next key.
    if (roll < 60) return SimKey::WaitForOutput(static_cast<uint32_t>(1 + Below(70000)));
    if (roll < 100) return Word(kEscWord);
    if (roll < 4000) return Word(viewerKeys[Below(kMovementKeys)]);  // movement
    if (roll < 6600) return Word(viewerKeys[Below(static_cast<int>(viewerKeys.size()))]);
    if (roll < 9500) return Word(BiosWordForChar(static_cast<uint8_t>(0x20 + Below(95))));
    return Word(EveryKeyWord()[Below(static_cast<int>(EveryKeyWord().size()))]);
  }

  int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

 private:
  static SimKey Word(uint16_t word) { return SimKey::Typed(word); }
  std::mt19937 rng_;
};

std::string Describe(const std::vector<SimKey>& keys) {
  std::string s;
  for (const SimKey& k : keys) {
    char b[8];
    std::snprintf(b, sizeof b, " %04X", k.kind == SimKey::Break ? 0xFFFF : k.word);
    s += b;
  }
  return s;
}

// A machine for one run of the program, as some reader's PC might be.
SimConfig RandomPc(KeySource& source) {
  SimConfig config;
  static const VideoAdapter kAdapters[] = {VideoAdapter::Vga, VideoAdapter::Cga,
                                           VideoAdapter::Mono};
  config.adapter = kAdapters[source.Below(3)];
  static const uint8_t kStatuses[] = {0x90, 0x90, 0x90, 0x10, 0xB0, 0xD8};
  config.printerStatus = kStatuses[source.Below(6)];
  config.printerWritesFail = source.Below(4) == 0;
  config.startAttr = static_cast<uint8_t>(source.Below(256));
  const int word = source.Below(40);
  if (word < 10) config.commandTail = std::to_string(word);
  if (word == 10) config.commandTail = "19";
  if (word == 11) config.commandTail = "blue";
  if (word == 12) config.commandTail = "4 5";
  return config;
}

class RandomWalk : public testing::TestWithParam<Walk> {};

TEST_P(RandomWalk, KeepsThePageTheScreenAndTheWaysOut) {
  const Walk walk = GetParam();
  std::string error;
  ASSERT_TRUE(LoadPackedBlock(std::string(ZINE80_BINARY_DIR) + "/" + walk.executable, error))
      << error;
  ScratchFolder folder;  // the files that the walk saves
  KeySource source(walk.seed);
  uint64_t given = 0;
  std::vector<SimKey> runKeys;
  std::map<std::string, int> endings;
  size_t printedBytes = 0;

  for (int run = 1;; ++run) {
    runKeys.clear();
    ResetProgramState();
    CheckedSim sim(RandomPc(source), [&](std::vector<SimKey>& more) {
      while (more.size() < 64 && given < kWalkKeys) {
        more.push_back(source.Next());
        if (more.back().kind != SimKey::WaitOutput) ++given;
      }
      runKeys.insert(runKeys.end(), more.begin(), more.end());
      return !more.empty();
    });
    SimResult result = sim.RunPart(RunProgram);
    if (!sim.Faults().empty()) {
      std::string faults;
      for (const std::string& f : sim.Faults()) faults += "\n  " + f;
      FAIL() << walk.executable << ", seed " << walk.seed << ", run " << run << " (colour word '"
             << sim.CommandTail() << "'):" << faults << "\nthe run's keys:" << Describe(runKeys);
    }
    printedBytes += sim.Printed().size();
    if (!result.exited) break;  // the walk's keys are spent
    ++endings[sim.Ending()];
  }
  EXPECT_EQ(given, kWalkKeys);
  // The walk went where it should: it ended by Esc many times, and the
  // print dialogue reached the printer.
  EXPECT_GT(endings["esc"], 100);
  EXPECT_GT(printedBytes, 0u);
  if (fileAllowed) {
    EXPECT_FALSE(std::filesystem::is_empty(folder.Path())) << "the walk never saved a file";
  }
  std::printf(
      "%s: %d runs ended by Esc, %d by a colour word, %d by Ctrl-Break; %zu bytes printed\n",
      walk.executable, endings["esc"], endings["colour word"], endings["break"], printedBytes);
}

INSTANTIATE_TEST_SUITE_P(ShippedIssues, RandomWalk,
                         testing::Values(Walk{"zine80", 1}, Walk{"zine80-demo", 2}),
                         [](const testing::TestParamInfo<Walk>& info) {
                           return info.index == 0 ? std::string("Issue") : std::string("Demo");
                         });

}  // namespace
