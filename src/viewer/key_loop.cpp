#include "viewer/key_loop.h"

#include "console/console.h"
#include "console/keyboard.h"
#include "output/print_dialogue.h"
#include "search/links.h"
#include "search/search.h"
#include "viewer/document_block.h"
#include "viewer/painter.h"
#include "viewer/status_row.h"
#include "viewer/viewer.h"

namespace {

void LineDown() {
  if (viewer.lastLine < viewer.lineCount) {
    ScrollText(false);
    viewer.nextPos = viewer.lineStarts[viewer.lastLine + 1];
    PaintLine(24);
  }
}

void LineUp() {
  if (viewer.lastLine > 23) {
    ScrollText(true);
    viewer.nextPos = viewer.lineStarts[viewer.lastLine - 23];
    viewer.lastLine = static_cast<uint16_t>(viewer.lastLine - 2);
    PaintLine(2);
  }
}

void PageDown() {
  if (viewer.lastLine < viewer.lineCount) {
    if (viewer.lastLine + 22 > viewer.lineCount) {
      viewer.lastLine = static_cast<uint16_t>(viewer.lineCount - 23);
      viewer.nextPos = viewer.lineStarts[viewer.lastLine + 1];
    } else {
      viewer.nextPos = viewer.lineStarts[viewer.lastLine];
      viewer.lastLine = static_cast<uint16_t>(viewer.lastLine - 1);
    }
    PaintPage();
  }
}

void PageUp() {
  if (viewer.lastLine > 45) {
    viewer.lastLine = static_cast<uint16_t>(viewer.lastLine - 45);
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
  if (viewer.lineCount > 23) {
    viewer.lastLine = static_cast<uint16_t>(viewer.lineCount - 23);
    viewer.nextPos = viewer.lineStarts[viewer.lastLine + 1];
    PaintPage();
  }
}

// Extended keys and Space. The key has been upper-cased like every other, so
// some function-key combinations arrive as a movement key's code.
void Movement(uint8_t key) {
  switch (key) {
    case 80:  // Down, Alt-F9 (112)
    case 32:  // Space, Alt-D
      LineDown();
      break;
    case 72:  // Up, Alt-F1 (104)
      LineUp();
      break;
    case 81:  // PgDn, Alt-F10 (113)
      PageDown();
      break;
    case 73:  // PgUp, Alt-F2 (105)
      PageUp();
      break;
    case 71:   // Home, Ctrl-F10 (103)
    case 132:  // Ctrl-PgUp
      Top();
      break;
    case 79:  // End, Alt-F8 (111)
    case 86:  // Ctrl-PgDn (118), Shift-F3
      Bottom();
      break;
    case 155:  // Alt-Left
      GoBack();
      break;
    default:
      break;
  }
}

void Command(uint8_t key) {
  if (key == 27) ExitViewer();
  if (key == 8) {  // Backspace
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
    viewer.key = UpperCaseChar(ReadKeyCode());
    if (extendedKey || viewer.key == 32) {
      Movement(viewer.key);
    } else {
      Command(viewer.key);
    }
  }
}
