// The viewer's working record and the globals that live as long as the run:
// the document, the page, Find and Repeat, printing and saving, the colour
// roles, the adapter, what the header line allows, the Find text and the
// output channel. Shared by the viewer, search and output; defined in
// viewer_state.cpp. The console keeps its own (drawAttr, insertMode,
// editAccepted, extendedKey and the screen cells' globals) in its headers, as
// the layer below cannot see this one.
#pragma once

#include <cstdint>

#include "console/short_string.h"
#include "console/text_file.h"
#include "machine/screen.h"

constexpr int kLineStartsSize = 7000;

// The screen: the title row, the page's text rows, the status row.
constexpr int kPageRows = kStatusRow - kTitleRow - 1;
constexpr uint8_t kFirstTextRow = kTitleRow + 1;
constexpr uint8_t kLastTextRow = kFirstTextRow + kPageRows - 1;
// A page down or up moves by a page less the line that stays in view.
constexpr int kPageStep = kPageRows - 1;

// The viewer's working record: one global, shared by the viewer, search and
// output. Text positions are 1-based (TextAt(p)); line numbers count body
// lines from 1. Grouped by the part of the program that writes the fields.
struct ViewerState {
  // --- The document: set at start-up, read by everyone ------------------
  const uint8_t* textPtr;                    // the block's text: textPtr[p - 1] is position p
  uint16_t textEnd;                          // the position of the text's last byte
  uint16_t bodyStart;                        // the first position after the header line
  uint16_t lineCount;                        // body lines
  uint16_t lineStarts[kLineStartsSize + 1];  // 1-based: where body line n starts
  uint8_t savedAttr;                         // the attribute the program found, for the end
  ShortString argText;                       // the colour word of the command line (schemes)

  // --- The page: written by the painter and the movement keys -----------
  uint16_t lastLine;  // the body line shown on the page's last row painted so far
  uint16_t nextPos;   // the position the painter reads the next line from
  uint16_t column;    // the painter's working column, 1..81 (81: past the row)
  uint8_t key;        // the key being acted on, upper-cased (the painter looks for Up)

  // --- Find and Repeat (search) ------------------------------------------
  uint16_t repeatPos;     // where the last match ended: Repeat searches on from here
  uint16_t scanPos;       // where the last scan stopped
  uint16_t patternIndex;  // how much of the pattern matched so far
  uint8_t patternLength;  // the length of the pattern being matched
  bool notFound;          // the last search ended without a match

  // --- Printing and saving (output) ---------------------------------------
  int32_t pageLength;    // printed lines per page, as the user last gave it
  uint16_t pageNumber;   // the page being printed
  uint16_t linesOnPage;  // lines printed on it so far
  bool midLine;          // the last byte sent was not a line end
};

extern ViewerState viewer;
// The colour roles.
extern uint8_t normalAttr;
extern uint8_t highlightAttr;
extern uint8_t barAttr;
// kMonoAdapter, kCgaAdapter or kEgaVgaAdapter (console/screen_cells.h).
extern uint8_t AdapterType;

// Printing is offered (header letter "p"), or printing and saving (letter
// "f"): read from the header line at start-up.
extern bool printAllowed;
extern bool fileAllowed;

// The last Find text, 0..28 characters; Repeat looks for it again.
extern ShortString SearchPattern;

// The one output channel for the printer and the saved file.
extern TextFile OutputChannel;
// True while the channel is open on a file, false on the printer.
extern bool fileMode;
// After every EmitChar: the output of that byte failed.
extern bool outputError;

// The text byte at 1-based position p.
inline uint8_t TextAt(uint16_t p) {
  return viewer.textPtr[p - 1];
}
