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

#include "machine/blank_cells.h"
#include "machine/cp437.h"
#include "machine/terminal/terminal_colours.h"
#include "machine/terminal/terminal_renderer.h"
#include "support/viewer_layout.h"

namespace {

struct ModelCell {
  std::string glyph;
  CellLook look;
};

// The terminal, as far as the renderer's sequences go.
// Of `cols` x `rows` cells; with back-colour-erase, erases and scrolls fill
// with the current background, else with the default one.
class TerminalModel {
 public:
  TerminalModel(int cols, int rows, bool backColourErase)
      : cols_(cols), rows_(rows), bce_(backColourErase), cells_(static_cast<size_t>(cols * rows)) {
    // Anything never drawn shows as '#'.
    for (ModelCell& c : cells_) c = {"#", CellLook{}};
    bottom_ = rows - 1;
  }

  const ModelCell& At(int col, int row) const {
    return cells_[static_cast<size_t>(row * cols_ + col)];
  }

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
        } else if (next == ']') {
          // An operating system command (the window title), up to ST.
          size_t end = bytes.find("\x1b\\", i);
          if (end == std::string::npos) return Fail(error, "an unfinished OSC");
          title_ = bytes.substr(i + 4, end - i - 4);
          i = end + 2;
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
        } else if (row_ < rows_ - 1) {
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
        Cell(col_, row_) = {bytes.substr(i, n), look_};
        if (col_ < cols_ - 1) ++col_;  // no auto-wrap: the last column keeps the cursor
        i += n;
      }
    }
    return true;
  }

  const std::string& Title() const { return title_; }

 private:
  ModelCell& Cell(int col, int row) { return cells_[static_cast<size_t>(row * cols_ + col)]; }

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
    if (bce_) look.bg = look_.bg;
    return {" ", look};
  }

  void Scroll(bool up) {
    if (up) {
      for (int r = top_; r < bottom_; ++r) {
        for (int c = 0; c < cols_; ++c) Cell(c, r) = Cell(c, r + 1);
      }
      for (int c = 0; c < cols_; ++c) Cell(c, bottom_) = Blank();
    } else {
      for (int r = bottom_; r > top_; --r) {
        for (int c = 0; c < cols_; ++c) Cell(c, r) = Cell(c, r - 1);
      }
      for (int c = 0; c < cols_; ++c) Cell(c, top_) = Blank();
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
      if (p == 5) look_.blink = true;
      if (p == 7) look_.reverse = true;
      if (p == 22) look_.bold = false;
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
      if ((p == 38 || p == 48) && i + 4 < params.size() && params[i + 1] == 2) {
        uint32_t rgb =
            static_cast<uint32_t>(params[i + 2] << 16 | params[i + 3] << 8 | params[i + 4]);
        int8_t vga = -2;
        for (int n = 0; n < 16; ++n) {
          if (VgaRgb(n) == rgb) vga = static_cast<int8_t>(n);
        }
        (p == 38 ? look_.fg : look_.bg) = vga;
        i += 4;
      }
    }
  }

  bool Csi(const std::string& text, char final, std::string& error) {
    if (!text.empty() && text[0] == '?') return true;  // modes: cursor, synchronized output
    std::vector<int> p = Params(text);
    int n = p[0] <= 0 ? 1 : p[0];
    switch (final) {
      case 'H':
        row_ = std::min(n, rows_) - 1;
        col_ = std::min(p.size() > 1 && p[1] > 0 ? p[1] : 1, cols_) - 1;
        break;
      case 'A':
        row_ = std::max(row_ - n, row_ >= top_ ? top_ : 0);
        break;
      case 'B':
        row_ = std::min(row_ + n, row_ <= bottom_ ? bottom_ : rows_ - 1);
        break;
      case 'C':
        col_ = std::min(col_ + n, cols_ - 1);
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
        for (int c = col_; c < cols_; ++c) Cell(c, row_) = Blank();
        break;
      case 'r':
        top_ = p[0] > 0 ? p[0] - 1 : 0;
        bottom_ = p.size() > 1 && p[1] > 0 ? p[1] - 1 : rows_ - 1;
        row_ = col_ = 0;
        break;
      case 'm':
        Sgr(p);
        break;
      case 't':
        break;  // the title stack
      default:
        return Fail(error, std::string("CSI ") + text + final);
    }
    return true;
  }

  struct Saved {
    int col = 0, row = 0;
    CellLook look;
  };

  int cols_, rows_;
  bool bce_;
  std::vector<ModelCell> cells_;
  std::string title_;
  int col_ = 0, row_ = 0;
  int top_ = 0, bottom_ = 0;
  CellLook look_;
  Saved saved_;
};

// The attribute most cells of the text rows carry: the text's, by which
// looks without colour are chosen.
uint8_t TextAttr(const uint8_t* cells) {
  int count[256] = {};
  for (int i = 80; i < 80 * 24; ++i) ++count[cells[i * 2 + 1]];
  return static_cast<uint8_t>(std::max_element(count, count + 256) - count);
}

std::string Describe(const CellLook& l) {
  return " fg " + std::to_string(l.fg) + " bg " + std::to_string(l.bg) + (l.bold ? " bold" : "") +
         (l.blink ? " blink" : "") + (l.reverse ? " reverse" : "");
}

// Whether the model's cell looks like the PC's cell to a reader. A blank
// shows only its background (and reverse video), which must be the cell's
// own: black is black, never the terminal's default.
bool LooksAlike(const ModelCell& shown, const CellLook& want, uint8_t ch, std::string& why) {
  char utf8[4];
  std::string glyph(utf8, static_cast<size_t>(Cp437ToUtf8(ch, utf8)));
  bool blank = ch == 0x20 || ch == 0x00 || ch == 0xFF;
  if (blank) {
    bool shownBlank = shown.glyph == " " || shown.glyph == "\xC2\xA0";
    if (shownBlank && shown.look.bg == want.bg && shown.look.reverse == want.reverse) return true;
  } else if (shown.glyph == glyph && shown.look == want) {
    return true;
  }
  why = "shows '" + shown.glyph + "'" + Describe(shown.look) + ", wants '" + glyph + "'" +
        Describe(want);
  return false;
}

struct TerminalSetup {
  ColourDepth depth;
  bool backColourErase;
  int cols, rows;
  const char* name;
};

class RendererOnATerminal : public testing::TestWithParam<TerminalSetup> {};

TEST_P(RendererOnATerminal, ShowsTheCellMemoryAfterEveryFrame) {
  const TerminalSetup setup = GetParam();
  const ColourDepth depth = setup.depth;
  std::vector<std::string> frames;
  TerminalRenderer renderer(depth, setup.backColourErase,
                            [&](const char* b, size_t n) { frames.emplace_back(b, n); });
  renderer.SetLayout(ViewerLayout());
  renderer.Resize(setup.cols, setup.rows);
  TerminalModel terminal(setup.cols, setup.rows, setup.backColourErase);
  // Where the screen stands: rows 2..25 on 24 rows, else centred.
  const int firstRow = setup.rows == 24 ? 1 : 0;
  const int originCol = (setup.cols - 80) / 2;
  const int originRow = (setup.rows - 25 + firstRow) / 2;
  uint8_t cells[4000];
  BlankCells(cells);
  ScreenState image;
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
    uint8_t textAttr = TextAttr(cells);
    for (int row = 0; row < setup.rows; ++row) {
      for (int col = 0; col < setup.cols; ++col) {
        std::string why;
        const ModelCell& shown = terminal.At(col, row);
        int screenCol = col - originCol, screenRow = row - originRow + firstRow;
        if (screenCol < 0 || screenCol >= 80 || screenRow < firstRow || screenRow >= 25) {
          ASSERT_TRUE(shown.glyph == " " && shown.look.bg == -1 && !shown.look.reverse)
              << "step " << step << ": the surround at row " << row + 1 << ", column " << col + 1
              << " shows '" << shown.glyph << "'" << Describe(shown.look);
          continue;
        }
        const uint8_t* cell = cells + screenRow * 160 + screenCol * 2;
        CellLook want = depth == ColourDepth::NoColour
                            ? NoColourLookOf(cell[1], textAttr, screenRow == 0 || screenRow == 24)
                            : LookOf(cell[1], depth, image.blinkEnabled);
        ASSERT_TRUE(LooksAlike(shown, want, cell[0], why))
            << "step " << step << ", screen row " << screenRow + 1 << ", column " << screenCol + 1
            << ": " << why;
      }
    }
  }
  if (firstRow == 0) {
    std::string title;
    for (int col = 0; col < 80; ++col) {
      char utf8[4];
      title.append(utf8, static_cast<size_t>(Cp437ToUtf8(cells[col * 2], utf8)));
    }
    title.erase(title.find_last_not_of(' ') + 1);
    title.erase(0, title.find_first_not_of(' '));
    EXPECT_EQ(terminal.Title(), title) << "the title row is the window title";
  }
}

std::string SetupName(const testing::TestParamInfo<TerminalSetup>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, RendererOnATerminal,
    testing::Values(TerminalSetup{ColourDepth::Ansi16, true, 80, 25, "Ansi16"},
                    TerminalSetup{ColourDepth::Ansi16, false, 80, 25, "Ansi16WithoutBce"},
                    TerminalSetup{ColourDepth::Indexed256, true, 80, 25, "Indexed256"},
                    TerminalSetup{ColourDepth::TrueColour, false, 80, 25, "TrueColourWithoutBce"},
                    TerminalSetup{ColourDepth::NoColour, false, 80, 25, "NoColour"},
                    TerminalSetup{ColourDepth::Indexed256, true, 80, 24, "Indexed256On24Rows"},
                    TerminalSetup{ColourDepth::NoColour, true, 80, 24, "NoColourOn24Rows"},
                    TerminalSetup{ColourDepth::Ansi16, true, 120, 40, "Ansi16Centred"},
                    TerminalSetup{ColourDepth::TrueColour, false, 97, 31,
                                  "TrueColourCentredWithoutBce"}),
    SetupName);

}  // namespace
