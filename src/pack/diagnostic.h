// What the builder found wrong with a document, and where: the faults that
// stop a pack and the warnings that do not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Diagnostic {
  uint32_t line = 0;    // line of the input, from 1
  uint32_t column = 0;  // character column of the input, from 1; 0 when the fault is the line's
  bool warning = false;
  std::string text;
};

// Where each document line came from: the input line on which it starts.
// Lines of the document are counted from 0 (the header line, if any, is
// line 0) and end at each CR. Empty: document line k is input line k + 1,
// as in a raw document.
struct LineMap {
  std::vector<uint32_t> firstInputLine;
  uint32_t InputLine(size_t documentLine) const {
    if (documentLine < firstInputLine.size()) return firstInputLine[documentLine];
    return static_cast<uint32_t>(documentLine + 1);
  }
};

bool HasFaults(const std::vector<Diagnostic>& diagnostics);
// Orders by line, and within a line by column, the faults of the whole line
// last; faults and warnings mixed, keeping the order of those at one place.
void SortDiagnostics(std::vector<Diagnostic>& diagnostics);
// "zine80-pack: INPUT:LINE[:COLUMN]: [warning: ]text"
std::string FormatDiagnostic(const std::string& inputName, const Diagnostic& d);
