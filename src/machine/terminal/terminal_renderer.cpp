#include "machine/terminal/terminal_renderer.h"

#include <algorithm>
#include <utility>

#include "machine/cp437.h"

namespace {

// Frames up to this size go without the synchronized-output brackets: a
// terminal takes a write this small in one read, so it never shows half of
// it, and on a one-line scroll the brackets would be a fifth of the bytes.
constexpr size_t kSyncFromBytes = 512;

// "ESC [ row ; col H", 1-based; "ESC [ row H" for the first column.
void AppendCursorTo(std::string& out, int col, int row) {
  out += "\x1b[";
  AppendNumber(out, row + 1);
  if (col > 0) {
    out += ';';
    AppendNumber(out, col + 1);
  }
  out += 'H';
}

// A relative move "ESC [ n X" (the count left out when it is 1).
void AppendStep(std::string& out, int n, char final) {
  out += "\x1b[";
  if (n != 1) AppendNumber(out, n);
  out += final;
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

// A blank shows only its background (and an underline or reverse video):
// written in `as`, it looks the same as in its own look.
bool BlankAlike(uint8_t ch, const CellLook& look, const CellLook& as) {
  return IsBlankGlyph(ch, look) && look.bg == as.bg && look.underline == as.underline &&
         look.reverse == as.reverse;
}

uint32_t CellWord(const uint8_t* cell) {
  return static_cast<uint32_t>(cell[0] | (cell[1] << 8));
}

}  // namespace

TerminalRenderer::TerminalRenderer(ColourDepth depth, Sink sink)
    : depth_(depth), sink_(std::move(sink)) {
  ForgetCells(kUnknown);
  for (int attr = 0; attr < 256; ++attr) {
    for (int blink = 0; blink < 2; ++blink) {
      looks_[blink][attr] = LookOf(static_cast<uint8_t>(attr), depth_, blink == 1);
    }
  }
}

std::string TerminalRenderer::SmallNotice(int cols, int rows) {
  std::string text = "zine80 needs a terminal of at least 80 x 25; this one is ";
  AppendNumber(text, cols);
  text += 'x';
  AppendNumber(text, rows);
  return text;
}

void TerminalRenderer::Resize(int cols, int rows) {
  // Only 0 x 0 says nothing; a size with one side 0 is too small.
  if (cols <= 0 && rows <= 0) {
    cols = kScreenCols;
    rows = kScreenRows;
  }
  termCols_ = cols;
  termRows_ = rows;
  tooSmall_ = cols < kScreenCols || rows < kScreenRows;
  repaint_ = true;
  dirty_ = true;
  scrollCount_ = 0;
  // A terminal may reset its scroll region when its size changes.
  regionKnown_ = false;
  savedKnown_ = false;
}

void TerminalRenderer::Invalidate() {
  repaint_ = true;
  dirty_ = true;
  scrollCount_ = 0;
  cursorKnown_ = false;
  cursorVisible_ = -1;
  lookKnown_ = false;
  regionKnown_ = false;
  savedKnown_ = false;
}

void TerminalRenderer::ForgetCells(uint32_t as) {
  for (uint32_t& cell : shown_) cell = as;
}

void TerminalRenderer::ScrollRows(int top, int bottom, bool up) {
  // A pending repaint sends every row anyway; a one-row region is just a
  // cleared row.
  if (repaint_ || tooSmall_ || top < 0 || bottom >= kScreenRows || top >= bottom) return;
  dirty_ = true;
  if (scrollCount_ == kMaxPendingScrolls) {
    repaint_ = true;
    scrollCount_ = 0;
    return;
  }
  scrolls_[scrollCount_++] = {top, bottom, up};
  uint32_t* rows = shown_;
  if (up) {
    for (int r = top; r < bottom; ++r) {
      for (int c = 0; c < kScreenCols; ++c)
        rows[r * kScreenCols + c] = rows[(r + 1) * kScreenCols + c];
    }
    for (int c = 0; c < kScreenCols; ++c) rows[bottom * kScreenCols + c] = kFreed;
  } else {
    for (int r = bottom; r > top; --r) {
      for (int c = 0; c < kScreenCols; ++c)
        rows[r * kScreenCols + c] = rows[(r - 1) * kScreenCols + c];
    }
    for (int c = 0; c < kScreenCols; ++c) rows[top * kScreenCols + c] = kFreed;
  }
}

void TerminalRenderer::Bell() {
  bell_ = true;
  dirty_ = true;
}

std::string TerminalRenderer::MoveSequence(int col, int row) const {
  if (!cursorKnown_) {
    std::string to;
    AppendCursorTo(to, col, row);
    return to;
  }
  return MoveSequenceFrom(cursorCol_, cursorRow_, col, row);
}

std::string TerminalRenderer::MoveSequenceFrom(int fromCol, int fromRow, int col, int row) const {
  if (fromCol == col && fromRow == row) return "";
  std::string best;
  AppendCursorTo(best, col, row);
  // A move up or down by steps, then along the row. Only where the scroll
  // region is known: a step does not cross a margin from inside, and a line
  // feed on the bottom margin would scroll.
  std::string vertical;
  int down = row - fromRow;
  if (down != 0) {
    if (!regionKnown_) return best;
    if (down == 1 && fromRow != regionBottom_ && fromRow < kScreenRows - 1) {
      vertical = "\n";
    } else if (down > 0 && !(fromRow <= regionBottom_ && row > regionBottom_)) {
      AppendStep(vertical, down, 'B');
    } else if (down < 0 && !(fromRow >= regionTop_ && row < regionTop_)) {
      AppendStep(vertical, -down, 'A');
    } else {
      return best;
    }
  }
  std::string along;
  int right = col - fromCol;
  if (right > 0) {
    AppendStep(along, right, 'C');
  } else if (right < 0) {
    if (col == 0) {
      along = "\r";
    } else if (-right <= 3) {
      along.assign(static_cast<size_t>(-right), '\b');
    } else {
      AppendStep(along, -right, 'D');
      std::string fromStart = "\r";
      AppendStep(fromStart, col, 'C');
      if (fromStart.size() < along.size()) along = fromStart;
    }
  }
  std::string stepped = vertical + along;
  return stepped.size() < best.size() ? stepped : best;
}

void TerminalRenderer::MoveTo(int col, int row) {
  frame_ += MoveSequence(col, row);
  cursorKnown_ = true;
  cursorCol_ = col;
  cursorRow_ = row;
}

void TerminalRenderer::SetRegion(int top, int bottom) {
  if (regionKnown_ && regionTop_ == top && regionBottom_ == bottom) return;
  frame_ += "\x1b[";
  if (top != 0 || bottom != kScreenRows - 1) {
    AppendNumber(frame_, top + 1);
    frame_ += ';';
    AppendNumber(frame_, bottom + 1);
  }
  frame_ += 'r';
  regionKnown_ = true;
  regionTop_ = top;
  regionBottom_ = bottom;
  cursorKnown_ = false;  // setting the region homes the cursor
}

void TerminalRenderer::EmitScrolls(const ScreenImage& image) {
  if (scrollCount_ == 0) return;
  // The rows a scroll brings in are blank in the background of the look in
  // force: with one that an erase shows right (the look of the first freed
  // row's first cell, when it is such a look) they need no erasing.
  if (!(lookKnown_ && EraseShowsLike(look_))) {
    for (int i = 0; i < kScreenCols * kScreenRows; i += kScreenCols) {
      if (shown_[i] != kFreed) continue;
      CellLook look = Look(image.cells[i * 2 + 1], image.blinkEnabled);
      if (EraseShowsLike(look)) SetLook(look);
      break;
    }
  }
  bool blank = lookKnown_ && EraseShowsLike(look_);
  for (int i = 0; i < scrollCount_; ++i) {
    const Scroll& s = scrolls_[i];
    SetRegion(s.top, s.bottom);
    // A line feed on the bottom margin moves the region up; a reverse index
    // on the top margin moves it down. The column stays.
    int col = cursorKnown_ ? cursorCol_ : 0;
    if (col == kScreenCols - 1) col = 0;
    MoveTo(col, s.up ? s.bottom : s.top);
    frame_ += s.up ? "\n" : "\x1bM";
  }
  scrollCount_ = 0;
  for (uint32_t& cell : shown_) {
    if (cell == kFreed) cell = blank ? kErased : kUnknown;
  }
}

void TerminalRenderer::FindMovedRows(const ScreenImage& image) {
  if (scrollCount_ != 0 || termCols_ != kScreenCols) return;
  // What a row costs to send, roughly: the bytes of its glyphs up to its
  // last non-blank cell. Blank rows cost nothing and are left out.
  int cost[kScreenRows], first[kScreenRows];
  bool same[kScreenRows];
  int changed = 0;
  for (int row = 0; row < kScreenRows; ++row) {
    same[row] = FirstDifference(image, row) < 0;
    changed += !same[row];
  }
  // Only a frame that changes most rows can be a moved page.
  if (changed < kScreenRows / 2) return;
  for (int row = 0; row < kScreenRows; ++row) {
    const uint8_t* cells = image.cells + row * kScreenCols * 2;
    int bytes = 0, upTo = 0;
    first[row] = 0;
    for (int col = 0; col < kScreenCols; ++col) {
      char utf8[4];
      bytes += Cp437ToUtf8(cells[col * 2], utf8);
      if (!IsBlankGlyph(cells[col * 2], Look(cells[col * 2 + 1], image.blinkEnabled))) {
        if (upTo == 0) first[row] = col;
        upTo = bytes;
      }
    }
    cost[row] = upTo;
  }
  // Whether image row `row` is what the terminal shows on row `from`; most
  // rows differ already in their first non-blank cell.
  auto shows = [&](int row, int from) {
    const uint8_t* cells = image.cells + row * kScreenCols * 2;
    const uint32_t* shown = shown_ + from * kScreenCols;
    if (shown[first[row]] != CellWord(cells + first[row] * 2)) return false;
    for (int col = 0; col < kScreenCols; ++col) {
      if (!Shows(shown[col], cells + col * 2, image.blinkEnabled)) return false;
    }
    return true;
  };
  int bestGain = 0, bestTop = 0, bestBottom = 0, bestRows = 0;
  bool bestUp = true;
  for (int up = 1; up >= 0; --up) {
    for (int k = 1; k < kScreenRows - 1; ++k) {
      int top = kScreenRows, bottom = -1, kept = 0;
      for (int row = 0; row + k < kScreenRows; ++row) {
        // Moving up, row gets what row + k shows; moving down, row + k gets
        // what row shows.
        int to = up ? row : row + k, from = up ? row + k : row;
        if (cost[to] == 0 || same[to] || !shows(to, from)) continue;
        kept += cost[to];
        top = std::min(top, row);
        bottom = std::max(bottom, row + k);
      }
      if (bottom < 0) continue;
      int lost = 0;
      for (int row = top; row <= bottom; ++row) lost += same[row] ? cost[row] : 0;
      // A line feed per row up, a reverse index (two bytes) per row down, the
      // region and a move.
      int gain = kept - lost - (up ? k : 2 * k) - 16;
      if (gain > bestGain) {
        bestGain = gain;
        bestTop = top;
        bestBottom = bottom;
        bestRows = k;
        bestUp = up == 1;
      }
    }
  }
  for (int i = 0; i < bestRows; ++i) ScrollRows(bestTop, bestBottom, bestUp);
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
  ForgetCells(kUnknown);
}

bool TerminalRenderer::Shows(uint32_t shown, const uint8_t* cell, bool blinkEnabled) const {
  if (shown == CellWord(cell)) return true;
  if (shown != kErased) return false;
  CellLook look = Look(cell[1], blinkEnabled);
  return IsBlankGlyph(cell[0], look) && EraseShowsLike(look);
}

int TerminalRenderer::FirstDifference(const ScreenImage& image, int row) const {
  const uint8_t* cells = image.cells + row * kScreenCols * 2;
  const uint32_t* shown = shown_ + row * kScreenCols;
  for (int col = 0; col < kScreenCols; ++col) {
    if (!Shows(shown[col], cells + col * 2, image.blinkEnabled)) return col;
  }
  return -1;
}

int TerminalRenderer::RewriteCost(const ScreenImage& image, int row, int col, int end,
                                  const CellLook& as) const {
  const uint8_t* cells = image.cells + row * kScreenCols * 2;
  int bytes = 0;
  for (int c = col; c < end; ++c) {
    const uint8_t* cell = cells + c * 2;
    CellLook look = Look(cell[1], image.blinkEnabled);
    if (!Shows(shown_[row * kScreenCols + c], cell, image.blinkEnabled)) return -1;
    if (!(look == as) && !BlankAlike(cell[0], look, as)) return -1;
    char utf8[4];
    bytes += (as.invisible || look.invisible) ? 1 : Cp437ToUtf8(cell[0], utf8);
  }
  return bytes;
}

void TerminalRenderer::WriteCells(const ScreenImage& image, int row, int col, int end) {
  const uint8_t* cells = image.cells + row * kScreenCols * 2;
  for (int c = col; c < end; ++c) {
    const uint8_t* cell = cells + c * 2;
    CellLook look = Look(cell[1], image.blinkEnabled);
    // A blank goes out in the look in force when it looks the same there
    // (an invisible cell as a space, whatever its byte).
    bool invisible = look.invisible;
    if (lookKnown_ && BlankAlike(cell[0], look, look_)) look = look_;
    SetLook(look);
    if (invisible || look.invisible) {
      frame_ += ' ';
    } else {
      char utf8[4];
      int n = Cp437ToUtf8(cell[0], utf8);
      frame_.append(utf8, static_cast<size_t>(n));
    }
    shown_[row * kScreenCols + c] = CellWord(cell);
    // Without auto-wrap the cursor stays on the last column after writing
    // there; elsewhere it moves on by one.
    if (c == kScreenCols - 1) {
      cursorKnown_ = false;
    } else {
      cursorRow_ = row;
      cursorCol_ = c + 1;
    }
  }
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
    CellLook look = Look(attr, image.blinkEnabled);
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
    if (Shows(shown[col], cell, image.blinkEnabled)) continue;
    CellLook look = Look(cell[1], image.blinkEnabled);
    // "ESC [ K" is three bytes: worth it for a tail longer than that.
    if (col >= tail && kScreenCols - col > 3) {
      MoveTo(col, row);
      SetLook(look);
      frame_ += "\x1b[K";
      for (int c = col; c < kScreenCols; ++c) shown[c] = CellWord(cells + c * 2);
      return;
    }
    // The cursor is on the cell already: the usual case within a run.
    if (cursorKnown_ && cursorRow_ == row && cursorCol_ == col) {
      WriteCells(image, row, col, col + 1);
      continue;
    }
    // Back to the saved cursor, when it stands on this row in this cell's
    // look and that is shorter than a move and a switch of look.
    if (savedKnown_ && savedRow_ == row && savedLook_ == look) {
      std::string sgr;
      if (!(lookKnown_ && look_ == look)) AppendSgr(sgr, lookKnown_, look_, look, depth_);
      size_t direct = MoveSequence(col, row).size() + sgr.size();
      if (2 + MoveSequenceFrom(savedCol_, savedRow_, col, row).size() < direct) {
        frame_ +=
            "\x1b"
            "8";
        cursorKnown_ = true;
        cursorCol_ = savedCol_;
        cursorRow_ = savedRow_;
        look_ = savedLook_;
        lookKnown_ = true;
      }
    }
    // Reaching the cell: a cursor move, or writing again the equal cells
    // before it (from the cursor on this row, or from the row's start) when
    // that takes fewer bytes. Those cells must share a look: the one in force,
    // or the cell's own, which is switched to before them instead of after.
    size_t best = MoveSequence(col, row).size();
    int from = -1;
    const int starts[2] = {cursorKnown_ && cursorRow_ == row && cursorCol_ < col ? cursorCol_ : -1,
                           col < 16 ? 0 : -1};
    for (int start : starts) {
      if (start < 0) continue;
      size_t reach = start == 0 ? MoveSequence(0, row).size() : 0;
      for (const CellLook* as : {&look_, &look}) {
        if (as == &look_ && !lookKnown_) continue;
        int cost = RewriteCost(image, row, start, col, *as);
        if (cost >= 0 && reach + static_cast<size_t>(cost) < best + (start == 0 ? 0 : 1)) {
          best = reach + static_cast<size_t>(cost);
          from = start;
        }
      }
    }
    if (from >= 0) {
      MoveTo(from, row);
      WriteCells(image, row, from, col);
    } else {
      MoveTo(col, row);
    }
    WriteCells(image, row, col, col + 1);
  }
}

void TerminalRenderer::Present(const ScreenImage& image) {
  if (!dirty_) return;
  dirty_ = false;
  frame_.clear();
  if (tooSmall_) {
    if (repaint_) DrawNotice();
    repaint_ = false;
    scrollCount_ = 0;
  } else {
    bool repainted = repaint_;
    if (repaint_) {
      frame_ += "\x1b[0m";
      // The whole screen as the scroll region, so that moves may use it.
      if (!regionKnown_) SetRegion(0, kScreenRows - 1);
      frame_ += "\x1b[H\x1b[2J";
      look_ = CellLook{};
      lookKnown_ = true;
      cursorKnown_ = true;
      cursorCol_ = cursorRow_ = 0;
      ForgetCells(kErased);  // every cell blank in the default look
      scrollCount_ = 0;
      repaint_ = false;
    } else if (image.blinkEnabled != blinkShown_) {
      // Cells with bit 7 now look different.
      for (uint32_t& cell : shown_) {
        if (cell <= 0xFFFF && (cell & 0x8000)) cell = kUnknown;
      }
    }
    blinkShown_ = image.blinkEnabled;
    if (!repainted) FindMovedRows(image);
    // Rows in order, but from the first one whose changes start in the look
    // the terminal is in, so that a frame of two looks (a text row and the
    // status row) switches once, not twice. The scrolls go out before the
    // first row inside their regions is drawn.
    int start = 0;
    for (int row = 0; row < kScreenRows && lookKnown_; ++row) {
      int col = FirstDifference(image, row);
      if (col < 0) continue;
      const uint8_t* cell = image.cells + (row * kScreenCols + col) * 2;
      if (Look(cell[1], image.blinkEnabled) == look_) {
        start = row;
        break;
      }
    }
    for (int i = 0; i < kScreenRows; ++i) {
      int row = (start + i) % kScreenRows;
      for (int s = 0; s < scrollCount_; ++s) {
        if (row >= scrolls_[s].top && row <= scrolls_[s].bottom) {
          EmitScrolls(image);
          break;
        }
      }
      size_t before = frame_.size();
      DrawRow(image, row);
      // Where the bottom row was written is saved with its look.
      if (row == kScreenRows - 1 && frame_.size() != before && cursorKnown_ && lookKnown_ &&
          !(savedKnown_ && savedCol_ == cursorCol_ && savedRow_ == cursorRow_ &&
            savedLook_ == look_)) {
        frame_ +=
            "\x1b"
            "7";
        savedKnown_ = true;
        savedCol_ = cursorCol_;
        savedRow_ = cursorRow_;
        savedLook_ = look_;
      }
    }
    EmitScrolls(image);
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
  if (frame_.size() > kSyncFromBytes) {
    // Synchronized output: the terminal shows the frame whole or not at all
    // (terminals that do not know the mode ignore it).
    out.reserve(frame_.size() + 17);
    out += "\x1b[?2026h";
    out += frame_;
    out += "\x1b[?2026l";
  } else {
    out.swap(frame_);
  }
  if (bell_) out += '\a';
  bell_ = false;
  if (!out.empty()) sink_(out.data(), out.size());
}
