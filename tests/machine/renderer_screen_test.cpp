// What the renderer sends must leave the terminal showing the cell memory,
// whatever shortcuts it takes: scrolls by line feed and reverse index in a
// region that stays set, rows that count as blank after a scroll or an
// erase, relative moves, equal cells written over, the saved cursor, pages
// found moved. A small model of a terminal (xterm's rules for the sequences
// the renderer uses, auto-wrap off, erases in the current background) takes
// every frame of a long random session, and after each frame its screen is
// compared with the cell memory cell by cell, as a reader would see it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "machine/cp437.h"
#include "machine/terminal/terminal_colours.h"
#include "machine/terminal/terminal_renderer.h"

namespace {

struct ModelCell {
  std::string glyph;
  CellLook look;
};

// The terminal, as far as the renderer's sequences go.
class TerminalModel {
 public:
  TerminalModel() {
    // Anything never drawn shows as '#'.
    for (ModelCell& c : cells_) c = {"#", CellLook{}};
  }

  const ModelCell& At(int col, int row) const { return cells_[row * kScreenCols + col]; }

  // Feeds a frame; false (with `error` set) on a sequence the model does not know.
  bool Feed(const std::string& bytes, std::string& error) {
    for (size_t i = 0; i < bytes.size();) {
      uint8_t b = static_cast<uint8_t>(bytes[i]);
      if (b == 0x1b) {
        if (i + 1 >= bytes.size()) return Fail(error, "a frame ends in ESC");
        char next = bytes[i + 1];
        if (next == '[') {
          size_t end = i + 2;
          while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7e)) ++end;
          if (end >= bytes.size()) return Fail(error, "an unfinished CSI");
          if (!Csi(bytes.substr(i + 2, end - i - 2), bytes[end], error)) return false;
          i = end + 1;
        } else if (next == '7') {
          saved_ = {col_, row_, look_};
          i += 2;
        } else if (next == '8') {
          col_ = saved_.col;
          row_ = saved_.row;
          look_ = saved_.look;
          i += 2;
        } else if (next == 'M') {
          if (row_ == top_) {
            Scroll(false);
          } else if (row_ > 0) {
            --row_;
          }
          i += 2;
        } else {
          return Fail(error, std::string("ESC ") + next);
        }
      } else if (b == '\r') {
        col_ = 0;
        ++i;
      } else if (b == '\n') {
        if (row_ == bottom_) {
          Scroll(true);
        } else if (row_ < kScreenRows - 1) {
          ++row_;
        }
        ++i;
      } else if (b == '\b') {
        if (col_ > 0) --col_;
        ++i;
      } else if (b == '\a') {
        ++i;
      } else if (b < 0x20) {
        return Fail(error, "control byte " + std::to_string(b));
      } else {
        size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        cells_[row_ * kScreenCols + col_] = {bytes.substr(i, n), look_};
        if (col_ < kScreenCols - 1) ++col_;  // no auto-wrap: the last column keeps the cursor
        i += n;
      }
    }
    return true;
  }

 private:
  static bool Fail(std::string& error, const std::string& what) {
    error = "the model does not know " + what;
    return false;
  }

  static std::vector<int> Params(const std::string& text) {
    std::vector<int> params;
    int value = -1;
    for (char c : text) {
      if (c == ';') {
        params.push_back(value);
        value = -1;
      } else if (c >= '0' && c <= '9') {
        value = (value < 0 ? 0 : value * 10) + (c - '0');
      }
    }
    params.push_back(value);
    return params;
  }

  ModelCell Blank() const {
    CellLook look;
    look.bg = look_.bg;
    return {" ", look};
  }

  void Scroll(bool up) {
    if (up) {
      for (int r = top_; r < bottom_; ++r) {
        for (int c = 0; c < kScreenCols; ++c) cells_[r * 80 + c] = cells_[(r + 1) * 80 + c];
      }
      for (int c = 0; c < kScreenCols; ++c) cells_[bottom_ * 80 + c] = Blank();
    } else {
      for (int r = bottom_; r > top_; --r) {
        for (int c = 0; c < kScreenCols; ++c) cells_[r * 80 + c] = cells_[(r - 1) * 80 + c];
      }
      for (int c = 0; c < kScreenCols; ++c) cells_[top_ * 80 + c] = Blank();
    }
  }

  // The VGA colour that the renderer sends as this ANSI or 256-colour index.
  int VgaOf(int index, bool indexed) const {
    for (int n = 0; n < 16; ++n) {
      if (indexed && Nearest256(VgaRgb(n)) == index) return n;
      int ansi = (n & 0x0A) | ((n & 1) << 2) | ((n & 4) >> 2);
      if (!indexed && ansi == index) return n;
    }
    return -2;
  }

  void Sgr(const std::vector<int>& params) {
    for (size_t i = 0; i < params.size(); ++i) {
      int p = params[i] < 0 ? 0 : params[i];
      if (p == 0) look_ = CellLook{};
      if (p == 1) look_.bold = true;
      if (p == 4) look_.underline = true;
      if (p == 5) look_.blink = true;
      if (p == 7) look_.reverse = true;
      if (p == 22) look_.bold = false;
      if (p == 24) look_.underline = false;
      if (p == 25) look_.blink = false;
      if (p == 27) look_.reverse = false;
      if (p >= 30 && p <= 37) look_.fg = static_cast<int8_t>(VgaOf(p - 30, false));
      if (p >= 90 && p <= 97) look_.fg = static_cast<int8_t>(VgaOf(p - 90 + 8, false));
      if (p >= 40 && p <= 47) look_.bg = static_cast<int8_t>(VgaOf(p - 40, false));
      if (p >= 100 && p <= 107) look_.bg = static_cast<int8_t>(VgaOf(p - 100 + 8, false));
      if (p == 39) look_.fg = -1;
      if (p == 49) look_.bg = -1;
      if ((p == 38 || p == 48) && i + 2 < params.size() && params[i + 1] == 5) {
        int8_t vga = static_cast<int8_t>(VgaOf(params[i + 2], true));
        (p == 38 ? look_.fg : look_.bg) = vga;
        i += 2;
      }
    }
  }

  bool Csi(const std::string& text, char final, std::string& error) {
    if (!text.empty() && text[0] == '?') return true;  // modes: cursor, synchronized output
    std::vector<int> p = Params(text);
    int n = p[0] <= 0 ? 1 : p[0];
    switch (final) {
      case 'H':
        row_ = std::min(n, kScreenRows) - 1;
        col_ = std::min(p.size() > 1 && p[1] > 0 ? p[1] : 1, kScreenCols) - 1;
        break;
      case 'A':
        row_ = std::max(row_ - n, row_ >= top_ ? top_ : 0);
        break;
      case 'B':
        row_ = std::min(row_ + n, row_ <= bottom_ ? bottom_ : kScreenRows - 1);
        break;
      case 'C':
        col_ = std::min(col_ + n, kScreenCols - 1);
        break;
      case 'D':
        col_ = std::max(col_ - n, 0);
        break;
      case 'J':
        if (p[0] != 2) return Fail(error, "ED " + text);
        for (ModelCell& c : cells_) c = Blank();
        break;
      case 'K':
        if (p[0] > 0) return Fail(error, "EL " + text);
        for (int c = col_; c < kScreenCols; ++c) cells_[row_ * kScreenCols + c] = Blank();
        break;
      case 'r':
        top_ = p[0] > 0 ? p[0] - 1 : 0;
        bottom_ = p.size() > 1 && p[1] > 0 ? p[1] - 1 : kScreenRows - 1;
        row_ = col_ = 0;
        break;
      case 'm':
        Sgr(p);
        break;
      default:
        return Fail(error, std::string("CSI ") + text + final);
    }
    return true;
  }

  struct Saved {
    int col = 0, row = 0;
    CellLook look;
  };

  ModelCell cells_[kScreenCols * kScreenRows];
  int col_ = 0, row_ = 0;
  int top_ = 0, bottom_ = kScreenRows - 1;
  CellLook look_;
  Saved saved_;
};

// Whether the model's cell looks like the PC's cell to a reader. A blank
// shows only its background (and an underline or reverse video); an erase
// in black may show the terminal's default background, and the renderer
// counts that as black.
bool LooksAlike(const ModelCell& shown, uint8_t ch, uint8_t attr, ColourDepth depth, bool blink,
                std::string& why) {
  CellLook want = LookOf(attr, depth, blink);
  char utf8[4];
  std::string glyph(utf8, static_cast<size_t>(Cp437ToUtf8(ch, utf8)));
  bool blank = want.invisible || ch == 0x20 || ch == 0x00 || ch == 0xFF;
  if (blank) {
    bool shownBlank = shown.glyph == " " || shown.glyph == "\xC2\xA0";
    auto dark = [](int bg) { return bg <= 0; };
    bool bgAlike = shown.look.bg == want.bg || (dark(shown.look.bg) && dark(want.bg));
    if (shownBlank && bgAlike && shown.look.underline == want.underline &&
        shown.look.reverse == want.reverse) {
      return true;
    }
  } else if (shown.glyph == glyph && shown.look == want) {
    return true;
  }
  auto describe = [](const CellLook& l) {
    return " fg " + std::to_string(l.fg) + " bg " + std::to_string(l.bg) + (l.bold ? " bold" : "") +
           (l.underline ? " underline" : "") + (l.blink ? " blink" : "") +
           (l.reverse ? " reverse" : "") + (l.invisible ? " invisible" : "");
  };
  why = "shows '" + shown.glyph + "'" + describe(shown.look) + ", wants '" + glyph + "'" +
        describe(want);
  return false;
}

class RendererOnATerminal : public testing::TestWithParam<ColourDepth> {};

TEST_P(RendererOnATerminal, ShowsTheCellMemoryAfterEveryFrame) {
  const ColourDepth depth = GetParam();
  std::vector<std::string> frames;
  TerminalRenderer renderer(depth, [&](const char* b, size_t n) { frames.emplace_back(b, n); });
  TerminalModel terminal;
  uint8_t cells[4000];
  for (int i = 0; i < 4000; i += 2) {
    cells[i] = ' ';
    cells[i + 1] = 0x07;
  }
  ScreenImage image;
  image.cells = cells;

  std::mt19937 rng(2026);
  auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  const uint8_t attrs[] = {0x07, 0x0F, 0x0E, 0x4F, 0x1F, 0x70, 0x8E, 0x00};
  // Letters, blanks of three kinds, box drawing and shades.
  const std::string glyphs("abc XYZ  \xC4\xB3\xDA\xDB\xB0 \0\xFF", 17);
  auto put = [&](int col, int row, int length, uint8_t attr) {
    for (int c = col; c < col + length && c < kScreenCols; ++c) {
      cells[row * 160 + c * 2] = static_cast<uint8_t>(glyphs[static_cast<size_t>(below(17))]);
      cells[row * 160 + c * 2 + 1] = attr;
    }
    renderer.MarkChanged();
  };
  auto line = [&](int row) {
    // A line of text: a few runs of two looks, then blanks to the end.
    int col = 0;
    while (col < kScreenCols) {
      int length = 1 + below(30);
      put(col, row, length, below(5) == 0 ? 0x0E : 0x0F);
      col += length;
      if (below(3) == 0) break;
    }
    for (; col < kScreenCols; ++col) {
      cells[row * 160 + col * 2] = ' ';
      cells[row * 160 + col * 2 + 1] = 0x0F;
    }
  };
  auto moveRows = [&](int top, int bottom, int by) {
    // The text rows move by `by` (up when positive) as a repainted page does:
    // in the cell memory only.
    uint8_t old[4000];
    std::memcpy(old, cells, sizeof old);
    for (int row = top; row <= bottom; ++row) {
      int from = row + by;
      if (from >= top && from <= bottom) {
        std::memcpy(cells + row * 160, old + from * 160, 160);
      } else {
        line(row);
      }
    }
    renderer.MarkChanged();
  };

  for (int step = 0; step < 4000; ++step) {
    int roll = below(100);
    if (roll < 30) {
      // A line down or up: the BIOS scroll of rows 2..24, the new line, the
      // line number on the status row.
      bool up = below(3) != 0;
      int top = 1, bottom = 23;
      if (up) {
        std::memmove(cells + top * 160, cells + (top + 1) * 160, (bottom - top) * 160);
      } else {
        std::memmove(cells + (top + 1) * 160, cells + top * 160, (bottom - top) * 160);
      }
      // The freed row is blank in the window's colour: black, or a blue that
      // a terminal's scroll does not bring in.
      int freed = up ? bottom : top;
      uint8_t fill = below(4) == 0 ? 0x1F : 0x0F;
      for (int c = 0; c < kScreenCols; ++c) {
        cells[freed * 160 + c * 2] = ' ';
        cells[freed * 160 + c * 2 + 1] = fill;
      }
      renderer.ScrollRows(top, bottom, up);
      if (below(2) == 0) line(freed);
      put(76, 24, 3, 0x4F);
    } else if (roll < 45) {
      // A page: moved by a few rows or by most of them, or all new.
      int by = (below(2) ? 1 : -1) * (below(3) == 0 ? 1 + below(5) : 22);
      moveRows(1, 23, below(6) == 0 ? 40 : by);
      put(76, 24, 3, 0x4F);
    } else if (roll < 80) {
      put(below(kScreenCols), below(kScreenRows), 1 + below(12), attrs[below(8)]);
    } else if (roll < 90) {
      line(1 + below(23));
    } else if (roll < 93) {
      image.blinkEnabled = !image.blinkEnabled;
      renderer.MarkChanged();
    } else if (roll < 95) {
      renderer.Invalidate();
    } else if (roll < 97) {
      image.cursorVisible = !image.cursorVisible;
      image.cursorCol = below(kScreenCols);
      image.cursorRow = below(kScreenRows);
      renderer.MarkChanged();
    }
    // Now and then several changes go out in one frame.
    if (below(4) == 0) continue;
    frames.clear();
    renderer.Present(image);
    for (const std::string& frame : frames) {
      std::string error;
      ASSERT_TRUE(terminal.Feed(frame, error)) << "step " << step << ": " << error;
    }
    for (int row = 0; row < kScreenRows; ++row) {
      for (int col = 0; col < kScreenCols; ++col) {
        std::string why;
        const uint8_t* cell = cells + row * 160 + col * 2;
        ASSERT_TRUE(
            LooksAlike(terminal.At(col, row), cell[0], cell[1], depth, image.blinkEnabled, why))
            << "step " << step << ", row " << row + 1 << ", column " << col + 1 << ": " << why;
      }
    }
  }
}

std::string DepthName(const testing::TestParamInfo<ColourDepth>& info) {
  static const char* const kNames[] = {"TrueColour", "Indexed256", "Ansi16", "Monochrome"};
  return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Depths, RendererOnATerminal,
                         testing::Values(ColourDepth::Ansi16, ColourDepth::Indexed256,
                                         ColourDepth::Monochrome),
                         DepthName);

}  // namespace
