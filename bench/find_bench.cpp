// A Find that fails over a full-size body: the scan must stay one pass over
// the text, well under a millisecond, and allocate nothing.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <string>

#include "search/search.h"
#include "support/sim_fixture.h"
#include "viewer/document_block.h"
#include "viewer/viewer.h"

namespace {

std::atomic<long> allocations{0};

// About 63,000 bytes of body whose lines hold many partial matches of the
// pattern ("the lazy " then a miss), so failed attempts restart often.
std::string FullBody() {
  const std::string line = "the lazy dog sat on the mat, and the lazy dog slept. The LAZY Dog\r";
  std::string doc = "pA long issue\r";
  while (doc.size() + line.size() < kTextCapacity - 10) doc += line;
  return doc;
}

// The scan's worst case: every position starts an attempt that fails only at
// the pattern's last character.
std::string RepetitiveBody() {
  const std::string line = std::string(79, 'a') + "\r";
  std::string doc = "pA repetitive issue\r";
  while (doc.size() + line.size() < kTextCapacity - 10) doc += line;
  return doc;
}

}  // namespace

// Counting replacements of the global allocation functions. Kept out of line
// so that the compiler does not pair an inlined free() with a new expression.
__attribute__((noinline)) void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
__attribute__((noinline)) void operator delete(void* p) noexcept {
  std::free(p);
}
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

// One failing Find over `doc`; with `limitUs` > 0 a scan that takes that long
// or longer is reported as an error.
void RunFailingFind(benchmark::State& state, const std::string& doc, const char* pattern,
                    double limitUs) {
  LoadDocument(doc);
  SimRun run = StartViewer();  // the viewer's state, as after start-up
  SearchPattern = Str(pattern);
  bool found = false;
  long before = allocations.load();
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    found = ScanForMatch(static_cast<uint16_t>(viewer.bodyStart - 1));
    benchmark::DoNotOptimize(found);
  }
  auto elapsed = std::chrono::steady_clock::now() - start;
  long allocated = allocations.load() - before;
  double perScanUs = std::chrono::duration<double, std::micro>(elapsed).count() /
                     static_cast<double>(state.iterations());
  state.counters["body_bytes"] = viewer.textEnd - viewer.bodyStart + 1;
  state.counters["allocations"] = static_cast<double>(allocated);
  state.counters["us_per_scan"] = perScanUs;
  if (found) state.SkipWithError("the pattern was found; the benchmark needs a failing Find");
  if (allocated != 0) state.SkipWithError("the scan allocated memory");
  if (limitUs > 0 && perScanUs >= limitUs) state.SkipWithError("a failing Find took too long");
}

// Ordinary text with many partial matches: must stay under 1 ms.
static void BM_FindThatFails(benchmark::State& state) {
  RunFailingFind(state, FullBody(), "the lazy cat", 1000.0);
}
BENCHMARK(BM_FindThatFails);

// Restarting after each failed attempt costs up to the pattern's length per
// byte here; measured, not held to the limit.
static void BM_FindThatFailsWorstCase(benchmark::State& state) {
  RunFailingFind(state, RepetitiveBody(), "aaaaaaaaaaaaaaaaaaaaaaaaaaab", 0);
}
BENCHMARK(BM_FindThatFailsWorstCase);

BENCHMARK_MAIN();
