// The match of a Find stands out from the text around it in every colour
// scheme, and in the issue's own colours, on each adapter: every cell of the
// match, as the screen shows it, differs from the same character in the
// text's attribute.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pictures/screen_picture.h"
#include "support/cell_pixels.h"
#include "support/sim_fixture.h"

namespace {

constexpr int kMatchRow = 2;    // the document's first line
constexpr int kMatchFirst = 6;  // "welcome" in "some welcome text", columns 6..12
constexpr int kMatchLast = 12;

std::vector<uint8_t> Render(const uint8_t* cells, bool blinkEnabled, VideoAdapter adapter) {
  ScreenState state;
  state.cells = cells;
  state.blinkEnabled = blinkEnabled;
  state.blinkOn = true;  // the phase in which blinking text shows
  std::vector<uint8_t> pixels(static_cast<size_t>(PictureWidth(adapter)) * kPictureHeight);
  RenderScreen(state, adapter, pixels.data());
  return pixels;
}

TEST(MatchColours, TheMatchShowsInEverySchemeOnEveryAdapter) {
  if (!PictureGlyphsPresent()) GTEST_SKIP() << kPictureGlyphsMissing;
  const struct {
    VideoAdapter adapter;
    const char* name;
  } adapters[] = {
      {VideoAdapter::Vga, "VGA"},
      {VideoAdapter::Cga, "CGA"},
      {VideoAdapter::Mono, "mono"},
  };
  std::vector<std::string> words = {""};  // the issue's own colours
  for (int n = 0; n <= 18; ++n) words.push_back(std::to_string(n));
  for (const auto& a : adapters) {
    for (const std::string& word : words) {
      const std::string what =
          std::string(a.name) + ", scheme " + (word.empty() ? "of the issue" : word);
      LoadDocument("pT\rsome welcome text\r");
      SimConfig config;
      config.adapter = a.adapter;
      config.commandTail = word;
      std::vector<SimKey> keys = {Plain('F')};
      for (SimKey k : Typed("welcome")) keys.push_back(k);
      keys.push_back(Named("Enter"));
      SimRun run = RunViewer(keys, config);
      ASSERT_FALSE(run.result.exited) << what;
      ASSERT_EQ(RowTrimmed(run, kMatchRow), "some welcome text") << what;

      // The same screen with the match in the attribute of the text beside it.
      const uint8_t* cells = run->Cells();
      std::vector<uint8_t> plain(cells, cells + 4000);
      const uint8_t textAttr = cells[((kMatchRow - 1) * 80 + kMatchFirst - 2) * 2 + 1];
      for (int col = kMatchFirst; col <= kMatchLast; ++col) {
        plain[((kMatchRow - 1) * 80 + col - 1) * 2 + 1] = textAttr;
      }
      const bool blink = !run->BrightBackgrounds();
      const std::vector<uint8_t> shown = Render(cells, blink, a.adapter);
      const std::vector<uint8_t> unmarked = Render(plain.data(), blink, a.adapter);
      for (int col = kMatchFirst; col <= kMatchLast; ++col) {
        EXPECT_NE(CellPixels(shown, a.adapter, col - 1, kMatchRow - 1),
                  CellPixels(unmarked, a.adapter, col - 1, kMatchRow - 1))
            << what << ": column " << col << " of the match looks like the text";
      }
    }
  }
}

}  // namespace
