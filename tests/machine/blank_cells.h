// The renderer tests' cell memory to start from.
#pragma once

#include <cstdint>

// Fills 80 x 25 cells with spaces in attribute 07h, as the PC clears its
// screen.
inline void BlankCells(uint8_t (&cells)[4000]) {
  for (int i = 0; i < 4000; i += 2) {
    cells[i] = ' ';
    cells[i + 1] = 0x07;
  }
}
