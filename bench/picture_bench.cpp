// A screen as a picture: the first page of the shipped issue rendered and
// encoded as a PNG, as zine80-sim --png and the previews do it (it should
// take well under 5 ms).
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "machine/sim/sim_picture.h"
#include "pack/source_format.h"
#include "pictures/png_writer.h"
#include "support/sim_fixture.h"

namespace {

void BM_RenderAndEncodeScreen(benchmark::State& state) {
  std::ifstream in(std::string(ZINE80_SOURCE_DIR) + "/content/issue1.txt", std::ios::binary);
  const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const ParsedSource parsed = ParseSource(source);
  LoadDocument(std::string(parsed.document.begin(), parsed.document.end()));
  const VideoAdapter adapters[] = {VideoAdapter::Vga, VideoAdapter::Cga, VideoAdapter::Mono};
  SimConfig config;
  config.adapter = adapters[state.range(0)];
  SimRun run = StartViewer(config);
  const ScreenState screen = run.sim->Screen();
  const VideoAdapter adapter = config.adapter;
  std::vector<uint8_t> pixels(static_cast<size_t>(PictureWidth(adapter)) * kPictureHeight);
  size_t bytes = 0;
  for (auto _ : state) {
    RenderScreen(screen, adapter, pixels.data());
    std::vector<uint8_t> png =
        EncodePng(pixels.data(), PictureWidth(adapter), kPictureHeight, kVgaPalette);
    bytes = png.size();
    benchmark::DoNotOptimize(png.data());
  }
  state.counters["png_bytes"] = static_cast<double>(bytes);
  state.SetLabel(adapter == VideoAdapter::Vga   ? "vga"
                 : adapter == VideoAdapter::Cga ? "cga"
                                                : "mono");
}
BENCHMARK(BM_RenderAndEncodeScreen)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
