#include "pictures/screen_picture.h"

#include "pictures/glyph_table.h"

const uint8_t kVgaPalette[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

namespace {

// The monochrome adapter's underline, on the line that the VGA's mode 7
// programs as the underline location (that of the underscore).
constexpr int kUnderlineRow = 13;
constexpr uint8_t kBlack = 0, kGrey = 7, kWhite = 15;

// How one attribute byte draws.
struct Look {
  uint8_t fg = kGrey;
  uint8_t bg = kBlack;
  bool glyphShown = true;  // false: only the background (blink's off phase, nondisplay)
  bool underline = false;
};

Look ColourLook(uint8_t attr, const ScreenState& s) {
  Look look;
  look.fg = attr & 0x0F;
  look.bg = (attr >> 4) & 0x07;
  if (!s.blinkEnabled) {
    look.bg |= (attr >> 4) & 0x08;
  } else if ((attr & 0x80) && !s.blinkOn) {
    look.glyphShown = false;
  }
  return look;
}

// The monochrome adapter's four combinations of background and foreground
// bits (nondisplay, underline, normal, reverse); any other pair shows as
// normal. Bit 3 makes the foreground intense (not that of reverse video);
// with blinking off, bit 7 brightens reverse video's background.
Look MonoLook(uint8_t attr, const ScreenState& s) {
  Look look;
  const uint8_t fore = attr & 0x07, back = (attr >> 4) & 0x07;
  const bool intense = attr & 0x08, bit7 = attr & 0x80;
  if (back == 0 && fore == 0) {
    look.glyphShown = false;
  } else if (back == 7 && fore == 0) {
    look.fg = kBlack;
    look.bg = !s.blinkEnabled && bit7 ? kWhite : kGrey;
  } else {
    look.fg = intense ? kWhite : kGrey;
    look.underline = back == 0 && fore == 1;
  }
  if (s.blinkEnabled && bit7 && !s.blinkOn) {
    look.glyphShown = false;
    look.underline = false;
  }
  return look;
}

// One cell at its top-left pixel; cellWidth 8 or 9.
void DrawCell(uint8_t ch, const Look& look, int cellWidth, int pictureWidth, uint8_t* origin) {
  const uint8_t* glyph = kGlyphTable[ch];
  // VGA text mode repeats the eighth dot column in the ninth for the
  // line-drawing range, so that horizontal lines join up.
  const bool ninthRepeats = ch >= 0xC0 && ch <= 0xDF;
  for (int y = 0; y < kPictureCellHeight; ++y) {
    uint8_t* row = origin + y * pictureWidth;
    int bits = 0;
    if (look.underline && y == kUnderlineRow) {
      bits = 0x1FF;
    } else if (look.glyphShown) {
      bits = glyph[y] << 1;
      if (ninthRepeats) bits |= glyph[y] & 1;
    }
    for (int x = 0; x < cellWidth; ++x) row[x] = (bits >> (8 - x)) & 1 ? look.fg : look.bg;
  }
}

}  // namespace

int PictureWidth(VideoAdapter adapter) {
  return kScreenCols * PictureCellWidth(adapter);
}

int PictureCellWidth(VideoAdapter adapter) {
  return adapter == VideoAdapter::Cga ? 8 : 9;
}

const uint8_t* PictureGlyph(uint8_t ch) {
  return kGlyphTable[ch];
}

bool PictureGlyphsPresent() {
  return kGlyphTablePresent;
}

bool PictureCursorRows(uint8_t start, uint8_t end, int& first, int& last) {
  if (start & 0x20) return false;
  start &= 0x1F;
  end &= 0x1F;
  if (start > end) return false;
  if (end < 8) {
    if (end <= 3) {
      first = start;
      last = end;
    } else if (start + 2 < end) {
      first = start > 2 ? 8 : start;
      last = 15;
    } else {
      first = 14 - (end - start);
      last = 14;
    }
  } else if (end < 14) {
    first = start + 2;
    last = end + 2;
  } else {
    first = start;
    last = end > 15 ? 15 : end;
  }
  return first <= last;
}

void RenderScreen(const ScreenState& screen, VideoAdapter adapter, uint8_t* pixels) {
  const int cellWidth = PictureCellWidth(adapter);
  const int width = PictureWidth(adapter);
  auto lookOf = [&](uint8_t attr) {
    return adapter == VideoAdapter::Mono ? MonoLook(attr, screen) : ColourLook(attr, screen);
  };
  for (int row = 0; row < kScreenRows; ++row) {
    for (int col = 0; col < kScreenCols; ++col) {
      const uint8_t* cell = screen.cells + 2 * (row * kScreenCols + col);
      DrawCell(cell[0], lookOf(cell[1]), cellWidth, width,
               pixels + row * kPictureCellHeight * width + col * cellWidth);
    }
  }
  int first = 0, last = 0;
  if (!screen.cursorVisible || screen.cursorCol < 0 || screen.cursorCol >= kScreenCols ||
      screen.cursorRow < 0 || screen.cursorRow >= kScreenRows ||
      !PictureCursorRows(screen.cursorStart, screen.cursorEnd, first, last))
    return;
  // The cursor takes the foreground colour of its cell, whatever the blink
  // phase of the text; over a nondisplay cell of the monochrome adapter it
  // is grey.
  const uint8_t attr = screen.cells[2 * (screen.cursorRow * kScreenCols + screen.cursorCol) + 1];
  const Look look = lookOf(attr);
  const uint8_t colour = adapter == VideoAdapter::Mono && (attr & 0x77) == 0 ? kGrey : look.fg;
  uint8_t* origin =
      pixels + screen.cursorRow * kPictureCellHeight * width + screen.cursorCol * cellWidth;
  for (int y = first; y <= last; ++y)
    for (int x = 0; x < cellWidth; ++x) origin[y * width + x] = colour;
}
