// Turns body lines into screen rows 2..24 and keeps the status indicator up
// to date.
#pragma once

#include <cstdint>

#include "viewer/cell_walker.h"

// A walk over the body line that starts at text position `pos`; it reads no
// further than textEnd.
CellWalker WalkFrom(uint16_t pos);

// Paints `row` (2..24) from viewer.nextPos; leaves nextPos at the start of
// the next line and adds 1 to lastLine.
void PaintLine(uint8_t row);
// PaintLine for rows 2..24.
void PaintPage();
// Moves rows 2..24 down (insert) or up one row; the freed row is blank.
void ScrollText(bool insert);
// The More/End indicator, the line number and column 80 of row 25.
void ShowStatus();
