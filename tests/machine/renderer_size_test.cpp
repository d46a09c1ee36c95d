// What the renderer must send whatever the terminal did before it: the
// first frame and the first frame after a resize take nothing for granted
// about the scroll region, and the size it is told decides between the page
// and the notice. Only the renderer's public calls and the bytes it sends.
#include <gtest/gtest.h>

#include <string>

#include "machine/terminal/terminal_colours.h"
#include "machine/terminal/terminal_renderer.h"
#include "support/viewer_layout.h"

namespace {

constexpr const char* kWholeRegion[] = {"\x1b[r", "\x1b[1;25r"};
constexpr const char* kTextRowsRegion = "\x1b[2;24r";  // rows 2..24

bool SetsWholeRegion(const std::string& bytes) {
  for (const char* region : kWholeRegion) {
    if (bytes.find(region) != std::string::npos) return true;
  }
  return false;
}

// A renderer over a cell memory whose rows carry their numbers, with
// everything it sends in `sent`.
class RendererSize : public ::testing::Test {
 protected:
  RendererSize()
      : renderer(ColourDepth::Ansi16, /*backColourErase=*/true,
                 [this](const char* bytes, size_t count) { sent.append(bytes, count); }) {
    renderer.SetLayout(ViewerLayout());
    for (int row = 0; row < kScreenRows; ++row) Number(row, row);
    image.cells = cells;
  }

  // Row `row` reads "Row n".
  void Number(int row, int n) {
    const std::string text = "Row " + std::to_string(n);
    for (int col = 0; col < kScreenCols; ++col) {
      size_t at = static_cast<size_t>(row * kScreenCols + col) * 2;
      cells[at] = col < static_cast<int>(text.size()) ? static_cast<uint8_t>(text[col]) : ' ';
      cells[at + 1] = 0x07;
    }
  }

  std::string Present() {
    sent.clear();
    renderer.Present(image);
    return sent;
  }

  // The text rows (2..24) move up by one, as the viewer's Down does.
  std::string ScrollTextUp() {
    ++scrolled;
    for (int row = 1; row <= 23; ++row) Number(row, row + scrolled);
    renderer.ScrollRows(1, 23, true);
    renderer.MarkChanged();
    return Present();
  }

  uint8_t cells[kScreenCols * kScreenRows * 2];
  ScreenState image;
  std::string sent;
  TerminalRenderer renderer;
  int scrolled = 0;
};

TEST_F(RendererSize, TheFirstFrameSetsTheWholeScrollRegion) {
  // An earlier program may have left a region behind.
  std::string first = Present();
  EXPECT_TRUE(SetsWholeRegion(first)) << first;
  EXPECT_NE(first.find("Row 24"), std::string::npos) << first;
}

TEST_F(RendererSize, AResizeSendsTheScrollRegionAgainBeforeTheNextScroll) {
  Present();
  std::string scroll = ScrollTextUp();
  ASSERT_NE(scroll.find(kTextRowsRegion), std::string::npos) << scroll;
  // The terminal may reset its region when its size changes: whatever
  // follows the resize must set it again before a scroll relies on it.
  renderer.Resize(80, 25);
  std::string after = Present();
  after += ScrollTextUp();
  EXPECT_NE(after.find(kTextRowsRegion), std::string::npos) << after;
  EXPECT_NE(after.find("Row 25"), std::string::npos) << after;
}

TEST_F(RendererSize, TheSizeDecidesBetweenThePageAndTheNotice) {
  struct Case {
    int cols, rows;
    bool tooSmall;
    bool noticeText;  // room for the notice's words
  };
  const Case cases[] = {
      {80, 25, false, false}, {200, 60, false, false}, {79, 25, true, true}, {80, 24, false, false},
      {80, 23, true, true},   {0, 0, false, false},  // the size is not known: drawn as 80 x 25
      {0, 25, true, false},   {80, 0, true, false},  // one side known to be nothing
  };
  for (const Case& c : cases) {
    renderer.Resize(c.cols, c.rows);
    std::string frame = Present();
    const std::string where = std::to_string(c.cols) + " x " + std::to_string(c.rows);
    EXPECT_EQ(renderer.TooSmall(), c.tooSmall) << where;
    EXPECT_EQ(frame.find("zine80 needs a terminal") != std::string::npos, c.noticeText)
        << where << ": " << frame;
    EXPECT_EQ(frame.find("Row 24") != std::string::npos, !c.tooSmall) << where << ": " << frame;
  }
}

}  // namespace
