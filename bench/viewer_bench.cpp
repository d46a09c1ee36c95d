// The viewer's other busy paths: the line index over a full-size body, a
// page painted into the cell memory, and the terminal's key decoder over a
// long stream of mixed keys.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "machine/terminal/key_decoder.h"
#include "support/sim_fixture.h"
#include "viewer/document_block.h"
#include "viewer/painter.h"
#include "viewer/viewer.h"

namespace {

// About 63,000 bytes in lines of every length up to 80, with style codes,
// tabs and a link now and then, as an issue has them.
std::string IssueLikeBody() {
  const std::string lines[] = {
      "  \x06"
      "Emphasis\x05 in a line of ordinary prose, about as wide as the screen.",
      "",
      "\tA tab, then a short line.",
      "  See article 3\x0F"
      "120 for more; the box below shows the keys.",
      "  \xDA\xC4\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF",
      "  \xB3 PgDn \xB3 the next page of text         \xB3",
  };
  std::string doc = "pA long issue\r";
  for (size_t i = 0; doc.size() < kTextCapacity - 100; ++i) doc += lines[i % 6] + "\r";
  return doc;
}

// Keys as a terminal sends them: typed text, arrows in both forms, PgDn,
// function keys with modifiers, UTF-8 letters, Esc pairs, Ctrl keys.
std::string MixedKeyStream() {
  const std::string pieces[] = {"hello",
                                "\x1b[B",
                                "\x1bOA",
                                "\x1b[6~",
                                "\x1b[1;5C",
                                "\x1bOP",
                                "\x1b[15;2~",
                                "\xC3\xA9",
                                "\x1b"
                                "x",
                                "\x06",
                                "\r",
                                "\x7f"};
  std::string stream;
  for (size_t i = 0; stream.size() < 100000; ++i) stream += pieces[i % 12];
  return stream;
}

}  // namespace

static void BM_BuildLineIndex(benchmark::State& state) {
  LoadDocument(IssueLikeBody());
  SimRun run = StartViewer();
  for (auto _ : state) {
    BuildLineIndex();
    benchmark::DoNotOptimize(viewer.lineCount);
  }
  state.counters["body_bytes"] = viewer.textEnd - viewer.bodyStart + 1;
  state.counters["lines"] = viewer.lineCount;
}
BENCHMARK(BM_BuildLineIndex);

// A page in the middle of the body, 23 rows through WriteAt into the
// simulated PC's cell memory.
static void BM_PaintPage(benchmark::State& state) {
  LoadDocument(IssueLikeBody());
  SimRun run = StartViewer();
  const uint16_t first = static_cast<uint16_t>(viewer.lineCount / 2);
  run->RunPart([&] {
    for (auto _ : state) {
      viewer.lastLine = static_cast<uint16_t>(first - 1);
      viewer.nextPos = viewer.lineStarts[first];
      PaintPage();
    }
  });
}
BENCHMARK(BM_PaintPage);

// Bytes per second through the decoder; the time is per 100,000 bytes.
static void BM_KeyDecoder(benchmark::State& state) {
  const std::string stream = MixedKeyStream();
  std::vector<uint16_t> keys;
  keys.reserve(stream.size());
  for (auto _ : state) {
    KeyDecoder decoder;
    keys.clear();
    decoder.Feed(reinterpret_cast<const uint8_t*>(stream.data()), stream.size(), keys);
    decoder.TimePassed(keys);
    benchmark::DoNotOptimize(keys.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
  state.counters["bytes"] = static_cast<double>(stream.size());
  state.counters["keys"] = static_cast<double>(keys.size());
}
BENCHMARK(BM_KeyDecoder);
