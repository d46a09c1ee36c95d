/*
 * Turns each key into a page movement, a search, a followed link, printing or the end. The
 * movements share one method: they set viewer.lastLine to the line before the first one to paint
 * and viewer.nextPos to that line's start, then call PaintLine or PaintPage, which adds one to
 * lastLine for each row. Between keys lastLine thus belongs to the bottom row, and exceeds
 * lineCount when the page ends in blank rows.
 */
#include "viewer/key_loop.h"

#include "console/console.h"
#include "console/keyboard.h"
#include "console/screen_cells.h"
#include "machine/key_codes.h"
#include "output/print_dialogue.h"
#include "search/links.h"
#include "search/search.h"
#include "viewer/document_block.h"
#include "viewer/painter.h"
#include "viewer/status_row.h"
#include "viewer/viewer_state.h"

namespace {

void LineDown() {
  if (viewer.lastLine < viewer.lineCount) {
    ScrollText(false);
    // LineUp leaves nextPos just after the top row's line, so the start is looked up afresh.
    viewer.nextPos = viewer.lineStarts[viewer.lastLine + 1];
    PaintLine(kLastTextRow);
  }
}

void LineUp() {
  if (viewer.lastLine > kPageRows) {
    ScrollText(true);
    viewer.nextPos = viewer.lineStarts[viewer.lastLine - kPageRows];
    viewer.lastLine = static_cast<uint16_t>(viewer.lastLine - 2);
    PaintLine(kFirstTextRow);
  }
}

void PageDown() {
  if (viewer.lastLine < viewer.lineCount) {
    if (viewer.lastLine + kPageStep > viewer.lineCount) {
      viewer.lastLine = static_cast<uint16_t>(viewer.lineCount - kPageRows);
      viewer.nextPos = viewer.lineStarts[viewer.lastLine + 1];
    } else {
      // The bottom line becomes the next page's top: from lastLine 23 the page shows 23..45.
      viewer.nextPos = viewer.lineStarts[viewer.lastLine];
      viewer.lastLine = static_cast<uint16_t>(viewer.lastLine - 1);
    }
    PaintPage();
  }
}

void PageUp() {
  // From the page's last line back over this page and one step more.
  if (viewer.lastLine > kPageRows + kPageStep) {
    viewer.lastLine = static_cast<uint16_t>(viewer.lastLine - (kPageRows + kPageStep));
    viewer.nextPos = viewer.lineStarts[viewer.lastLine + 1];
  } else {
    viewer.lastLine = 0;
    viewer.nextPos = viewer.lineStarts[1];
  }
  PaintPage();
}

void Top() {
  viewer.nextPos = viewer.lineStarts[1];
  viewer.lastLine = 0;
  PaintPage();
}

void Bottom() {
  if (viewer.lineCount > kPageRows) {
    // With 100 lines this stores 77, and the page shows 78..100.
    viewer.lastLine = static_cast<uint16_t>(viewer.lineCount - kPageRows);
    viewer.nextPos = viewer.lineStarts[viewer.lastLine + 1];
    PaintPage();
  }
}

// Extended keys and Space. The key has been upper-cased like every other, so
// some function-key combinations arrive as a movement key's code.
void Movement(uint8_t key) {
  switch (key) {
    case kDownScan:  // Down, Alt-F9 (112)
    case kSpace:     // Space, Alt-D
      LineDown();
      break;
    case kUpScan:  // Up, Alt-F1 (104)
      LineUp();
      break;
    case kPgDnScan:  // PgDn, Alt-F10 (113)
      PageDown();
      break;
    case kPgUpScan:  // PgUp, Alt-F2 (105)
      PageUp();
      break;
    case kHomeScan:      // Home, Ctrl-F10 (103)
    case kCtrlPgUpScan:  // Ctrl-PgUp
      Top();
      break;
    case kEndScan:                     // End, Alt-F8 (111)
    case kCtrlPgDnScan - ('a' - 'A'):  // Ctrl-PgDn (118), Shift-F3 (86)
      Bottom();
      break;
    case kAltLeftScan:
      GoBack();
      break;
    case kEventScan:  // a click, the browser's Back or Forward
      ActOnEvent();
      break;
    default:
      break;
  }
}

void Command(uint8_t key) {
  if (key == kEsc) ExitViewer();
  if (key == kBackspace) {
    GoBack();
  } else if (key >= '1' && key <= '9') {
    FollowLink(key);
  } else if (key == 'F' || key == 'R') {
    SearchCommand(key);
  } else if (key == 'P' && (printAllowed || fileAllowed)) {
    PrintDocument();
    ShowHelpBar();
  }
}

}  // namespace

void KeyLoop() {
  for (;;) {
    ShowStatus();
    TellPlaceAndLinks();
    // Kept in viewer.key because PaintLine looks there for kUpScan, to paint a real line on top
    // even when lastLine is past the end.
    viewer.key = UpperCaseChar(ReadKeyCode());
    // Codes overlap: 80 is Down when extendedKey is set and 'P' when it is not.
    if (extendedKey || viewer.key == kSpace) {
      Movement(viewer.key);
    } else {
      Command(viewer.key);
    }
  }
}

void ExitViewer() {
  SetBlinking(AdapterType);
  drawAttr = viewer.savedAttr;
  // Covers the title and status rows too, not just the text area.
  for (uint8_t row = 1; row <= kScreenRows; ++row) {
    WriteAt(1, row, viewer.savedAttr, Replicate(' ', kScreenCols));
  }
  SetCursorPos(1, 1);
  ShowCursor();
  Halt(0);
}
