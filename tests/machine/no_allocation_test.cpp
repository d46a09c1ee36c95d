// The viewer allocates nothing once it runs: after start-up, no key of any
// kind may take memory from the heap. This executable's global allocation
// functions count; a simulated PC (no output lines, no log) switches the
// count on at the program's first key read, and 10,000 keys of every kind
// follow: movement, Find with a text that is there and one that is not,
// Find left with Esc, Repeat, link digits, P with the printer ready (the
// dialogue, a print cut short with Esc) or not ready, keys without meaning.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "machine/bios_keys.h"
#include "pack/executable_block.h"
#include "support/sim_fixture.h"
#include "viewer/program.h"

namespace {

bool counting = false;
long allocations = 0;
size_t firstSize = 0;  // the size asked for by the first counted allocation

void* Allocate(std::size_t size, std::size_t alignment) {
  if (counting && allocations++ == 0) firstSize = size;
  if (size == 0) size = 1;
  void* p = alignment > alignof(std::max_align_t)
                ? std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)
                : std::malloc(size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

// Every form, so that none escapes the count (a runtime such as a
// sanitizer's may not route the array and nothrow forms through the plain one).
void* operator new(std::size_t size) {
  return Allocate(size, 0);
}
void* operator new[](std::size_t size) {
  return Allocate(size, 0);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return Allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return Allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size, 0);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return operator new(size, std::nothrow);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size, static_cast<std::size_t>(alignment));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return operator new(size, alignment, std::nothrow);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(p);
}

namespace {

// Counts from the first key the program reads to the end of the run.
class CountingSim : public SimMachine {
 public:
  using SimMachine::SimMachine;
  uint16_t ReadKey() override {
    counting = true;
    return SimMachine::ReadKey();
  }
};

SimKey Key(uint16_t word) {
  return SimKey::Typed(word);
}

uint16_t Word(const char* name) {
  uint16_t word = 0;
  if (!BiosWordForName(name, word)) ADD_FAILURE() << "unknown key name " << name;
  return word;
}

// `total` keys of a reader who uses everything, then Esc. asksDestination:
// the print dialogue first asks for the printer or a file.
std::vector<SimKey> ReaderKeys(int total, bool asksDestination, bool printerReady, uint32_t seed) {
  static const char* const kMoves[] = {"Down", "Up",    "PgDn",      "PgUp",      "Home",
                                       "End",  "Space", "Ctrl-PgUp", "Ctrl-PgDn", "Left"};
  static const char* const kFound[] = {"code page", "the", "ISSUE", "printer", "zz"};
  std::mt19937 rng(seed);
  auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  std::vector<SimKey> keys;
  int given = 0;
  auto push = [&](uint16_t word) {
    keys.push_back(Key(word));
    ++given;
  };
  auto type = [&](const std::string& text) {
    for (char c : text) push(BiosWordForChar(static_cast<uint8_t>(c)));
  };
  while (given < total) {
    int roll = below(100);
    if (roll < 55) {
      push(Word(kMoves[below(10)]));
    } else if (roll < 65) {
      push(BiosWordForChar('F'));
      // Backspaces first: the field offers the last text.
      for (int i = 0; i < 12; ++i) push(Word("Backspace"));
      type(below(4) == 0 ? "no such words" : kFound[below(5)]);
      push(Word(below(8) == 0 ? "Esc" : "Enter"));
    } else if (roll < 72) {
      push(BiosWordForChar('R'));
    } else if (roll < 82) {
      push(BiosWordForChar(static_cast<uint8_t>('1' + below(9))));
    } else if (roll < 88) {
      // The printer when asked for printer or file; page length; no pause; a
      // few hundred bytes, then Esc cancels. A printer that is not ready
      // ends it before the page length.
      push(BiosWordForChar('P'));
      if (asksDestination) push(BiosWordForChar('P'));
      if (!printerReady) continue;
      push(Word("Enter"));
      push(BiosWordForChar('N'));
      keys.push_back(SimKey::WaitForOutput(static_cast<uint32_t>(100 + below(400))));
      push(Word("Esc"));
    } else {
      push(BiosWordForChar(static_cast<uint8_t>("xyzQ?;/"[below(7)])));
    }
  }
  keys.push_back(Key(Word("Esc")));
  return keys;
}

struct WalkCase {
  const char* name;
  const char* executable;  // a packed issue in the build folder
  uint8_t printerStatus;
};

class NoAllocation : public testing::TestWithParam<WalkCase> {};

TEST_P(NoAllocation, WhileTheKeyLoopRuns) {
  const WalkCase& c = GetParam();
  std::string path = std::string(ZINE80_BINARY_DIR) + "/" + c.executable;
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in) << "cannot read " << path << "; build it first";
  std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  size_t offset = 0;
  std::vector<uint8_t> document;
  BlockAttrs attrs;
  std::string error;
  ASSERT_TRUE(FindDocumentBlock(image, offset, error)) << path << ": " << error;
  ASSERT_TRUE(ReadBlockDocument(image, offset, document, attrs, error)) << path << ": " << error;
  LoadDocument(std::string_view(reinterpret_cast<const char*>(document.data()), document.size()),
               attrs.bar, attrs.normal, attrs.highlight);

  SimConfig config;
  config.keys = ReaderKeys(10000, document[0] == 'f', c.printerStatus == 0x90, 7);
  config.printerStatus = c.printerStatus;
  config.record = false;
  CountingSim sim(std::move(config));
  allocations = 0;
  SimResult result = sim.RunPart(RunProgram);
  counting = false;

  ASSERT_TRUE(result.exited) << "the keys did not end the program";
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(sim.KeysLeft(), 0u);
  // The walk reached the printer where it could.
  if (c.printerStatus == 0x90) {
    EXPECT_GT(sim.Printed().size(), 0u);
  } else {
    EXPECT_TRUE(sim.Printed().empty());
  }
  EXPECT_EQ(allocations, 0) << "allocations while the key loop ran; the first took " << firstSize
                            << " bytes";
}

INSTANTIATE_TEST_SUITE_P(Walks, NoAllocation,
                         testing::Values(WalkCase{"IssuePrinterReady", "zine80-sim", 0x90},
                                         WalkCase{"IssuePrinterNotReady", "zine80-sim", 0x10},
                                         WalkCase{"DemoPrinterReady", "zine80-demo", 0x90},
                                         WalkCase{"DemoPrinterNotReady", "zine80-demo", 0x10}),
                         [](const testing::TestParamInfo<WalkCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
