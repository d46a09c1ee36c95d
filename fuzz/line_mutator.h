// A mutator for inputs that are documents: it changes the bytes inside a
// line, or copies, repeats or drops whole lines, and never makes or breaks
// a line end (CR or LF) inside a line. libFuzzer's own mutations, run on
// the whole of a 60,000-byte document, would mostly cut it into other
// lines or none; run on one line at a time they keep its shape, so that
// documents at the block's limits stay at them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

// libFuzzer's mutation of one piece of input. Weak: the replay builds of
// the targets have no libFuzzer, and never mutate.
extern "C" __attribute__((weak)) size_t LLVMFuzzerMutate(uint8_t* data, size_t size,
                                                         size_t maxSize);

namespace line_mutator {

inline bool IsLineEnd(uint8_t b) {
  return b == '\r' || b == '\n';
}

struct Line {
  size_t start;
  size_t size;  // with its line end, when it has one
};

inline std::vector<Line> SplitLines(const uint8_t* data, size_t size) {
  std::vector<Line> lines;
  size_t start = 0;
  for (size_t i = 0; i < size; ++i) {
    if (IsLineEnd(data[i])) {
      lines.push_back({start, i + 1 - start});
      start = i + 1;
    }
  }
  if (start < size) lines.push_back({start, size - start});
  return lines;
}

// Mutates data[0 .. size) in place into at most maxSize bytes; returns the
// new size.
inline size_t MutateLines(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
  std::minstd_rand random(seed);
  const std::vector<Line> lines = SplitLines(data, size);
  if (lines.size() < 2) return LLVMFuzzerMutate(data, size, maxSize);
  auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
  std::vector<uint8_t> out(data, data + size);
  const Line line = lines[pick(lines.size())];
  switch (pick(8)) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4: {
      // The bytes of one line, without its line end.
      const bool ended = IsLineEnd(data[line.start + line.size - 1]);
      const size_t text = line.size - (ended ? 1 : 0);
      const size_t room = maxSize - (size - text);
      std::vector<uint8_t> piece(std::min(room, text * 2 + 64));
      if (piece.empty()) return LLVMFuzzerMutate(data, size, maxSize);
      std::memcpy(piece.data(), data + line.start, std::min(text, piece.size()));
      size_t made = LLVMFuzzerMutate(piece.data(), std::min(text, piece.size()), piece.size());
      piece.resize(made);
      std::erase_if(piece, IsLineEnd);
      out.erase(out.begin() + static_cast<std::ptrdiff_t>(line.start),
                out.begin() + static_cast<std::ptrdiff_t>(line.start + text));
      out.insert(out.begin() + static_cast<std::ptrdiff_t>(line.start), piece.begin(), piece.end());
      break;
    }
    case 5:
    case 6: {
      // A run of lines copied before another line, or one line repeated.
      const size_t first = pick(lines.size());
      const size_t count = 1 + pick(std::min<size_t>(lines.size() - first, 64));
      std::vector<uint8_t> run(data + lines[first].start, data + lines[first + count - 1].start +
                                                              lines[first + count - 1].size);
      // A last line without its end gets the input's own kind of line end.
      if (!IsLineEnd(run.back())) run.push_back(data[lines[0].start + lines[0].size - 1]);
      const size_t times = count == 1 ? 1 + pick(256) : 1;
      const size_t at = lines[pick(lines.size())].start;
      std::vector<uint8_t> copies;
      for (size_t k = 0; k < times && size + copies.size() + run.size() <= maxSize; ++k) {
        copies.insert(copies.end(), run.begin(), run.end());
      }
      out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), copies.begin(), copies.end());
      break;
    }
    default: {
      // A run of whole lines dropped.
      const size_t first = pick(lines.size());
      const size_t count = 1 + pick(std::min<size_t>(lines.size() - first, 64));
      out.erase(out.begin() + static_cast<std::ptrdiff_t>(lines[first].start),
                out.begin() + static_cast<std::ptrdiff_t>(lines[first + count - 1].start +
                                                          lines[first + count - 1].size));
      break;
    }
  }
  if (out.size() > maxSize) out.resize(maxSize);
  std::memcpy(data, out.data(), out.size());
  return out.size();
}

}  // namespace line_mutator
