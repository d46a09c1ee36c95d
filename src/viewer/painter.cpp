#include "viewer/painter.h"

#include "console/console.h"
#include "console/screen_cells.h"
#include "machine/key_codes.h"
#include "machine/screen.h"
#include "viewer/document_block.h"
#include "viewer/viewer_state.h"

namespace {

// The working column once it has passed the row's last column.
constexpr int kPastRow = kScreenCols + 1;

// Writes `count` spaces at viewer.column of `row`, within the row.
void WriteSpaces(uint8_t row, int count) {
  if (viewer.column > kScreenCols) return;
  int room = kPastRow - viewer.column;
  if (count > room) count = room;
  if (count > 0) {
    WriteAt(static_cast<uint8_t>(viewer.column), row, drawAttr,
            Replicate(' ', static_cast<uint8_t>(count)));
  }
}

// Moves the working column on by `width`. Past the row's end the column
// stays at kPastRow, so that a line of any length can never bring it round to the
// row's start again.
void Advance(uint32_t width) {
  uint32_t next = viewer.column + width;
  viewer.column = static_cast<uint16_t>(next > kPastRow ? kPastRow : next);
}

// A run of characters in one colour, written in one go.
struct Run {
  uint8_t row;
  uint8_t column;
  ShortString text;
};

void Flush(Run& run) {
  if (run.text.length > 0) WriteAt(run.column, run.row, drawAttr, run.text);
  run.text.length = 0;
}

// Adds the character b at viewer.column to the run; a character past the
// row's end is cut.
void AddToRun(Run& run, uint8_t b) {
  if (viewer.column > kScreenCols) return;
  if (run.text.length == 0) run.column = static_cast<uint8_t>(viewer.column);
  AppendChar(run.text, b);
}

}  // namespace

CellWalker WalkFrom(uint16_t pos) {
  const size_t length = pos <= viewer.textEnd ? viewer.textEnd - pos + 1u : 0;
  return WalkLine(viewer.textPtr + pos - 1, length);
}

void PaintLine(uint8_t row) {
  viewer.column = 1;
  if (row == kFirstTextRow) drawAttr = normalAttr;
  if (viewer.lastLine + 1 > viewer.lineCount && viewer.key != kUpScan) {
    WriteAt(1, row, drawAttr, Replicate(' ', kScreenCols));
  } else {
    // A run of characters in one colour goes out in one write. A line wider
    // than the row is cut at column 80; nextPos still steps over all of it.
    Run run = {row, 1, {}};
    for (CellWalker w = WalkFrom(viewer.nextPos); !AtLineEnd(w); StepCell(w)) {
      const uint8_t b = ByteAt(w);
      const Cell cell = CellAt(w);
      switch (cell) {
        case Cell::kTab:
          Flush(run);
          WriteSpaces(row, 8);
          break;
        case Cell::kStyleCode:
          Flush(run);
          drawAttr = IsStyleOn(b) ? highlightAttr : normalAttr;
          break;
        case Cell::kGlyph:
          AddToRun(run, b);
          break;
        case Cell::kLinkMark:
        case Cell::kTargetDigit:
          break;  // a link's mark and hidden target: nothing is written
      }
      ++viewer.nextPos;
      Advance(WidthOf(cell));
    }
    Flush(run);
    WriteSpaces(row, kPastRow - viewer.column);
    ++viewer.nextPos;  // over the CR that ended the line
  }
  ++viewer.lastLine;
}

void PaintPage() {
  for (uint8_t row = kFirstTextRow; row <= kLastTextRow; ++row) PaintLine(row);
}

void ScrollText(bool insert) {
  SetWindow(1, kFirstTextRow, kScreenCols, kLastTextRow);
  SetCursorPos(1, 1);
  if (insert) {
    InsertLine();
  } else {
    DeleteLine();
  }
  SetWindow(1, 1, kScreenCols, kScreenRows);
}

void ShowStatus() {
  uint8_t remembered = drawAttr;
  drawAttr = barAttr;
  WriteAt(1, kStatusRow, barAttr, Str(viewer.lastLine >= viewer.lineCount ? " End   " : " More.."));
  SetCursorPos(76, kStatusRow);
  ConsoleWriteNumber(viewer.lastLine, 4);
  WriteAt(kScreenCols, kStatusRow, barAttr, Str(" "));
  drawAttr = remembered;
}
