// What the builder found wrong with a document, and where: the faults that
// stop a pack and the warnings that do not.
#pragma once

#include <algorithm>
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

// How many faults and warnings the builder tells; the rest are counted.
constexpr size_t kMostDiagnostics = 200;

// The faults and warnings found, of which only the first `capacity` in the
// order they are told (see SortDiagnostics) are kept, the rest counted: a
// file that is no source at all has a fault at nearly every byte, and the
// list stays small however many there are. Kept ones stay in the order they
// were added until sorted.
class DiagnosticList {
 public:
  explicit DiagnosticList(size_t capacity = kMostDiagnostics) : capacity_(capacity) {}

  void push_back(Diagnostic d);
  void clear();

  // The kept ones.
  size_t size() const { return kept_.size(); }
  bool empty() const { return kept_.empty(); }
  const Diagnostic& operator[](size_t i) const { return kept_[i]; }
  const Diagnostic& front() const { return kept_.front(); }
  std::vector<Diagnostic>::const_iterator begin() const { return kept_.begin(); }
  std::vector<Diagnostic>::const_iterator end() const { return kept_.end(); }

  // All that were added, kept or not, and the faults among them.
  size_t total() const { return total_; }
  size_t faults() const { return faults_; }
  // Those added but not kept.
  size_t dropped() const { return total_ - kept_.size(); }
  // The input lines that all of them, kept or not, stand on.
  size_t lines() const { return lineCount_; }

 private:
  friend void SortDiagnostics(DiagnosticList& diagnostics);
  size_t capacity_;
  std::vector<Diagnostic> kept_;
  std::vector<size_t> order_;  // when each kept one was added, parallel to kept_
  size_t last_ = 0;            // the kept one told last, when full
  size_t total_ = 0;
  size_t faults_ = 0;
  std::vector<bool> lineSeen_;  // by line number
  size_t lineCount_ = 0;
};

// Where each document line came from: the input line on which it starts.
// Lines of the document are counted from 0 (the header line, if any, is
// line 0) and end at each CR. Empty: document line k is input line k + 1,
// as in a raw document. And where each document byte came from: its input
// column, from 1 (that of the markup that wrote it; 0 for a byte that
// stands nowhere in the input); empty: byte k of a line is in column k + 1,
// as in a raw document.
struct LineMap {
  std::vector<uint32_t> firstInputLine;
  std::vector<uint32_t> columns;
  uint32_t InputLine(size_t documentLine) const {
    if (documentLine < firstInputLine.size()) return firstInputLine[documentLine];
    return static_cast<uint32_t>(documentLine + 1);
  }
  // The document line on which input line `inputLine` starts: the first,
  // from document line `from` on, that starts on it or after it (a line
  // that wrapping or {#13} breaks starts the first of its pieces). Past the
  // last input line: one past the last document line mapped.
  size_t DocumentLine(uint32_t inputLine, size_t from = 0) const {
    if (firstInputLine.empty()) return std::max<size_t>(from, inputLine > 0 ? inputLine - 1 : 0);
    from = std::min(from, firstInputLine.size());
    const auto at = std::lower_bound(firstInputLine.begin() + static_cast<std::ptrdiff_t>(from),
                                     firstInputLine.end(), inputLine);
    return static_cast<size_t>(at - firstInputLine.begin());
  }
  // The column of document byte `index`, whose line starts at `lineStart`.
  uint32_t InputColumn(size_t index, size_t lineStart) const {
    if (columns.empty()) return static_cast<uint32_t>(index - lineStart + 1);
    return index < columns.size() ? columns[index] : 0;
  }
};

bool HasFaults(const DiagnosticList& diagnostics);
// Orders by line, and within a line by column, the faults of the whole line
// last; faults and warnings mixed, keeping the order of those at one place.
void SortDiagnostics(DiagnosticList& diagnostics);
// "23 faults and 2 warnings in 7 lines": all that were added, kept or not.
std::string DiagnosticTotals(const DiagnosticList& diagnostics);
// "zine80-pack: INPUT:LINE[:COLUMN]: [warning: ]text", shown safely.
std::string FormatDiagnostic(const std::string& inputName, const Diagnostic& d);

// A message (and the file names in it) as it is printed: one line, sending
// no control to a terminal. Control bytes, DEL, the C1 controls and bytes
// that are not UTF-8 are written as escapes (\e, \a, \n, \t, \x9b, ...);
// the rest as it is.
std::string ShownSafely(const std::string& text);

// A count as the messages write it: "62,999".
std::string WithThousands(size_t n);
