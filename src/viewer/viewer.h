// The viewer's working record, its start-up, the line index, the title row
// and the shut-down.
#pragma once

#include <cstdint>

#include "console/short_string.h"

constexpr int kLineStartsSize = 7000;

// The screen: the title on row 1, the page's text rows, the status row 25.
constexpr int kPageRows = 23;
constexpr uint8_t kFirstTextRow = 2;
constexpr uint8_t kLastTextRow = kFirstTextRow + kPageRows - 1;
// A page down or up moves by a page less the line that stays in view.
constexpr int kPageStep = kPageRows - 1;

struct ViewerState {
  uint16_t repeatPos;
  uint16_t patternIndex;
  uint8_t patternLength;
  bool midLine;
  uint8_t savedAttr;
  uint16_t pageNumber;
  uint16_t bodyStart;
  uint16_t column;
  const uint8_t* textPtr;  // the block's text: textPtr[p - 1] is position p
  uint16_t linesOnPage;
  uint16_t lastLine;
  uint16_t scanPos;
  uint16_t lineCount;
  uint16_t nextPos;
  uint16_t textEnd;
  ShortString argText;
  uint8_t key;
  uint16_t lineStarts[kLineStartsSize + 1];  // 1-based: lineStarts[1..7000]
  bool notFound;
  int32_t pageLength;
};

extern ViewerState viewer;
// The colour roles.
extern uint8_t normalAttr;
extern uint8_t highlightAttr;
extern uint8_t barAttr;
// kMonoAdapter, kCgaAdapter or kEgaVgaAdapter (console/screen_cells.h).
extern uint8_t AdapterType;

// The text byte at 1-based position p.
inline uint8_t TextAt(uint16_t p) {
  return viewer.textPtr[p - 1];
}

// Start-up, then the key loop; ends the program.
[[noreturn]] void ViewDocument();
void BuildLineIndex();
void PaintTitle();
[[noreturn]] void ExitViewer();
