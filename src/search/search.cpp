#include "search/search.h"

#include "console/console.h"
#include "console/line_editor.h"
#include "console/screen_cells.h"
#include "machine/machine.h"
#include "machine/screen.h"
#include "search/scan_rule.h"
#include "viewer/cell_walker.h"
#include "viewer/document_block.h"
#include "viewer/painter.h"
#include "viewer/status_row.h"
#include "viewer/viewer_state.h"

namespace {

constexpr uint8_t kFieldWidth = 28;

// The greatest line in 1..lineCount that starts at or before pos.
uint16_t LineHolding(uint16_t pos) {
  uint16_t low = 1, high = viewer.lineCount;
  while (low < high) {
    uint16_t mid = static_cast<uint16_t>((low + high + 1) / 2);
    if (viewer.lineStarts[mid] <= pos) {
      low = mid;
    } else {
      high = static_cast<uint16_t>(mid - 1);
    }
  }
  return low;
}

}  // namespace

void SearchCommand(uint8_t key) {
  if (key == 'F') {
    WritePrompt(Str("Find: "));
    machine->StatusRowShows(StatusRowUse::Field, 7 + kFieldWidth - 1);
    SearchPattern = EditField(7, kStatusRow, SearchPattern, kFieldWidth, editAccepted);
    drawAttr = normalAttr;
    Truncate(SearchPattern, kFieldWidth);
    ShowHelpBar();
  }
  // For Repeat, editAccepted is whatever the last field of the program left:
  // after any field ended with Esc, Repeat waits for a field ended with Enter.
  if (SearchPattern.length == 0 || editAccepted == 0) return;

  const ShortString searching = Str("Searching . . . ");
  WriteAt(1, kStatusRow, kFieldAttr, searching);
  machine->StatusRowShows(StatusRowUse::Message, searching.length);
  // Before the first match repeatPos stands just before the body, so Repeat
  // then searches the whole body.
  bool found =
      ScanForMatch(key == 'F' ? static_cast<uint16_t>(viewer.bodyStart - 1) : viewer.repeatPos);
  ShowHelpBar();
  ShowStatus();
  if (!found) {
    ShowTimedMessage(Str("    NOT FOUND  "));
    return;
  }
  viewer.repeatPos = viewer.scanPos;
  ShowMatch();
}

void ShowMatch() {
  uint16_t m = LineHolding(viewer.repeatPos);
  uint16_t first = m >= 11 ? static_cast<uint16_t>(m - 10) : 1;
  viewer.lastLine = static_cast<uint16_t>(first - 1);
  viewer.nextPos = viewer.lineStarts[first];
  PaintPage();
  ShowStatus();
  uint8_t row = static_cast<uint8_t>(m - first + 2);
  // A fixed colour, whatever the scheme, so that it stands out on every one;
  // where the text itself has that colour (scheme 14), its inverse (A1h).
  uint8_t attr = IsColourScreen() ? MakeAttr(10, 1) : MakeAttr(0, 7);
  if (attr == normalAttr) attr = MakeAttr(attr >> 4, attr & 0x0F);
  HighlightMatch(row, attr);
}

void HighlightMatch(uint8_t row, uint8_t attr) {
  // The column the painter gives the match's first character.
  const uint16_t matchStart = MatchStart();
  const uint16_t lineStart = viewer.lineStarts[LineHolding(viewer.repeatPos)];
  CellWalker w = WalkFrom(lineStart);
  WalkTo(w, matchStart > lineStart ? static_cast<size_t>(matchStart - lineStart) : 0);
  uint32_t col = w.column;
  // The match's characters as the document has them, without the style codes
  // and hidden targets between them.
  uint16_t p = matchStart;
  while (p <= viewer.repeatPos) {
    uint8_t b = TextAt(p);
    if (b == kLinkMark) {
      p = SkipHiddenTarget(p);
    } else if (IsStyleCode(b)) {
      ++p;
    } else {
      // A line wider than the row is cut at column 80; so is its highlight.
      if (col <= kScreenCols) WriteAt(static_cast<uint8_t>(col), row, attr, Str(&b, 1));
      ++col;
      ++p;
    }
  }
}
