// What a fuzz run made of its documents: how many reached the viewer or the
// builder's packing, how many of those were over 60,000 bytes, and the
// largest. With ZINE80_FUZZ_STATS set in the environment (fuzz/run_fuzzers.sh
// sets it) the figures go to standard error at the end of the run, in
// libFuzzer's "stat::" form beside its own.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>

namespace document_stats {

struct Figures {
  size_t documents = 0;
  size_t over60000 = 0;
  size_t largestBytes = 0;
  size_t mostLines = 0;
};

inline Figures figures;

inline void Print() {
  std::fprintf(stderr,
               "stat::documents_run: %zu\nstat::documents_over_60000_bytes: %zu\n"
               "stat::largest_document_bytes: %zu\nstat::most_document_lines: %zu\n",
               figures.documents, figures.over60000, figures.largestBytes, figures.mostLines);
}

// A document of `bytes` bytes and `lines` line ends that got through.
inline void Note(size_t bytes, size_t lines) {
  static const bool wanted = [] {
    const bool set = std::getenv("ZINE80_FUZZ_STATS") != nullptr;
    if (set) std::atexit(Print);
    return set;
  }();
  if (!wanted) return;
  ++figures.documents;
  if (bytes > 60000) ++figures.over60000;
  if (bytes > figures.largestBytes) figures.largestBytes = bytes;
  if (lines > figures.mostLines) figures.mostLines = lines;
}

}  // namespace document_stats
