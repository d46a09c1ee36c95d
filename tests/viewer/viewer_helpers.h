// Small helpers shared by the viewer's tests: reading attributes and glyphs
// off the simulated screen, and putting the viewer on a given page.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "machine/cp437.h"
#include "support/sim_fixture.h"
#include "viewer/painter.h"
#include "viewer/viewer.h"

// The glyphs of raw CP437 bytes as UTF-8, the way Row() shows them.
inline std::string Glyphs(std::string_view bytes) {
  std::string s;
  for (char c : bytes) {
    char utf8[4];
    int n = Cp437ToUtf8(static_cast<uint8_t>(c), utf8);
    s.append(utf8, static_cast<size_t>(n));
  }
  return s;
}

// `bytes` padded with spaces to a whole row of 80 glyphs.
inline std::string FullRow(std::string_view bytes) {
  std::string padded(bytes);
  if (padded.size() < 80) padded.append(80 - padded.size(), ' ');
  return Glyphs(padded);
}

// The glyphs of columns from..to of a row, as UTF-8.
inline std::string Cells(const SimRun& run, int row, int from, int to) {
  std::string bytes;
  for (int col = from; col <= to; ++col) bytes += static_cast<char>(run->CharAt(col, row));
  return Glyphs(bytes);
}

// The attributes of columns from..to of a row as hex pairs, "0F0F0E..".
inline std::string AttrText(const SimRun& run, int row, int from = 1, int to = 80) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string s;
  for (int col = from; col <= to; ++col) {
    uint8_t a = run->AttrAt(col, row);
    s += kHex[a >> 4];
    s += kHex[a & 15];
  }
  return s;
}

// `count` columns of attribute `attr` as AttrText writes them.
inline std::string Attrs(uint8_t attr, int count) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string s;
  for (int i = 0; i < count; ++i) {
    s += kHex[attr >> 4];
    s += kHex[attr & 15];
  }
  return s;
}

// Fills rows from..to of the screen with a cell that the viewer never
// writes, so that a test sees which rows were painted afterwards.
constexpr uint8_t kSentinelChar = '~';
constexpr uint8_t kSentinelAttr = 0x5A;
inline void FillSentinel(SimRun& run, int from, int to) {
  uint8_t* memory = run->Memory();
  for (int row = from; row <= to; ++row) {
    for (int col = 1; col <= 80; ++col) {
      memory[(row - 1) * 160 + (col - 1) * 2] = kSentinelChar;
      memory[(row - 1) * 160 + (col - 1) * 2 + 1] = kSentinelAttr;
    }
  }
}
inline bool RowIsSentinel(const SimRun& run, int row) {
  for (int col = 1; col <= 80; ++col) {
    if (run->CharAt(col, row) != kSentinelChar || run->AttrAt(col, row) != kSentinelAttr)
      return false;
  }
  return true;
}

// Paints the page whose top row shows line `top` (1..lineCount) the way a
// search or a link does: near the end this leaves blank rows at the foot of
// the page and lastLine above lineCount.
inline void ShowPageFrom(SimRun& run, uint16_t top) {
  run->RunPart([top] {
    viewer.lastLine = static_cast<uint16_t>(top - 1);
    viewer.nextPos = viewer.lineStarts[top];
    PaintPage();
  });
}

// The document's line n as NumberedLines writes it.
inline std::string LineText(int n) {
  return "Line " + std::to_string(n);
}
