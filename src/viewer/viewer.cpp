#include "viewer/viewer.h"

#include <cstring>

#include "console/console.h"
#include "console/line_editor.h"
#include "console/screen_cells.h"
#include "machine/machine.h"
#include "machine/screen.h"
#include "search/links.h"
#include "viewer/cell_walker.h"
#include "viewer/colour_schemes.h"
#include "viewer/document_block.h"
#include "viewer/key_loop.h"
#include "viewer/painter.h"
#include "viewer/status_row.h"

void ViewDocument() {
  const DocumentBlock& block = TheDocument();
  viewer.textPtr = block.text;
  SearchPattern.length = 0;
  ForgetLinksFollowed();
  viewer.savedAttr = drawAttr;
  // The title row, the text rows and the status row, for the front end.
  ScreenLayout layout;
  layout.titleRow = kTitleRow;
  layout.barRows = 1u << (kTitleRow - 1) | 1u << (kStatusRow - 1);
  machine->SetScreenLayout(layout);
  SetTextMode();
  if (!IsColourScreen()) {
    AdapterType = kMonoAdapter;
  } else if (!IsEgaVga()) {
    AdapterType = kCgaAdapter;
  } else {
    AdapterType = kEgaVgaAdapter;
  }
  SetBrightBackgrounds(AdapterType);
  ChooseColours();
  HideCursor();
  viewer.pageLength = 66;
  insertMode = true;

  // The header line: an option letter, the title, a CR.
  viewer.bodyStart = 1;
  printAllowed = false;
  fileAllowed = false;
  uint16_t textEnd = static_cast<uint16_t>(TextLengthOf(block) - 1);
  uint8_t first = TextAt(1);
  if (IsHeaderLetter(first)) {
    uint16_t p = 1;
    while (p < textEnd && TextAt(p) != kCR) ++p;
    viewer.bodyStart = static_cast<uint16_t>(p + 1);
    fileAllowed = first == 'f';
    printAllowed = first == 'p';
  }
  viewer.nextPos = viewer.bodyStart;
  viewer.textEnd = textEnd;
  // Repeat before any match searches from the start of the body.
  viewer.repeatPos = static_cast<uint16_t>(viewer.bodyStart - 1);
  editAccepted = 0;
  BuildLineIndex();
  if (viewer.bodyStart > 1) PaintTitle();
  ShowHelpBar();
  // The page from the start line the front end was given, as a followed
  // link shows it; with none, from the top.
  ShowPlace(machine->StartLine());
  KeyLoop();
}

void BuildLineIndex() {
  viewer.lineStarts[1] = viewer.bodyStart;
  uint16_t n = 1;
  // Each CR of the body starts the next line; memchr finds them without a
  // test per byte.
  const uint8_t* end = viewer.textPtr + viewer.textEnd;  // one past the body
  const uint8_t* p = viewer.textPtr + (viewer.bodyStart - 1);
  while (p < end) {
    const void* cr = std::memchr(p, kCR, static_cast<size_t>(end - p));
    if (cr == nullptr) break;
    p = static_cast<const uint8_t*>(cr) + 1;
    ++n;
    viewer.lineStarts[n] = static_cast<uint16_t>(p - viewer.textPtr + 1);
  }
  viewer.scanPos = static_cast<uint16_t>(viewer.textEnd + 1);
  if (TextAt(viewer.textEnd) != kCR) {
    ++n;
    viewer.lineStarts[n] = static_cast<uint16_t>(viewer.lineStarts[n - 1] + 1);
  }
  viewer.lineCount = static_cast<uint16_t>(n - 1);
}

void PaintTitle() {
  // The title row is built whole and written at once. Its last column always
  // stays blank, so the scan stops once the title has reached it.
  ShortString row = Replicate(' ', kScreenCols);
  // The title stands between the option letter and the CR before bodyStart.
  const size_t length = viewer.bodyStart > 3 ? viewer.bodyStart - 3u : 0;
  CellWalker w = WalkTitle(viewer.textPtr + 1, length);
  for (; !AtLineEnd(w) && w.column < kScreenCols; StepCell(w)) {
    // A tab's spaces already stand there.
    if (CellAt(w) == Cell::kGlyph) row.bytes[w.column - 1] = ByteAt(w);
  }
  viewer.scanPos = static_cast<uint16_t>(w.at + 2);
  viewer.column = static_cast<uint16_t>(w.column);
  WriteAt(1, kTitleRow, barAttr, row);
}
