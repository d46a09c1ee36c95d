#include "machine/terminal/terminal_renderer.h"

#include <utility>

#include "machine/cp437.h"

namespace {

// More scrolls than this before one frame: repainting costs less.
constexpr int kMaxPendingScrolls = kScreenRows;

void AppendNumber(std::string& out, int n) {
  char digits[12];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  while (count > 0) out += digits[--count];
}

// "ESC [ row ; col H", 1-based.
void AppendCursorTo(std::string& out, int col, int row) {
  out += "\x1b[";
  AppendNumber(out, row + 1);
  out += ';';
  AppendNumber(out, col + 1);
  out += 'H';
}

bool IsBlankGlyph(uint8_t ch, const CellLook& look) {
  return look.invisible || ch == 0x20 || ch == 0x00 || ch == 0xFF;
}

// An erase fills with the current background: black on terminals that erase
// in the background colour, the terminal's default on the rest. Only a black
// (or the monochrome default) background looks right on both, and only
// without underline or reverse video, which an erased cell would not show.
bool EraseShowsLike(const CellLook& look) {
  return look.bg <= 0 && !look.underline && !look.reverse;
}

uint32_t CellWord(const uint8_t* cell) {
  return static_cast<uint32_t>(cell[0] | (cell[1] << 8));
}

}  // namespace

TerminalRenderer::TerminalRenderer(ColourDepth depth, Sink sink)
    : depth_(depth), sink_(std::move(sink)) {
  ForgetCells();
}

std::string TerminalRenderer::SmallNotice(int cols, int rows) {
  std::string text = "zine80 needs a terminal of at least 80 x 25; this one is ";
  AppendNumber(text, cols);
  text += 'x';
  AppendNumber(text, rows);
  return text;
}

void TerminalRenderer::Resize(int cols, int rows) {
  if (cols <= 0 || rows <= 0) {
    cols = kScreenCols;
    rows = kScreenRows;
  }
  termCols_ = cols;
  termRows_ = rows;
  tooSmall_ = cols < kScreenCols || rows < kScreenRows;
  repaint_ = true;
  dirty_ = true;
  scrolls_.clear();
  scrollCount_ = 0;
}

void TerminalRenderer::Invalidate() {
  repaint_ = true;
  dirty_ = true;
  scrolls_.clear();
  scrollCount_ = 0;
  cursorKnown_ = false;
  cursorVisible_ = -1;
  lookKnown_ = false;
}

void TerminalRenderer::ForgetCells() {
  for (uint32_t& cell : shown_) cell = kUnknown;
}

void TerminalRenderer::ScrollRows(int top, int bottom, bool up) {
  // A pending repaint sends every row anyway; a one-row region is just a
  // cleared row.
  if (repaint_ || tooSmall_ || top < 0 || bottom >= kScreenRows || top >= bottom) return;
  dirty_ = true;
  if (++scrollCount_ > kMaxPendingScrolls) {
    repaint_ = true;
    scrolls_.clear();
    return;
  }
  // Scroll region, cursor into its top row, delete a line (its rows move up)
  // or insert one (they move down), whole screen as the region again.
  scrolls_ += "\x1b[";
  AppendNumber(scrolls_, top + 1);
  scrolls_ += ';';
  AppendNumber(scrolls_, bottom + 1);
  scrolls_ += 'r';
  AppendCursorTo(scrolls_, 0, top);
  scrolls_ += up ? "\x1b[M" : "\x1b[L";
  scrolls_ += "\x1b[r";
  cursorKnown_ = false;  // setting the region homes the cursor
  uint32_t* rows = shown_;
  if (up) {
    for (int r = top; r < bottom; ++r) {
      for (int c = 0; c < kScreenCols; ++c)
        rows[r * kScreenCols + c] = rows[(r + 1) * kScreenCols + c];
    }
    for (int c = 0; c < kScreenCols; ++c) rows[bottom * kScreenCols + c] = kUnknown;
  } else {
    for (int r = bottom; r > top; --r) {
      for (int c = 0; c < kScreenCols; ++c)
        rows[r * kScreenCols + c] = rows[(r - 1) * kScreenCols + c];
    }
    for (int c = 0; c < kScreenCols; ++c) rows[top * kScreenCols + c] = kUnknown;
  }
}

void TerminalRenderer::Bell() {
  bell_ = true;
  dirty_ = true;
}

void TerminalRenderer::MoveTo(int col, int row) {
  if (cursorKnown_ && cursorRow_ == row) {
    if (cursorCol_ == col) return;
    if (col > cursorCol_) {
      frame_ += "\x1b[";
      if (col - cursorCol_ > 1) AppendNumber(frame_, col - cursorCol_);
      frame_ += 'C';
      cursorCol_ = col;
      return;
    }
  }
  AppendCursorTo(frame_, col, row);
  cursorKnown_ = true;
  cursorCol_ = col;
  cursorRow_ = row;
}

void TerminalRenderer::SetLook(const CellLook& look) {
  if (lookKnown_ && look_ == look) return;
  AppendSgr(frame_, lookKnown_, look_, look, depth_);
  look_ = look;
  lookKnown_ = true;
}

void TerminalRenderer::DrawNotice() {
  frame_ += "\x1b[0m\x1b[H\x1b[2J";
  look_ = CellLook{};
  lookKnown_ = true;
  // Lines do not wrap while we draw: the notice is cut into rows.
  std::string text = SmallNotice(termCols_, termRows_);
  for (size_t at = 0, row = 0; at < text.size() && row < static_cast<size_t>(termRows_);
       at += static_cast<size_t>(termCols_), ++row) {
    AppendCursorTo(frame_, 0, static_cast<int>(row));
    frame_.append(text, at, static_cast<size_t>(termCols_));
  }
  frame_ += "\x1b[?25l";
  cursorVisible_ = 0;
  cursorKnown_ = false;
  ForgetCells();
}

void TerminalRenderer::DrawRow(const ScreenImage& image, int row) {
  const uint8_t* cells = image.cells + row * kScreenCols * 2;
  uint32_t* shown = shown_ + row * kScreenCols;
  // The blank tail: the cells up to the row's end that are blanks in one
  // attribute an erase can show. On a wider terminal an erase would reach
  // past column 80, so there it is not used.
  int tail = kScreenCols;
  if (termCols_ == kScreenCols) {
    uint8_t attr = cells[(kScreenCols - 1) * 2 + 1];
    CellLook look = LookOf(attr, depth_, image.blinkEnabled);
    if (EraseShowsLike(look) && IsBlankGlyph(cells[(kScreenCols - 1) * 2], look)) {
      tail = kScreenCols - 1;
      while (tail > 0 && cells[(tail - 1) * 2 + 1] == attr &&
             IsBlankGlyph(cells[(tail - 1) * 2], look)) {
        --tail;
      }
    }
  }
  for (int col = 0; col < kScreenCols; ++col) {
    const uint8_t* cell = cells + col * 2;
    uint32_t want = CellWord(cell);
    if (shown[col] == want) continue;
    CellLook look = LookOf(cell[1], depth_, image.blinkEnabled);
    // "ESC [ K" is three bytes: worth it for a tail longer than that.
    if (col >= tail && kScreenCols - col > 3) {
      MoveTo(col, row);
      SetLook(look);
      frame_ += "\x1b[K";
      for (int c = col; c < kScreenCols; ++c) shown[c] = CellWord(cells + c * 2);
      return;
    }
    MoveTo(col, row);
    SetLook(look);
    if (look.invisible) {
      frame_ += ' ';
    } else {
      char utf8[4];
      int n = Cp437ToUtf8(cell[0], utf8);
      frame_.append(utf8, static_cast<size_t>(n));
    }
    shown[col] = want;
    // Without auto-wrap the cursor stays on the last column after writing
    // there; elsewhere it moves on by one.
    if (col == kScreenCols - 1) {
      cursorKnown_ = false;
    } else {
      ++cursorCol_;
    }
  }
}

void TerminalRenderer::Present(const ScreenImage& image) {
  if (!dirty_) return;
  dirty_ = false;
  frame_.clear();
  if (tooSmall_) {
    if (repaint_) DrawNotice();
    repaint_ = false;
    scrolls_.clear();
    scrollCount_ = 0;
  } else {
    if (repaint_) {
      frame_ += "\x1b[0m\x1b[H\x1b[2J";
      look_ = CellLook{};
      lookKnown_ = true;
      cursorKnown_ = true;
      cursorCol_ = cursorRow_ = 0;
      ForgetCells();
      scrolls_.clear();
      scrollCount_ = 0;
      repaint_ = false;
    } else if (image.blinkEnabled != blinkShown_) {
      // Cells with bit 7 now look different.
      for (int i = 0; i < kScreenCols * kScreenRows; ++i) {
        if (shown_[i] != kUnknown && (shown_[i] & 0x8000)) shown_[i] = kUnknown;
      }
    }
    blinkShown_ = image.blinkEnabled;
    frame_ += scrolls_;
    scrolls_.clear();
    scrollCount_ = 0;
    for (int row = 0; row < kScreenRows; ++row) DrawRow(image, row);
    if (image.cursorVisible) {
      MoveTo(image.cursorCol, image.cursorRow);
      if (cursorVisible_ != 1) frame_ += "\x1b[?25h";
      cursorVisible_ = 1;
    } else if (cursorVisible_ != 0) {
      frame_ += "\x1b[?25l";
      cursorVisible_ = 0;
    }
  }
  std::string out;
  if (!frame_.empty()) {
    // Synchronized output: the terminal shows the frame whole or not at all
    // (terminals that do not know the mode ignore it).
    out.reserve(frame_.size() + 17);
    out += "\x1b[?2026h";
    out += frame_;
    out += "\x1b[?2026l";
  }
  if (bell_) out += '\a';
  bell_ = false;
  if (!out.empty()) sink_(out.data(), out.size());
}
