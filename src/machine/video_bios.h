// What the video BIOS does to the cells of the text screen: the scrolls of
// functions 06h and 07h.
#pragma once

#include <cstdint>

#include "machine/machine.h"
#include "machine/screen.h"

// The window that a scroll call (functions 06h/07h) names, clipped to the
// screen: rows top..bottom and columns left..right, 0-based, and the number
// of lines it moves (0 in the call means the whole window: it is cleared).
struct ScrollArea {
  int top, left, bottom, right, lines;
};

// Scrolls the window of `r` in the 4,000 bytes at `cells` up (06h) or down
// (07h); the freed rows become spaces in the attribute BH. False when the
// window is empty.
bool ScrollCells(uint8_t* cells, const Registers& r, bool up, ScrollArea& area);
