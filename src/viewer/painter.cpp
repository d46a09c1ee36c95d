#include "viewer/painter.h"

#include "console/console.h"
#include "console/screen_cells.h"
#include "machine/key_codes.h"
#include "viewer/document_block.h"
#include "viewer/viewer.h"

namespace {

// Writes `count` spaces at viewer.column of `row`, within the row.
void WriteSpaces(uint8_t row, int count) {
  if (viewer.column > 80) return;
  int room = 81 - viewer.column;
  if (count > room) count = room;
  if (count > 0) {
    WriteAt(static_cast<uint8_t>(viewer.column), row, drawAttr,
            Replicate(' ', static_cast<uint8_t>(count)));
  }
}

// Moves the working column on by `width`. Past the row's end the column
// stays at 81, so that a line of any length can never bring it round to the
// row's start again.
void Advance(int width) {
  int next = viewer.column + width;
  viewer.column = static_cast<uint16_t>(next > 81 ? 81 : next);
}

}  // namespace

void PaintLine(uint8_t row) {
  viewer.column = 1;
  if (row == kFirstTextRow) drawAttr = normalAttr;
  if (viewer.lastLine + 1 > viewer.lineCount && viewer.key != kUpScan) {
    WriteAt(1, row, drawAttr, Replicate(' ', 80));
  } else {
    // A run of characters in one colour goes out in one write. A line wider
    // than the row is cut at column 80; nextPos still steps over all of it.
    ShortString run;
    uint8_t runCol = 1;
    auto flush = [&] {
      if (run.length > 0) WriteAt(runCol, row, drawAttr, run);
      run.length = 0;
    };
    while (viewer.nextPos <= viewer.textEnd && TextAt(viewer.nextPos) != kCR) {
      uint8_t b = TextAt(viewer.nextPos);
      if (b == kTab) {
        flush();
        WriteSpaces(row, 8);
        ++viewer.nextPos;
        Advance(8);
      } else if (b == kLinkMark) {
        // The mark and the digits of the target right after it take no column.
        ++viewer.nextPos;
        while (viewer.nextPos <= viewer.textEnd && IsDigitChar(TextAt(viewer.nextPos))) {
          ++viewer.nextPos;
        }
      } else if (IsStyleCode(b)) {
        flush();
        ++viewer.nextPos;
        drawAttr = IsStyleOn(b) ? highlightAttr : normalAttr;
      } else {
        if (viewer.column <= 80) {
          if (run.length == 0) runCol = static_cast<uint8_t>(viewer.column);
          AppendChar(run, b);
        }
        ++viewer.nextPos;
        Advance(1);
      }
    }
    flush();
    WriteSpaces(row, 81 - viewer.column);
    ++viewer.nextPos;  // over the CR that ended the line
  }
  ++viewer.lastLine;
}

void PaintPage() {
  for (uint8_t row = kFirstTextRow; row <= kLastTextRow; ++row) PaintLine(row);
}

void ScrollText(bool insert) {
  SetWindow(1, kFirstTextRow, 80, kLastTextRow);
  SetCursorPos(1, 1);
  if (insert) {
    InsertLine();
  } else {
    DeleteLine();
  }
  SetWindow(1, 1, 80, 25);
}

void ShowStatus() {
  uint8_t remembered = drawAttr;
  drawAttr = barAttr;
  WriteAt(1, 25, barAttr, Str(viewer.lastLine >= viewer.lineCount ? " End   " : " More.."));
  SetCursorPos(76, 25);
  ConsoleWriteNumber(viewer.lastLine, 4);
  WriteAt(80, 25, barAttr, Str(" "));
  drawAttr = remembered;
}
