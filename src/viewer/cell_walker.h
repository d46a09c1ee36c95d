// Where each byte of a line stands on its screen row. A tab takes eight
// columns; in a body line a style code, a LinkMark and the digits right
// after the mark (the link's hidden target) take none; every other byte is
// one cell showing its glyph. The title row shows style codes and LinkMarks
// as glyphs: there only a tab is not one cell.
//
// The walk reads the line in place and stops at the CR that ends it, or
// after the bytes it was given. Columns are not capped: a line wider than the
// row goes on counting past column 80, so that a caller can tell where it
// passes the row's end.
#pragma once

#include <cstddef>
#include <cstdint>

#include "viewer/document_block.h"

// What a byte of a line is on the screen.
enum class Cell : uint8_t {
  kGlyph,        // one column: the byte's glyph
  kTab,          // eight columns of spaces
  kStyleCode,    // no column; it switches the colour
  kLinkMark,     // no column; it hides the digits right after it
  kTargetDigit,  // no column: a digit of a link's hidden target
};

struct CellWalker {
  const uint8_t* bytes;  // the line, from its first byte
  size_t length;         // how many bytes may be read; a CR ends the line sooner
  bool title;            // the title row: every byte but a tab is a glyph
  size_t at;             // the byte the walk stands on, from 0
  uint32_t column;       // the column where that byte's cells begin, from 1
  bool inTarget;         // the bytes since the last LinkMark were all digits
};

// A walk over a body line that starts at `bytes`.
inline CellWalker WalkLine(const uint8_t* bytes, size_t length) {
  return {bytes, length, false, 0, 1, false};
}
// A walk over the title, the bytes between the option letter and the CR.
inline CellWalker WalkTitle(const uint8_t* bytes, size_t length) {
  return {bytes, length, true, 0, 1, false};
}

// True once the walk has passed the line's last byte.
inline bool AtLineEnd(const CellWalker& w) {
  return w.at >= w.length || w.bytes[w.at] == kCR;
}

// The byte the walk stands on; not at the line's end.
inline uint8_t ByteAt(const CellWalker& w) {
  return w.bytes[w.at];
}

// What that byte is on the screen.
inline Cell CellAt(const CellWalker& w) {
  const uint8_t b = ByteAt(w);
  if (b == kTab) return Cell::kTab;
  if (w.title) return Cell::kGlyph;
  if (w.inTarget && IsDigitChar(b)) return Cell::kTargetDigit;
  if (b == kLinkMark) return Cell::kLinkMark;
  if (IsStyleCode(b)) return Cell::kStyleCode;
  return Cell::kGlyph;
}

// How many columns a byte of that kind takes.
inline uint32_t WidthOf(Cell c) {
  return c == Cell::kTab ? 8 : c == Cell::kGlyph ? 1 : 0;
}

// On to the next byte of the line; not at the line's end.
inline void StepCell(CellWalker& w) {
  const Cell c = CellAt(w);
  w.column += WidthOf(c);
  w.inTarget = c == Cell::kLinkMark || c == Cell::kTargetDigit;
  ++w.at;
}

// Steps on until the walk stands on byte `at` of the line, or at its end.
inline void WalkTo(CellWalker& w, size_t at) {
  while (w.at < at && !AtLineEnd(w)) StepCell(w);
}

// Steps on to the byte whose cells cover `column`: a glyph in that column or
// a tab across it. False when no byte covers it: the line ends before it, or
// the walk already stood past it.
inline bool WalkToColumn(CellWalker& w, uint32_t column) {
  for (; !AtLineEnd(w) && w.column <= column; StepCell(w)) {
    if (w.column + WidthOf(CellAt(w)) > column) return true;
  }
  return false;
}
