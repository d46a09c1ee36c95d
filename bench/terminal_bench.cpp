// The terminal's start: looking TERM's description up, as the reader does
// before its first frame, for xterm-256color with no ~/.terminfo and no
// TERMINFO or TERMINFO_DIRS, the system's folders as they are.
#include <benchmark/benchmark.h>

#include "machine/terminal/terminfo.h"

namespace {

void BM_LookUpTerminfo(benchmark::State& state) {
  bool known = false;
  for (auto _ : state) {
    TerminalFacts facts = LookUpTerminfo("xterm-256color", nullptr, "/nonexistent", nullptr);
    known = facts.known;
    benchmark::DoNotOptimize(facts);
  }
  if (!known) state.SkipWithError("this system has no description of xterm-256color");
}
BENCHMARK(BM_LookUpTerminfo);

}  // namespace
