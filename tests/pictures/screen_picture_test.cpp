// The renderer's pixels: glyphs and the ninth column, colours, bit 7, the
// monochrome looks, the cursor, the picture sizes; and one golden picture
// per adapter, compared by decoded pixels.
#include "pictures/screen_picture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "pictures/png_writer.h"
#include "png_reader.h"
#include "support/cell_pixels.h"
#include "support/scratch_folder.h"

namespace {

// A screen of one attribute and blanks, with cells set one by one.
struct Screen {
  uint8_t cells[4000];
  ScreenState state;
  explicit Screen(uint8_t attr = 0x07) {
    for (int i = 0; i < 2000; ++i) {
      cells[2 * i] = ' ';
      cells[2 * i + 1] = attr;
    }
    state.cells = cells;
  }
  void Set(int col, int row, uint8_t ch, uint8_t attr) {
    cells[2 * (row * 80 + col)] = ch;
    cells[2 * (row * 80 + col) + 1] = attr;
  }
  std::vector<uint8_t> Render(VideoAdapter adapter) const {
    std::vector<uint8_t> pixels(static_cast<size_t>(PictureWidth(adapter)) * kPictureHeight, 0xEE);
    RenderScreen(state, adapter, pixels.data());
    return pixels;
  }
};

// What a cell should hold: the glyph's dots in fg, else bg; the ninth
// column (when there is one) a copy of the eighth or bg.
std::vector<uint8_t> Expected(uint8_t ch, uint8_t fg, uint8_t bg, int cellWidth,
                              bool ninthRepeats) {
  std::vector<uint8_t> out;
  for (int y = 0; y < 16; ++y) {
    const uint8_t bits = PictureGlyph(ch)[y];
    for (int x = 0; x < 8; ++x) out.push_back(bits & (0x80 >> x) ? fg : bg);
    if (cellWidth == 9) out.push_back(ninthRepeats && (bits & 1) ? fg : bg);
  }
  return out;
}

class Pictures : public testing::Test {
 protected:
  void SetUp() override {
    if (!PictureGlyphsPresent()) GTEST_SKIP() << kPictureGlyphsMissing;
  }
};

TEST_F(Pictures, SizeOfEachAdapter) {
  const struct {
    VideoAdapter adapter;
    int width, cellWidth;
  } cases[] = {
      {VideoAdapter::Vga, 720, 9}, {VideoAdapter::Cga, 640, 8}, {VideoAdapter::Mono, 720, 9}};
  for (const auto& c : cases) {
    EXPECT_EQ(PictureWidth(c.adapter), c.width);
    EXPECT_EQ(PictureCellWidth(c.adapter), c.cellWidth);
    // Every pixel written, none past the end.
    Screen screen;
    std::vector<uint8_t> pixels(static_cast<size_t>(c.width) * kPictureHeight + 64, 0xEE);
    RenderScreen(screen.state, c.adapter, pixels.data());
    size_t unwritten = 0;
    for (size_t i = 0; i < static_cast<size_t>(c.width) * kPictureHeight; ++i)
      unwritten += pixels[i] == 0xEE;
    EXPECT_EQ(unwritten, 0u) << c.width;
    for (size_t i = static_cast<size_t>(c.width) * kPictureHeight; i < pixels.size(); ++i)
      ASSERT_EQ(pixels[i], 0xEE) << "written past the picture at " << i;
  }
}

TEST_F(Pictures, GlyphsAndTheNinthColumn) {
  const struct {
    uint8_t ch;
    bool ninthRepeats;
  } cases[] = {
      {'A', false}, {'g', false}, {0x01, false}, {0x1F, false}, {0x7F, false}, {0xB3, false},
      {0xC0, true}, {0xC4, true}, {0xDB, true},  {0xDF, true},  {0xE0, false}, {0xBF, false},
  };
  for (const auto& c : cases) {
    Screen screen;
    screen.Set(5, 3, c.ch, 0x1E);
    for (VideoAdapter adapter : {VideoAdapter::Vga, VideoAdapter::Cga}) {
      const int w = PictureCellWidth(adapter);
      EXPECT_EQ(CellPixels(screen.Render(adapter), adapter, 5, 3),
                Expected(c.ch, 0x0E, 0x01, w, c.ninthRepeats))
          << "byte " << int(c.ch) << " width " << w;
    }
  }
  // The font table is that of a real font: the line-drawing glyphs reach
  // the eighth column (so that repeating it matters), letters do not.
  int horizontalRight = 0, letterRight = 0;
  for (int y = 0; y < 16; ++y) {
    horizontalRight += PictureGlyph(0xC4)[y] & 1;
    letterRight += PictureGlyph('A')[y] & 1;
  }
  EXPECT_GT(horizontalRight, 0);
  EXPECT_EQ(letterRight, 0);
}

TEST_F(Pictures, ColoursAndBit7) {
  const struct {
    const char* what;
    uint8_t attr;
    bool blinkEnabled, blinkOn;
    uint8_t fg, bg;
    bool glyphShown;
  } cases[] = {
      {"bar", 0x4F, true, true, 15, 4, true},
      {"text", 0x0F, true, true, 15, 0, true},
      {"highlight", 0x0E, true, true, 14, 0, true},
      {"brown", 0x06, true, true, 6, 0, true},
      {"bright background", 0xCE, false, true, 14, 12, true},
      {"bright background, off phase", 0xCE, false, false, 14, 12, true},
      {"blink, visible phase", 0xCE, true, true, 14, 4, true},
      {"blink, off phase", 0xCE, true, false, 14, 4, false},
      {"no bit 7, off phase", 0x4E, true, false, 14, 4, true},
  };
  for (const auto& c : cases) {
    Screen screen;
    screen.state.blinkEnabled = c.blinkEnabled;
    screen.state.blinkOn = c.blinkOn;
    screen.Set(79, 24, 'W', c.attr);
    for (VideoAdapter adapter : {VideoAdapter::Vga, VideoAdapter::Cga}) {
      const int w = PictureCellWidth(adapter);
      EXPECT_EQ(
          CellPixels(screen.Render(adapter), adapter, 79, 24),
          c.glyphShown ? Expected('W', c.fg, c.bg, w, false) : std::vector<uint8_t>(16 * w, c.bg))
          << c.what;
    }
  }
  // The palette is the VGA's, brown with its green halved.
  EXPECT_EQ(kVgaPalette[6][0], 0xAA);
  EXPECT_EQ(kVgaPalette[6][1], 0x55);
  EXPECT_EQ(kVgaPalette[6][2], 0x00);
  EXPECT_EQ(kVgaPalette[9][2], 0xFF);
}

TEST_F(Pictures, MonochromeLooks) {
  const uint8_t grey = 7, white = 15, black = 0;
  const struct {
    uint8_t attr;
    bool blinkEnabled, blinkOn;
    uint8_t fg, bg;
    bool glyphShown, underline;
  } cases[] = {
      {0x07, true, true, grey, black, true, false},   // normal
      {0x0F, true, true, white, black, true, false},  // intense
      {0x01, true, true, grey, black, true, true},    // underline
      {0x09, true, true, white, black, true, true},   // intense underline
      {0x70, true, true, black, grey, true, false},   // reverse
      {0x78, true, true, black, grey, true, false},   // reverse with bit 3
      {0x00, true, true, grey, black, false, false},  // nondisplay
      {0x88, true, true, grey, black, false, false},
      {0x1F, true, true, white, black, true, false},  // another pair: normal, intense
      {0x4E, true, true, white, black, true, false},
      {0x87, true, true, grey, black, true, false},     // blinking, visible phase
      {0x81, true, false, grey, black, false, false},   // blinking underline, off phase
      {0x01, true, false, grey, black, true, true},     // no bit 7: no off phase
      {0x71, false, false, grey, black, true, false},   // another pair, no bit 7
      {0xF0, true, false, black, grey, false, false},   // blinking reverse, off phase
      {0xF0, false, false, black, white, true, false},  // bit 7 as bright background
  };
  for (const auto& c : cases) {
    Screen screen;
    screen.state.blinkEnabled = c.blinkEnabled;
    screen.state.blinkOn = c.blinkOn;
    screen.Set(0, 0, 'g', c.attr);
    std::vector<uint8_t> want =
        c.glyphShown ? Expected('g', c.fg, c.bg, 9, false) : std::vector<uint8_t>(16 * 9, c.bg);
    if (c.underline)
      for (int x = 0; x < 9; ++x) want[13 * 9 + x] = c.fg;
    EXPECT_EQ(CellPixels(screen.Render(VideoAdapter::Mono), VideoAdapter::Mono, 0, 0), want)
        << "attribute " << int(c.attr);
  }
}

TEST_F(Pictures, CursorRows) {
  const struct {
    uint8_t start, end;
    int first, last;  // -1: no cursor
  } cases[] = {
      {6, 7, 13, 14},                   // the colour adapters' underline cursor
      {12, 13, 14, 15},                 // the monochrome adapter's
      {0, 8, 2, 10},                    // a shape of the 14-line cell: moved down two
      {14, 0, -1, -1},                  // start below end: hidden
      {0x26, 7, -1, -1},                // bit 5: off
      {0, 7, 0, 15},                    // a full block
      {4, 7, 8, 15},                    // the lower half
      {2, 7, 2, 15},                    // from the top third down: kept
      {5, 7, 12, 14},                   // two lines at the bottom: moved down
      {7, 7, 14, 14},    {0, 3, 0, 3},  // within the top half: kept
      {13, 14, 13, 14},                 // already a 16-line shape
      {0, 31, 0, 15},
  };
  for (const auto& c : cases) {
    int first = -1, last = -1;
    const bool shown = PictureCursorRows(c.start, c.end, first, last);
    EXPECT_EQ(shown, c.first >= 0) << int(c.start) << ".." << int(c.end);
    if (shown) {
      EXPECT_EQ(first * 100 + last, c.first * 100 + c.last) << int(c.start) << ".." << int(c.end);
    }
    // Drawn over a cell: those rows in the cell's foreground, full width,
    // the glyph elsewhere; only where the cursor stands.
    for (VideoAdapter adapter : {VideoAdapter::Vga, VideoAdapter::Cga, VideoAdapter::Mono}) {
      Screen screen;
      screen.Set(40, 12, 'x', 0x0F);
      screen.state.cursorCol = 40;
      screen.state.cursorRow = 12;
      screen.state.cursorStart = c.start;
      screen.state.cursorEnd = c.end;
      screen.state.cursorVisible = true;
      const std::vector<uint8_t> pixels = screen.Render(adapter);
      const int w = PictureCellWidth(adapter);
      std::vector<uint8_t> want = Expected('x', 15, 0, w, false);
      for (int y = c.first; c.first >= 0 && y <= c.last; ++y)
        for (int x = 0; x < w; ++x) want[y * w + x] = 15;
      EXPECT_EQ(CellPixels(pixels, adapter, 40, 12), want) << int(c.start) << ".." << int(c.end);
      EXPECT_EQ(CellPixels(pixels, adapter, 41, 12), Expected(' ', 7, 0, w, false));
      // Not drawn when the front end hides it.
      screen.state.cursorVisible = false;
      EXPECT_EQ(CellPixels(screen.Render(adapter), adapter, 40, 12),
                Expected('x', 15, 0, w, false));
    }
  }
}

// The golden screen: every byte on rows 2..9 in colours that change with
// the column, a bar, bit 7 cells, text in each monochrome look, a box, and
// the cursor at the start of the last row.
Screen GoldenScreen() {
  Screen screen;
  const char title[] = " GOLDEN  \xB3 every byte, colours, bit 7, looks ";
  for (int col = 0; col < 80; ++col) screen.Set(col, 0, ' ', 0x4F);
  for (int i = 0; title[i]; ++i) screen.Set(i, 0, static_cast<uint8_t>(title[i]), 0x4F);
  for (int b = 0; b < 256; ++b)
    screen.Set(8 + (b % 32) * 2, 2 + b / 32, static_cast<uint8_t>(b),
               static_cast<uint8_t>(0x07 + (b % 8) * 0x10 + (b / 32)));
  const uint8_t looks[] = {0x07, 0x0F, 0x01, 0x09, 0x70, 0x78, 0x00, 0x87, 0xF0, 0x1E, 0xCE, 0x4F};
  for (int k = 0; k < 12; ++k)
    for (int i = 0; i < 5; ++i)
      screen.Set(2 + k * 6 + i, 12, static_cast<uint8_t>("Look!"[i]), looks[k]);
  const uint8_t box[5][7] = {{0xC9, 0xCD, 0xCD, 0xCB, 0xCD, 0xCD, 0xBB},
                             {0xBA, 0xB0, 0xB1, 0xBA, 0xB2, 0xDB, 0xBA},
                             {0xCC, 0xCD, 0xCD, 0xCE, 0xCD, 0xCD, 0xB9},
                             {0xBA, 0xDC, 0xDF, 0xBA, 0xDD, 0xDE, 0xBA},
                             {0xC8, 0xCD, 0xCD, 0xCA, 0xCD, 0xCD, 0xBC}};
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) screen.Set(10 + x, 15 + y, box[y][x], 0x1B);
  for (int x = 0; x < 30; ++x) screen.Set(30 + x, 17, 0xC4, 0x0A);
  screen.state.cursorCol = 0;
  screen.state.cursorRow = 24;
  screen.state.cursorStart = 6;
  screen.state.cursorEnd = 7;
  screen.state.cursorVisible = true;
  return screen;
}

TEST_F(Pictures, GoldenPicturePerAdapter) {
  const struct {
    VideoAdapter adapter;
    const char* name;
    uint8_t cursorStart, cursorEnd;
  } cases[] = {{VideoAdapter::Vga, "vga", 6, 7},
               {VideoAdapter::Cga, "cga", 6, 7},
               {VideoAdapter::Mono, "mono", 12, 13}};
  // ZINE80_WRITE_GOLDEN=DIR writes the pictures as they are now, to be
  // looked at before they replace the golden ones.
  const char* writeTo = std::getenv("ZINE80_WRITE_GOLDEN");
  for (const auto& c : cases) {
    Screen screen = GoldenScreen();
    screen.state.cursorStart = c.cursorStart;
    screen.state.cursorEnd = c.cursorEnd;
    const int width = PictureWidth(c.adapter);
    const std::vector<uint8_t> pixels = screen.Render(c.adapter);
    const std::vector<uint8_t> png = EncodePng(pixels.data(), width, kPictureHeight, kVgaPalette);
    const std::string name = std::string(c.name) + ".png";
    if (writeTo != nullptr)
      WriteWholeFile(std::filesystem::path(writeTo) / name, std::string(png.begin(), png.end()));
    const DecodedPng golden = DecodePng(
        ReadWholeFile(std::filesystem::path(ZINE80_SOURCE_DIR) / "tests/pictures/golden" / name));
    ASSERT_EQ(golden.error, "") << name;
    ASSERT_EQ(golden.width, width);
    ASSERT_EQ(golden.height, kPictureHeight);
    int differing = 0, firstX = -1, firstY = -1;
    for (int i = 0; i < width * kPictureHeight; ++i) {
      const uint8_t* want = &golden.rgb[3 * static_cast<size_t>(i)];
      const uint8_t* got = kVgaPalette[pixels[i]];
      if (want[0] != got[0] || want[1] != got[1] || want[2] != got[2]) {
        if (differing++ == 0) {
          firstX = i % width;
          firstY = i / width;
        }
      }
    }
    EXPECT_EQ(differing, 0) << name << ": first at x " << firstX << ", y " << firstY << " (cell "
                            << firstX / PictureCellWidth(c.adapter) << ", " << firstY / 16 << ")";
    // The encoder's own output reads back as the same picture.
    const DecodedPng mine = DecodePng(std::string(png.begin(), png.end()));
    ASSERT_EQ(mine.error, "");
    EXPECT_EQ(mine.rgb, golden.rgb) << name;
  }
}

}  // namespace
