// Documents and screen views shared by the search and link tests.
#pragma once

#include <map>
#include <string>

#include "support/sim_fixture.h"

// The LinkMark byte, to be joined to its target digits ("\x0F" "120": a hex
// escape would swallow the digits).
inline const std::string kMark = "\x0F";

// NumberedLines(count, header), with some lines (by number) replaced.
inline std::string DocWith(int count, const std::map<int, std::string>& lines,
                           const std::string& header = "pT\r") {
  std::string doc = header;
  for (int i = 1; i <= count; ++i) {
    auto it = lines.find(i);
    doc += (it != lines.end() ? it->second : "Line " + std::to_string(i)) + "\r";
  }
  return doc;
}

// The characters and attributes of the text area, rows 2..24.
inline std::string PageCells(SimRun& run) {
  const uint8_t* m = run->Memory();
  return std::string(reinterpret_cast<const char*>(m + 160), 23 * 160);
}

// The cells of `row` whose attribute is `attr`, as "col:char" items.
inline std::string CellsIn(const SimRun& run, int row, uint8_t attr) {
  std::string s;
  for (int col = 1; col <= 80; ++col) {
    if (run->AttrAt(col, row) == attr) {
      s += std::to_string(col) + ":" + static_cast<char>(run->CharAt(col, row)) + " ";
    }
  }
  return s;
}
