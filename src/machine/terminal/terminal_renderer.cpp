#include "machine/terminal/terminal_renderer.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "machine/cp437.h"
#include "machine/terminal/terminal_sequences.h"

namespace {

// What the choices between ways of sending the same thing weigh, in bytes.
// Frames up to this size go without the synchronized-output brackets: a
// terminal takes a write this small in one read, so it never shows half of
// it, and on a one-line scroll the brackets would be a fifth of the bytes.
constexpr size_t kSyncFromBytes = 512;
// An erase to the end of the line (ESC [ K) is three bytes: worth it for a
// blank tail of more cells than that.
constexpr int kEraseToEndBytes = 3;
// Cells this close to the row's start may be reached by a carriage return
// and writing the equal cells before them again.
constexpr int kRewriteFromStartWithin = 16;
// Up to this many columns back, backspaces are shorter than ESC [ n D.
constexpr int kMaxBackspaces = 3;
// A page moved as scrolls costs a region, a cursor move and one byte per row
// up (a line feed) or two per row down (a reverse index), about this much
// besides the rows.
constexpr int kMovedPageOverhead = 16;

// A relative move "ESC [ n X" (the count left out when it is 1).
void AppendStep(std::string& out, int n, char final) {
  out += seq::kCsi;
  if (n != 1) AppendNumber(out, n);
  out += final;
}

bool IsBlankGlyph(uint8_t ch) {
  return ch == 0x20 || ch == 0x00 || ch == 0xFF;
}

// A blank shows only its background (and reverse video): written in `as`,
// it looks the same as in its own look.
bool BlankAlike(uint8_t ch, const CellLook& look, const CellLook& as) {
  return IsBlankGlyph(ch) && look.bg == as.bg && look.reverse == as.reverse;
}

uint32_t CellWord(const uint8_t* cell) {
  return static_cast<uint32_t>(cell[0] | (cell[1] << 8));
}

// The shown_ value of a blank that an erase in `look` left.
constexpr uint32_t kErasedMark = 0xFFFF0000;
uint32_t ErasedIn(const CellLook& look) {
  return kErasedMark | static_cast<uint8_t>(look.bg);
}
bool IsErased(uint32_t shown) {
  return (shown & 0xFFFFFF00) == kErasedMark;
}
int ErasedBackground(uint32_t shown) {
  return static_cast<int8_t>(shown & 0xFF);
}

// The attribute that most cells of the rows other than the bars carry.
uint8_t TextAttribute(const uint8_t* cells, uint32_t barRows) {
  int count[256] = {};
  for (int i = 0; i < kScreenCols * kScreenRows; ++i) {
    if (((barRows >> (i / kScreenCols)) & 1) == 0) ++count[cells[i * 2 + 1]];
  }
  return static_cast<uint8_t>(std::max_element(count, count + 256) - count);
}

}  // namespace

TerminalRenderer::TerminalRenderer(ColourDepth depth, bool backColourErase, Sink sink)
    : depth_(depth), backColourErase_(backColourErase), sink_(std::move(sink)) {
  Invalidate();
  ForgetCells(kUnknown);
  for (int attr = 0; attr < 256; ++attr) {
    for (int blink = 0; blink < 2; ++blink) {
      looks_[blink][attr] = LookOf(static_cast<uint8_t>(attr), depth_, blink == 1);
    }
  }
}

std::string TerminalRenderer::SmallNotice(int cols, int rows) {
  std::string text = "zine80 needs a terminal of at least 80 x 24; this one is ";
  AppendNumber(text, cols);
  text += 'x';
  AppendNumber(text, rows);
  text += ". Esc leaves.";
  return text;
}

std::vector<std::string> TerminalRenderer::SmallNoticeLines(int cols, int rows) {
  const std::string text = SmallNotice(cols, rows);
  const size_t width = static_cast<size_t>(std::max(cols, 1));
  // The size asked for is one word: "80 x" never ends a line.
  const size_t sizeAt = text.find("80 x 24");
  auto breaksAt = [&](size_t i) { return text[i] == ' ' && !(i > sizeAt && i < sizeAt + 7); };
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = std::min(text.size(), at + width);
    if (end < text.size()) {
      // The last space that fits (or the one just after the line); a word
      // longer than the line is cut.
      size_t space = end;
      while (space > at && !breaksAt(space)) --space;
      if (space > at) end = space;
    }
    lines.push_back(text.substr(at, end - at));
    at = end;
    while (at < text.size() && text[at] == ' ') ++at;
  }
  return lines;
}

void TerminalRenderer::Resize(int cols, int rows) {
  // Only 0 x 0 says nothing; a size with one side 0 is too small.
  if (cols <= 0 && rows <= 0) {
    cols = kScreenCols;
    rows = kScreenRows;
  }
  termCols_ = cols;
  termRows_ = rows;
  // Only a title on the first row can be left out; a screen without one
  // needs all 25 rows.
  const bool titleFirst = titleRow_ == 0;
  tooSmall_ = cols < kScreenCols || rows < kScreenRows - (titleFirst ? 1 : 0);
  firstRow_ = titleFirst && rows == kScreenRows - 1 ? 1 : 0;
  int shownRows = kScreenRows - firstRow_;
  originCol_ = tooSmall_ ? 0 : (cols - kScreenCols) / 2;
  originRow_ = tooSmall_ ? 0 : (rows - shownRows) / 2;
  fullWidth_ = cols == kScreenCols;
  fillsTerminal_ = fullWidth_ && rows == shownRows;
  Invalidate();
}

void TerminalRenderer::SetLayout(const ScreenLayout& layout) {
  titleRow_ = layout.titleRow - 1;
  barRows_ = layout.barRows;
  Resize(termCols_, termRows_);
}

void TerminalRenderer::Invalidate() {
  repaint_ = true;
  dirty_ = true;
  scrollCount_ = 0;
  cursorKnown_ = false;
  cursorVisible_ = -1;
  lookKnown_ = false;
  // A terminal may reset its scroll region when its size changes.
  regionKnown_ = false;
  savedKnown_ = false;
  titleKnown_ = false;
}

void TerminalRenderer::ForgetCells(uint32_t as) {
  for (uint32_t& cell : shown_) cell = as;
}

void TerminalRenderer::ScrollRows(int top, int bottom, bool up) {
  // A row the terminal does not show takes no part.
  top = std::max(top, firstRow_);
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

// --- Looks -------------------------------------------------------------------

CellLook TerminalRenderer::Look(uint8_t attr, int row) const {
  if (depth_ == ColourDepth::NoColour) {
    return NoColourLookOf(attr, textAttr_, row >= 0 && ((barRows_ >> row) & 1) != 0);
  }
  return looks_[blink_][attr];
}

bool TerminalRenderer::EraseShows(const CellLook& look) const {
  // An erased cell shows no reverse video, and its background is the
  // current one only where the terminal erases in it.
  return !look.reverse && (look.bg < 0 || backColourErase_);
}

bool TerminalRenderer::Shows(uint32_t shown, const uint8_t* cell, int row) const {
  if (shown == CellWord(cell)) return true;
  if (!IsErased(shown) || !IsBlankGlyph(cell[0])) return false;
  CellLook look = Look(cell[1], row);
  return !look.reverse && look.bg == ErasedBackground(shown);
}

int TerminalRenderer::FirstDifference(const ScreenState& image, int row) const {
  const uint8_t* cells = image.cells + row * kScreenCols * 2;
  const uint32_t* shown = shown_ + row * kScreenCols;
  for (int col = 0; col < kScreenCols; ++col) {
    if (!Shows(shown[col], cells + col * 2, row)) return col;
  }
  return -1;
}

void TerminalRenderer::SetLook(const CellLook& look) {
  if (lookKnown_ && look_ == look) return;
  AppendSgr(frame_, lookKnown_, look_, look, depth_);
  look_ = look;
  lookKnown_ = true;
}

// --- The cursor and the scroll region ------------------------------------------

void TerminalRenderer::AppendCursorTo(std::string& out, int col, int row) const {
  // "ESC [ row ; col H", 1-based; "ESC [ row H" for the first column.
  out += seq::kCsi;
  AppendNumber(out, TermRow(row) + 1);
  if (col + originCol_ > 0) {
    out += ';';
    AppendNumber(out, col + originCol_ + 1);
  }
  out += 'H';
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
    int from = TermRow(fromRow), to = TermRow(row);
    if (down == 1 && from != regionBottom_) {
      vertical = seq::kLineFeed;
    } else if (down > 0 && !(from <= regionBottom_ && to > regionBottom_)) {
      AppendStep(vertical, down, 'B');
    } else if (down < 0 && !(from >= regionTop_ && to < regionTop_)) {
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
    if (col == 0 && originCol_ == 0) {
      along = "\r";
    } else if (-right <= kMaxBackspaces) {
      along.assign(static_cast<size_t>(-right), '\b');
    } else {
      AppendStep(along, -right, 'D');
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
  int termTop = TermRow(top), termBottom = TermRow(bottom);
  if (regionKnown_ && regionTop_ == termTop && regionBottom_ == termBottom) return;
  if (termTop == 0 && termBottom == termRows_ - 1) {
    frame_ += seq::kWholeRegion;
  } else {
    frame_ += seq::kCsi;
    AppendNumber(frame_, termTop + 1);
    frame_ += ';';
    AppendNumber(frame_, termBottom + 1);
    frame_ += 'r';
  }
  regionKnown_ = true;
  regionTop_ = termTop;
  regionBottom_ = termBottom;
  cursorKnown_ = false;  // setting the region homes the cursor
}

bool TerminalRenderer::BlanksScrollIn(const CellLook& look) const {
  // On a wider terminal the blanks reach across the surround too, which
  // must keep the terminal's own background.
  return EraseShows(look) && (fullWidth_ || look.bg < 0);
}

void TerminalRenderer::ChooseScrollLook(const ScreenState& image) {
  // The look of the first freed row's first cell, when the blanks a scroll
  // brings in show it, saves writing them; else the look in force, when they
  // show that, or else the terminal's own.
  for (int i = 0; i < kScreenCols * kScreenRows; i += kScreenCols) {
    if (shown_[i] != kFreed) continue;
    CellLook look = Look(image.cells[i * 2 + 1], i / kScreenCols);
    if (BlanksScrollIn(look)) {
      SetLook(look);
    } else if (!(lookKnown_ && BlanksScrollIn(look_))) {
      SetLook(CellLook{});
    }
    return;
  }
}

void TerminalRenderer::EmitScrolls(const ScreenState& image) {
  if (scrollCount_ == 0) return;
  // The rows a scroll brings in are blank in the background of the look in
  // force.
  ChooseScrollLook(image);
  bool blank = lookKnown_ && BlanksScrollIn(look_);
  for (int i = 0; i < scrollCount_; ++i) {
    const Scroll& s = scrolls_[i];
    SetRegion(s.top, s.bottom);
    // A line feed on the bottom margin moves the region up; a reverse index
    // on the top margin moves it down. The column stays.
    int col = cursorKnown_ ? cursorCol_ : 0;
    if (col == kScreenCols - 1) col = 0;
    MoveTo(col, s.up ? s.bottom : s.top);
    frame_ += s.up ? seq::kLineFeed : seq::kReverseIndex;
  }
  scrollCount_ = 0;
  for (uint32_t& cell : shown_) {
    if (cell == kFreed) cell = blank ? ErasedIn(look_) : kUnknown;
  }
}

// --- Drawing a row ---------------------------------------------------------------

int TerminalRenderer::RewriteCost(const ScreenState& image, int row, int col, int end,
                                  const CellLook& as) const {
  const uint8_t* cells = image.cells + row * kScreenCols * 2;
  int bytes = 0;
  for (int c = col; c < end; ++c) {
    const uint8_t* cell = cells + c * 2;
    CellLook look = Look(cell[1], row);
    if (!Shows(shown_[row * kScreenCols + c], cell, row)) return -1;
    if (!(look == as) && !BlankAlike(cell[0], look, as)) return -1;
    char utf8[4];
    bytes += Cp437ToUtf8(cell[0], utf8);
  }
  return bytes;
}

void TerminalRenderer::WriteCells(const ScreenState& image, int row, int col, int end) {
  const uint8_t* cells = image.cells + row * kScreenCols * 2;
  for (int c = col; c < end; ++c) {
    const uint8_t* cell = cells + c * 2;
    CellLook look = Look(cell[1], row);
    // A blank goes out in the look in force when it looks the same there.
    if (lookKnown_ && BlankAlike(cell[0], look, look_)) look = look_;
    SetLook(look);
    char utf8[4];
    int n = Cp437ToUtf8(cell[0], utf8);
    frame_.append(utf8, static_cast<size_t>(n));
    shown_[row * kScreenCols + c] = CellWord(cell);
    // Without auto-wrap the cursor stays on the last column after writing
    // there; elsewhere it moves on by one.
    if (c == kScreenCols - 1 && fullWidth_) {
      cursorKnown_ = false;
    } else {
      cursorRow_ = row;
      cursorCol_ = c + 1;
    }
  }
}

int TerminalRenderer::BlankTail(const ScreenState& image, int row) const {
  // On a wider terminal an erase would reach past column 80.
  if (!fullWidth_) return kScreenCols;
  const uint8_t* cells = image.cells + row * kScreenCols * 2;
  uint8_t attr = cells[(kScreenCols - 1) * 2 + 1];
  if (!EraseShows(Look(attr, row))) return kScreenCols;
  int tail = kScreenCols;
  while (tail > 0 && cells[(tail - 1) * 2 + 1] == attr && IsBlankGlyph(cells[(tail - 1) * 2])) {
    --tail;
  }
  return tail;
}

void TerminalRenderer::EraseToEnd(int col, int row, const CellLook& look) {
  MoveTo(col, row);
  SetLook(look);
  frame_ += seq::kEraseToEnd;
  for (int c = col; c < kScreenCols; ++c) shown_[row * kScreenCols + c] = ErasedIn(look);
}

void TerminalRenderer::RestoreSavedIfShorter(int col, int row, const CellLook& look) {
  if (!(savedKnown_ && savedRow_ == row && savedLook_ == look)) return;
  std::string sgr;
  if (!(lookKnown_ && look_ == look)) AppendSgr(sgr, lookKnown_, look_, look, depth_);
  size_t direct = MoveSequence(col, row).size() + sgr.size();
  // The restore is two bytes, ESC 8.
  if (2 + MoveSequenceFrom(savedCol_, savedRow_, col, row).size() >= direct) return;
  frame_ += seq::kRestoreCursor;
  cursorKnown_ = true;
  cursorCol_ = savedCol_;
  cursorRow_ = savedRow_;
  look_ = savedLook_;
  lookKnown_ = true;
}

size_t TerminalRenderer::RewriteBytes(const ScreenState& image, int row, int start, int col,
                                      const CellLook& look) const {
  size_t reach = start == 0 ? MoveSequence(0, row).size() : 0;
  size_t best = SIZE_MAX;
  for (const CellLook* as : {&look_, &look}) {
    if (as == &look_ && !lookKnown_) continue;
    int cost = RewriteCost(image, row, start, col, *as);
    if (cost >= 0) best = std::min(best, reach + static_cast<size_t>(cost));
  }
  return best;
}

void TerminalRenderer::ReachCell(const ScreenState& image, int row, int col, const CellLook& look) {
  // From the cursor on this row, a rewrite as long as the move is taken;
  // from the row's start it must be shorter.
  size_t best = MoveSequence(col, row).size();
  int from = -1;
  const int starts[2] = {cursorKnown_ && cursorRow_ == row && cursorCol_ < col ? cursorCol_ : -1,
                         col < kRewriteFromStartWithin ? 0 : -1};
  for (int start : starts) {
    if (start < 0) continue;
    size_t bytes = RewriteBytes(image, row, start, col, look);
    if (bytes != SIZE_MAX && bytes < best + (start == 0 ? 0 : 1)) {
      best = bytes;
      from = start;
    }
  }
  if (from >= 0) {
    MoveTo(from, row);
    WriteCells(image, row, from, col);
  } else {
    MoveTo(col, row);
  }
}

void TerminalRenderer::DrawRow(const ScreenState& image, int row) {
  const uint8_t* cells = image.cells + row * kScreenCols * 2;
  const uint32_t* shown = shown_ + row * kScreenCols;
  int tail = BlankTail(image, row);
  for (int col = 0; col < kScreenCols; ++col) {
    const uint8_t* cell = cells + col * 2;
    if (Shows(shown[col], cell, row)) continue;
    CellLook look = Look(cell[1], row);
    if (col >= tail && kScreenCols - col > kEraseToEndBytes) {
      EraseToEnd(col, row, look);
      return;
    }
    // The cursor is on the cell already: the usual case within a run.
    if (!(cursorKnown_ && cursorRow_ == row && cursorCol_ == col)) {
      RestoreSavedIfShorter(col, row, look);
      ReachCell(image, row, col, look);
    }
    WriteCells(image, row, col, col + 1);
  }
}

// --- The steps of a frame ------------------------------------------------------

void TerminalRenderer::DrawNotice() {
  frame_ += seq::kResetLook;
  frame_ += seq::kHome;
  frame_ += seq::kEraseScreen;
  look_ = CellLook{};
  lookKnown_ = true;
  // Lines do not wrap while we draw: the notice is wrapped at spaces into
  // rows of the terminal's width.
  const std::vector<std::string> lines = SmallNoticeLines(termCols_, termRows_);
  for (size_t row = 0; row < lines.size() && row < static_cast<size_t>(termRows_); ++row) {
    frame_ += seq::kCsi;
    AppendNumber(frame_, static_cast<int>(row) + 1);
    frame_ += 'H';
    frame_ += lines[row];
  }
  frame_ += seq::kHideCursor;
  cursorVisible_ = 0;
  cursorKnown_ = false;
  ForgetCells(kUnknown);
}

void TerminalRenderer::StartOver(const ScreenState& image) {
  frame_ += seq::kResetLook;
  look_ = CellLook{};
  lookKnown_ = true;
  // The whole terminal as the scroll region, so that moves may use it.
  if (!(regionKnown_ && regionTop_ == 0 && regionBottom_ == termRows_ - 1)) {
    frame_ += seq::kWholeRegion;
    regionKnown_ = true;
    regionTop_ = 0;
    regionBottom_ = termRows_ - 1;
  }
  // Where the screen fills the terminal, the erase may be in the colours of
  // the text, the most common look; elsewhere the surround keeps the
  // terminal's own background.
  if (fillsTerminal_) {
    uint8_t attr = TextAttribute(image.cells, barRows_);
    CellLook text = Look(attr, -1);
    if (EraseShows(text)) SetLook(text);
  }
  frame_ += seq::kHome;
  frame_ += seq::kEraseScreen;
  // The cursor is home, on the screen's first cell when the screen stands
  // there.
  cursorKnown_ = originCol_ == 0 && originRow_ == 0;
  cursorCol_ = 0;
  cursorRow_ = firstRow_;
  ForgetCells(ErasedIn(look_));
  scrollCount_ = 0;
  repaint_ = false;
}

void TerminalRenderer::ForgetBlinkingCells() {
  if (blink_ == blinkShown_) return;
  for (uint32_t& cell : shown_) {
    if (cell <= 0xFFFF && (cell & 0x8000)) cell = kUnknown;
  }
}

int TerminalRenderer::MarkSameRows(const ScreenState& image, RowFacts& facts) const {
  int changed = 0;
  for (int row = 0; row < kScreenRows; ++row) {
    facts.same[row] = row >= firstRow_ && FirstDifference(image, row) < 0;
    changed += row >= firstRow_ && !facts.same[row];
  }
  return changed;
}

void TerminalRenderer::WeighRows(const ScreenState& image, RowFacts& facts) const {
  for (int row = 0; row < kScreenRows; ++row) {
    facts.cost[row] = 0;
    facts.first[row] = 0;
    if (row < firstRow_) continue;
    const uint8_t* cells = image.cells + row * kScreenCols * 2;
    int bytes = 0;
    for (int col = 0; col < kScreenCols; ++col) {
      char utf8[4];
      bytes += Cp437ToUtf8(cells[col * 2], utf8);
      if (IsBlankGlyph(cells[col * 2])) continue;
      if (facts.cost[row] == 0) facts.first[row] = col;
      facts.cost[row] = bytes;
    }
  }
}

bool TerminalRenderer::ShowsRowAt(const ScreenState& image, const RowFacts& facts, int row,
                                  int from) const {
  const uint8_t* cells = image.cells + row * kScreenCols * 2;
  const uint32_t* shown = shown_ + from * kScreenCols;
  // Most rows differ already in their first non-blank cell.
  const int first = facts.first[row];
  if (shown[first] != CellWord(cells + first * 2)) return false;
  for (int col = 0; col < kScreenCols; ++col) {
    if (!Shows(shown[col], cells + col * 2, row)) return false;
  }
  return true;
}

TerminalRenderer::PageMove TerminalRenderer::WeighMove(const ScreenState& image,
                                                       const RowFacts& facts, int rows,
                                                       bool up) const {
  int top = kScreenRows, bottom = -1, kept = 0;
  for (int row = firstRow_; row + rows < kScreenRows; ++row) {
    // Moving up, row gets what row + rows shows; moving down, row + rows
    // gets what row shows.
    int to = up ? row : row + rows, from = up ? row + rows : row;
    if (facts.cost[to] == 0 || facts.same[to] || !ShowsRowAt(image, facts, to, from)) continue;
    kept += facts.cost[to];
    top = std::min(top, row);
    bottom = std::max(bottom, row + rows);
  }
  if (bottom < 0) return PageMove{};
  // The rows between that were right already are sent again.
  int lost = 0;
  for (int row = top; row <= bottom; ++row) lost += facts.same[row] ? facts.cost[row] : 0;
  return PageMove{kept - lost - (up ? rows : 2 * rows) - kMovedPageOverhead, top, bottom, rows, up};
}

void TerminalRenderer::FindMovedRows(const ScreenState& image) {
  if (scrollCount_ != 0 || !fullWidth_) return;
  RowFacts facts;
  // Only a frame that changes most rows can be a moved page.
  if (MarkSameRows(image, facts) < kScreenRows / 2) return;
  WeighRows(image, facts);
  PageMove best;
  for (bool up : {true, false}) {
    for (int rows = 1; rows < kScreenRows - 1; ++rows) {
      PageMove move = WeighMove(image, facts, rows, up);
      if (move.gain > best.gain) best = move;
    }
  }
  for (int i = 0; i < best.rows; ++i) ScrollRows(best.top, best.bottom, best.up);
}

void TerminalRenderer::DrawRows(const ScreenState& image) {
  // Rows in order, but from the first one whose changes start in the look
  // the terminal is in, so that a frame of two looks (a text row and the
  // status row) switches once, not twice. The scrolls go out before the
  // first row inside their regions is drawn.
  int start = firstRow_;
  for (int row = firstRow_; row < kScreenRows && lookKnown_; ++row) {
    int col = FirstDifference(image, row);
    if (col < 0) continue;
    const uint8_t* cell = image.cells + (row * kScreenCols + col) * 2;
    if (Look(cell[1], row) == look_) {
      start = row;
      break;
    }
  }
  int shownRows = kScreenRows - firstRow_;
  for (int i = 0; i < shownRows; ++i) {
    int row = firstRow_ + (start - firstRow_ + i) % shownRows;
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
      frame_ += seq::kSaveCursor;
      savedKnown_ = true;
      savedCol_ = cursorCol_;
      savedRow_ = cursorRow_;
      savedLook_ = look_;
    }
  }
  EmitScrolls(image);
}

void TerminalRenderer::PlaceCursor(const ScreenState& image) {
  if (image.cursorVisible && image.cursorRow >= firstRow_) {
    MoveTo(image.cursorCol, image.cursorRow);
    if (cursorVisible_ != 1) frame_ += seq::kShowCursor;
    cursorVisible_ = 1;
  } else if (cursorVisible_ != 0) {
    frame_ += seq::kHideCursor;
    cursorVisible_ = 0;
  }
}

void TerminalRenderer::SendTitle(const ScreenState& image) {
  // The title row's text without its surrounding blanks, each byte as its
  // glyph (never a control byte).
  if (titleRow_ < 0) return;
  const uint8_t* row = image.cells + titleRow_ * kScreenCols * 2;
  int begin = 0, end = kScreenCols;
  while (begin < end && IsBlankGlyph(row[begin * 2])) ++begin;
  while (end > begin && IsBlankGlyph(row[(end - 1) * 2])) --end;
  std::string title;
  for (int col = begin; col < end; ++col) {
    char utf8[4];
    title.append(utf8, static_cast<size_t>(Cp437ToUtf8(row[col * 2], utf8)));
  }
  // A blank title row leaves the terminal's title alone.
  if (titleKnown_ ? title == titleSent_ : title.empty()) return;
  frame_ += seq::kTitleBegin;
  frame_ += title;
  frame_ += seq::kTitleEnd;
  titleKnown_ = true;
  titleSent_ = title;
}

void TerminalRenderer::Send() {
  std::string out;
  if (frame_.size() > kSyncFromBytes) {
    // Synchronized output: the terminal shows the frame whole or not at all
    // (terminals that do not know the mode ignore it).
    out.reserve(frame_.size() + sizeof seq::kSyncBegin + sizeof seq::kSyncEnd);
    out += seq::kSyncBegin;
    out += frame_;
    out += seq::kSyncEnd;
  } else {
    out.swap(frame_);
  }
  if (bell_) out += '\a';
  bell_ = false;
  if (!out.empty()) sink_(out.data(), out.size());
}

void TerminalRenderer::Present(const ScreenState& image) {
  if (!dirty_) return;
  dirty_ = false;
  frame_.clear();
  blink_ = image.blinkEnabled;
  if (tooSmall_) {
    // No scroll is queued here: the resize that made the terminal too small
    // dropped them, and none is taken while it stays so.
    if (repaint_) DrawNotice();
    repaint_ = false;
  } else {
    // Without colours every look depends on the text's attribute.
    if (depth_ == ColourDepth::NoColour && TextAttribute(image.cells, barRows_) != textAttr_) {
      textAttr_ = TextAttribute(image.cells, barRows_);
      repaint_ = true;
    }
    if (repaint_) {
      StartOver(image);
    } else {
      ForgetBlinkingCells();
      FindMovedRows(image);
    }
    blinkShown_ = blink_;
    DrawRows(image);
    PlaceCursor(image);
    SendTitle(image);
  }
  Send();
}
