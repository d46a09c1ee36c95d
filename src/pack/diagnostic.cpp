#include "pack/diagnostic.h"

#include <algorithm>

bool HasFaults(const std::vector<Diagnostic>& diagnostics) {
  return std::any_of(diagnostics.begin(), diagnostics.end(),
                     [](const Diagnostic& d) { return !d.warning; });
}

void SortDiagnostics(std::vector<Diagnostic>& diagnostics) {
  std::stable_sort(diagnostics.begin(), diagnostics.end(),
                   [](const Diagnostic& a, const Diagnostic& b) {
                     if (a.line != b.line) return a.line < b.line;
                     // Faults of a whole line follow those at a column.
                     const uint32_t ca = a.column == 0 ? UINT32_MAX : a.column;
                     const uint32_t cb = b.column == 0 ? UINT32_MAX : b.column;
                     return ca < cb;
                   });
}

std::string FormatDiagnostic(const std::string& inputName, const Diagnostic& d) {
  std::string s = "zine80-pack: " + inputName + ":" + std::to_string(d.line) + ":";
  if (d.column > 0) s += std::to_string(d.column) + ":";
  s += d.warning ? " warning: " : " ";
  s += d.text;
  return s;
}
