#include "pack/plain_text.h"

#include <algorithm>

#include "viewer/cell_walker.h"
#include "viewer/document_block.h"

namespace {

constexpr uint32_t kTitleColumns = 79;

// The columns that bytes [from, to) of a line take.
uint32_t ColumnsOf(const std::vector<uint8_t>& bytes, size_t from, size_t to) {
  CellWalker w = WalkLine(bytes.data() + from, to - from);
  WalkTo(w, to - from);
  return w.column - 1;
}

bool IsBlank(uint8_t b) {
  return b == ' ' || b == kTab;
}

// Copies a document line by line into a new one, breaking the long ones.
class Wrapper {
 public:
  Wrapper(const std::vector<uint8_t>& document, const LineMap& lines)
      : in_(document), lines_(lines) {}

  void Run(bool hasHeader, std::vector<uint8_t>& document, LineMap& lines) {
    out_.lines.firstInputLine.push_back(lines_.InputLine(0));
    size_t p = 0;
    for (size_t docLine = 0; p < in_.size(); ++docLine) {
      const auto cr = std::find(in_.begin() + static_cast<std::ptrdiff_t>(p), in_.end(), kCR);
      const size_t end = static_cast<size_t>(cr - in_.begin());
      inputLine_ = lines_.InputLine(docLine);
      if (docLine == 0 && hasHeader) {
        Copy(p, end, p);
      } else {
        WrapLine(p, end);
      }
      if (end < in_.size()) {
        Copy(end, end + 1, p);
        out_.lines.firstInputLine.push_back(lines_.InputLine(docLine + 1));
      }
      p = end + 1;
    }
    document = std::move(out_.document);
    lines.firstInputLine = std::move(out_.lines.firstInputLine);
    lines.columns = std::move(out_.lines.columns);
  }

 private:
  // Bytes [from, to) of the line that starts at `lineStart`.
  void Copy(size_t from, size_t to, size_t lineStart) {
    for (size_t i = from; i < to; ++i) Put(in_[i], lines_.InputColumn(i, lineStart));
  }
  void Put(uint8_t b, uint32_t column) {
    out_.document.push_back(b);
    out_.lines.columns.push_back(column);
  }
  // A line end that wrapping makes: the next document line starts on the
  // same input line.
  void LineBreak() {
    Put(kCR, 0);
    out_.lines.firstInputLine.push_back(inputLine_);
  }

  // Where the piece of the line that starts at `piece`, in column
  // `firstColumn`, passes the last column: the first byte that does not fit,
  // or `end`. `lastSpace` is then the last space after `contentFrom` that
  // does fit (SIZE_MAX: none).
  size_t FindCut(size_t piece, size_t end, uint32_t firstColumn, size_t contentFrom,
                 size_t& lastSpace) const {
    lastSpace = SIZE_MAX;
    CellWalker w = WalkLine(in_.data() + piece, end - piece);
    for (; !AtLineEnd(w); StepCell(w)) {
      const size_t at = piece + w.at;
      if (firstColumn + w.column - 1 + WidthOf(CellAt(w)) - 1 > kWrapColumns) return at;
      if (in_[at] == ' ' && at > contentFrom) lastSpace = at;
    }
    return end;
  }

  // Where a piece that does not fit ends (`textEnd`) and where the next
  // begins: at the space that does not fit, else at the last that does
  // (the spaces there go), else inside the word, at `cut`.
  struct Break {
    size_t textEnd;
    size_t next;
  };
  Break BreakAt(size_t cut, size_t lastSpace, size_t contentFrom, size_t end) const {
    if (in_[cut] == ' ' && cut > contentFrom) lastSpace = cut;
    if (lastSpace == SIZE_MAX) return {cut, cut};
    Break b{lastSpace, lastSpace};
    while (b.textEnd > contentFrom && in_[b.textEnd - 1] == ' ') --b.textEnd;
    while (b.next < end && in_[b.next] == ' ') ++b.next;
    return b;
  }

  void WrapLine(size_t start, size_t end) {
    size_t indentEnd = start;
    while (indentEnd < end && IsBlank(in_[indentEnd])) ++indentEnd;
    const uint32_t indent = ColumnsOf(in_, start, indentEnd);
    const bool repeatIndent = indent <= kMostRepeatedIndent;
    size_t piece = start;
    size_t contentFrom = indentEnd;  // a break needs text before it in the piece
    uint32_t firstColumn = 1;
    for (;;) {
      size_t lastSpace = SIZE_MAX;
      const size_t cut = FindCut(piece, end, firstColumn, contentFrom, lastSpace);
      if (cut == end) {
        Copy(piece, end, start);
        return;
      }
      const Break b = BreakAt(cut, lastSpace, contentFrom, end);
      Copy(piece, b.textEnd, start);
      if (b.next == end) return;  // only spaces were left
      LineBreak();
      if (repeatIndent) Copy(start, indentEnd, start);
      piece = contentFrom = b.next;
      firstColumn = repeatIndent ? indent + 1 : 1;
    }
  }

  const std::vector<uint8_t>& in_;
  const LineMap& lines_;
  ParsedSource out_;
  uint32_t inputLine_ = 1;
};

}  // namespace

bool TitleBytes(const std::string& title, bool ascii, std::vector<uint8_t>& bytes,
                std::string& error, std::vector<std::string>* warnings) {
  ParsedSource parsed = ParseSource(title, SourceOptions{ascii, true});
  SortDiagnostics(parsed.diagnostics);
  for (const Diagnostic& d : parsed.diagnostics) {
    const std::string text = "--title: column " + std::to_string(d.column) + ": " + d.text;
    if (!d.warning) {
      error = text;
      return false;
    }
    if (warnings != nullptr) warnings->push_back(text);
  }
  if (std::find(parsed.document.begin(), parsed.document.end(), kCR) != parsed.document.end()) {
    error = "--title: the title is one line; it holds a line end";
    return false;
  }
  CellWalker w = WalkTitle(parsed.document.data(), parsed.document.size());
  WalkTo(w, parsed.document.size());
  if (w.column - 1 > kTitleColumns) {
    error = "--title: the title is " + std::to_string(w.column - 1) +
            " columns wide; the title row shows 79";
    return false;
  }
  bytes = std::move(parsed.document);
  return true;
}

void PrependHeader(ParsedSource& parsed, uint8_t letter, const std::vector<uint8_t>& title) {
  std::vector<uint8_t> header{letter};
  header.insert(header.end(), title.begin(), title.end());
  header.push_back(kCR);
  parsed.document.insert(parsed.document.begin(), header.begin(), header.end());
  LineMap& lines = parsed.lines;
  if (!lines.columns.empty()) lines.columns.insert(lines.columns.begin(), header.size(), 0);
  // The header line stands on no input line; it is told as the first.
  lines.firstInputLine.insert(lines.firstInputLine.begin(), 1);
}

void WrapLongLines(std::vector<uint8_t>& document, LineMap& lines, bool hasHeader) {
  if (document.empty()) return;
  Wrapper(document, lines).Run(hasHeader, document, lines);
}
