#include "search/links.h"

#include "console/console.h"
#include "machine/machine.h"
#include "machine/screen.h"
#include "viewer/cell_walker.h"
#include "viewer/document_block.h"
#include "viewer/painter.h"
#include "viewer/status_row.h"
#include "viewer/viewer_state.h"

namespace {

constexpr int kTargetDigits = 4;

// The top lines of the pages that links left, oldest first; the oldest is
// forgotten when a link is followed with the list full.
uint16_t backTops[kBackDepth];
int backCount = 0;

uint16_t PageTop() {
  return static_cast<uint16_t>(viewer.lastLine - (kPageRows - 1));
}

// Whether the digit at p stands as a link: style codes may stand between it
// and its LinkMark. q is left on the first byte after the style codes.
bool IsLinkDigit(uint16_t p, uint16_t& q) {
  q = static_cast<uint16_t>(p + 1);
  while (q <= viewer.textEnd && IsStyleCode(TextAt(q))) ++q;
  return q <= viewer.textEnd && TextAt(q) == kLinkMark;
}

void RememberPage(uint16_t top) {
  if (backCount == kBackDepth) {
    for (int i = 1; i < kBackDepth; ++i) backTops[i - 1] = backTops[i];
    --backCount;
  }
  backTops[backCount++] = top;
}

// Paints the page whose top row shows line `top`.
void ShowPageFrom(uint16_t top) {
  viewer.lastLine = static_cast<uint16_t>(top - 1);
  viewer.nextPos = viewer.lineStarts[top];
  PaintPage();
}

// Follows the link whose LinkMark stands at q, from the page whose top line
// is `top`.
void FollowLinkMark(uint16_t top, uint16_t q);

}  // namespace

void FollowLink(uint8_t digit) {
  // The page's top line, then byte by byte in reading order until the end of
  // its 23rd row or of the document: the first link with this digit wins.
  const uint16_t top = PageTop();
  uint16_t p = viewer.lineStarts[top];
  int lineEnds = 0;
  uint16_t q = 0;
  for (;;) {
    if (p > viewer.textEnd) return;
    uint8_t b = TextAt(p);
    if (b == kCR && ++lineEnds == kPageRows) return;
    if (b != digit) {
      ++p;
      continue;
    }
    if (IsLinkDigit(p, q)) break;
    p = q;  // a plain digit; the byte after it is examined like any other
  }
  FollowLinkMark(top, q);
}

namespace {

void FollowLinkMark(uint16_t top, uint16_t q) {
  // Every digit of the target is hidden, but only the first four count.
  ShortString targetText;
  ++q;
  while (q <= viewer.textEnd && IsDigitChar(TextAt(q))) {
    if (targetText.length < kTargetDigits) AppendChar(targetText, TextAt(q));
    ++q;
  }
  int32_t target = 0;
  uint16_t errorPos = 0;
  ParseNumber(targetText, target, errorPos);
  if (errorPos == 0 && target >= 1 && target <= viewer.lineCount) {
    RememberPage(top);
    ShowPageFrom(static_cast<uint16_t>(target));
    machine->LinkFollowed(static_cast<uint16_t>(target));
  } else {
    SoundBell();
    ShowTimedMessage(Str("Invalid line number"));
  }
}

}  // namespace

void ForgetLinksFollowed() {
  backCount = 0;
}

bool GoBack() {
  if (backCount == 0) return false;
  ShowPageFrom(backTops[--backCount]);
  return true;
}

void ShowPlace(uint16_t line) {
  if (line > viewer.lineCount) {
    // The last page, as End shows it; a body shorter than a page stays at
    // its top.
    line =
        viewer.lineCount > kPageRows ? static_cast<uint16_t>(viewer.lineCount - kPageRows + 1) : 1;
  }
  ShowPageFrom(line < 1 ? 1 : line);
}

void ActOnEvent() {
  const FrontEndEvent event = machine->LastEvent();
  switch (event.kind) {
    case EventKind::Click: {
      const uint16_t pos = LinkShownAt(event.col, event.row);
      uint16_t q = 0;
      if (pos != kNoLink && IsLinkDigit(pos, q)) FollowLinkMark(PageTop(), q);
      break;
    }
    case EventKind::Back:
      if (!GoBack()) ShowPlace(event.line);
      break;
    case EventKind::Forward:
      RememberPage(PageTop());
      ShowPlace(event.line);
      break;
    case EventKind::None:
      break;
  }
}

void TellPlaceAndLinks() {
  // Each row's line walked once, as the painter shows it: the digits 1..9
  // in columns 1..80 that stand as links.
  static uint16_t cells[kPageRows * kScreenCols];
  int count = 0;
  const uint16_t top = PageTop();
  for (int row = 0; row < kPageRows && top + row <= viewer.lineCount; ++row) {
    const uint16_t start = viewer.lineStarts[top + row];
    for (CellWalker w = WalkFrom(start); !AtLineEnd(w) && w.column <= kScreenCols; StepCell(w)) {
      const uint8_t b = ByteAt(w);
      uint16_t q = 0;
      if (CellAt(w) == Cell::kGlyph && b >= '1' && b <= '9' &&
          IsLinkDigit(static_cast<uint16_t>(start + w.at), q)) {
        cells[count++] =
            static_cast<uint16_t>((kFirstTextRow - 1 + row) * kScreenCols + w.column - 1);
      }
    }
  }
  machine->LinkCellsShown(cells, count);
  machine->PlaceShown(top);
}

uint16_t LinkShownAt(int col, int row) {
  if (col < 1 || col > 80 || row < kFirstTextRow || row > kLastTextRow) return kNoLink;
  const int line = PageTop() + (row - kFirstTextRow);
  if (line < 1 || line > viewer.lineCount) return kNoLink;
  // The byte the painter shows in that cell, when it is a digit standing as
  // a link.
  CellWalker w = WalkFrom(viewer.lineStarts[line]);
  if (!WalkToColumn(w, static_cast<uint32_t>(col)) || CellAt(w) != Cell::kGlyph) return kNoLink;
  const uint16_t p = static_cast<uint16_t>(viewer.lineStarts[line] + w.at);
  uint16_t q = 0;
  return ByteAt(w) >= '1' && ByteAt(w) <= '9' && IsLinkDigit(p, q) ? p : kNoLink;
}
