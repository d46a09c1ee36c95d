/*
 * Copies a clipped rectangle of character and attribute pairs up or down within the text screen,
 * row by row, then blanks the rows this frees.
 */
#include "machine/video_bios.h"

#include <cstring>

bool ScrollCells(uint8_t* cells, const Registers& r, bool up, ScrollArea& area) {
  area.top = r.Ch();
  area.left = r.Cl();
  area.bottom = r.Dh() > kScreenRows - 1 ? kScreenRows - 1 : r.Dh();
  area.right = r.Dl() > kScreenCols - 1 ? kScreenCols - 1 : r.Dl();
  // On this return area.lines has not been set.
  if (area.top > area.bottom || area.left > area.right) return false;
  int height = area.bottom - area.top + 1;
  area.lines = r.Al();
  // For rows 5 to 9, AL = 0 or 12 gives 5 lines: neither copy loop runs and all five rows are
  // blanked.
  if (area.lines == 0 || area.lines > height) area.lines = height;
  auto cell = [&](int row, int col) { return &cells[row * kScreenRowBytes + col * 2]; };
  size_t width = static_cast<size_t>((area.right - area.left + 1) * 2);
  if (up) {
    for (int row = area.top; row <= area.bottom - area.lines; ++row) {
      std::memmove(cell(row, area.left), cell(row + area.lines, area.left), width);
    }
  } else {
    // From the bottom up, so that each row is read before a copy lands on it.
    for (int row = area.bottom; row >= area.top + area.lines; --row) {
      std::memmove(cell(row, area.left), cell(row - area.lines, area.left), width);
    }
  }
  int firstFreed = up ? area.bottom - area.lines + 1 : area.top;
  for (int row = firstFreed; row < firstFreed + area.lines; ++row) {
    for (int col = area.left; col <= area.right; ++col) {
      cell(row, col)[0] = ' ';
      cell(row, col)[1] = r.Bh();
    }
  }
  return true;
}
