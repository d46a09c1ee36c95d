/*
 * Walks a packed document's bytes once per kind of limit and turns each breach into a diagnostic
 * on the input line it came from. CheckLimits builds a LimitCheck, whose Run checks the whole
 * document first, then the header line, then the body line by line, and last the links. The steps
 * share facts_: the header sets where the body starts, and the body collects the links and the
 * line count that the link targets are compared with. Findings are therefore added in the order of
 * the checks, not of the lines. The collected facts are returned even when faults were found.
 */
#include "pack/document_limits.h"

#include <algorithm>

#include "machine/cp437.h"
#include "pack/executable_block.h"
#include "viewer/cell_walker.h"
#include "viewer/document_block.h"

namespace {

constexpr uint32_t kMaxWidth = 80;
constexpr uint32_t kTitleColumns = 79;
constexpr size_t kMaxDocument = kTextCapacity - 1;

std::string Glyph(uint8_t b) {
  char glyph[4];
  // The returned length sets the end of the string, so the buffer needs no terminating zero.
  return std::string(glyph, static_cast<size_t>(Cp437ToUtf8(b, glyph)));
}

// How the source writes a style code.
const char* StyleName(uint8_t b) {
  // Bold runs against the pattern of the other two: its higher byte, 6, switches it on and 5
  // switches it off. Any other byte gives an empty string.
  switch (b) {
    case 3:
      return "{u}";
    case 4:
      return "{/u}";
    case 6:
      return "{b}";
    case 5:
      return "{/b}";
    case 16:
      return "{i}";
    case 17:
      return "{/i}";
  }
  return "";
}

// The three styles, each switched on by one code and off by another.
constexpr uint8_t kStyleOn[3] = {kUnderlineOn, kBoldOn, kItalicOn};
// Index s must mean the same style in both tables, since CheckLine uses it for the on code, the
// off code and the open flag.
constexpr uint8_t kStyleOff[3] = {kUnderlineOff, kBoldOff, kItalicOff};

bool IsAlphanumeric(uint8_t b) {
  return (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
}

// One run over one document: facts_ builds up during Run, and the document, line map and
// diagnostics are held by reference, so they must outlive the object.
class LimitCheck {
 public:
  LimitCheck(const std::vector<uint8_t>& document, const LineMap& lines, bool raw,
             DiagnosticList& diagnostics, bool headerGiven)
      : doc_(document),
        lines_(lines),
        raw_(raw),
        headerGiven_(headerGiven),
        diagnostics_(diagnostics) {}

  DocumentFacts Run() {
    facts_.size = doc_.size();
    // The later steps read doc_[0], so an empty document has to end here.
    if (doc_.empty()) {
      Fault(1, "the issue is empty: it needs at least one character or line end");
      return facts_;
    }
    CheckSize();
    CheckMarker();
    CheckRawLineEnds();
    if (!headerGiven_) CheckFirstLine();
    // A header line without a CR leaves no body to read, so the run stops with just the size and
    // header facts filled in.
    if (IsHeaderLetter(doc_[0]) && !ReadHeader()) return facts_;
    ReadBody();
    // Links can lead forward, so their targets can be judged only after ReadBody has counted all
    // the lines.
    CheckLinks();
    return facts_;
  }

 private:
  void Fault(uint32_t line, std::string text, uint32_t column = 0) {
    diagnostics_.push_back({line, column, false, std::move(text)});
  }
  void Warn(uint32_t line, std::string text, uint32_t column = 0) {
    diagnostics_.push_back({line, column, true, std::move(text)});
  }
  // The input line of the byte at index p.
  uint32_t LineOfByte(size_t p) const {
    // The number of CRs before p is the document line counted from 0. A CR at p itself is not
    // counted, so it belongs to the line it ends.
    const size_t endsBefore = static_cast<size_t>(
        std::count(doc_.begin(), doc_.begin() + static_cast<std::ptrdiff_t>(p), kCR));
    return lines_.InputLine(endsBefore);
  }

  void CheckSize() {
    if (doc_.size() <= kMaxDocument) return;
    // Index kMaxDocument is the first byte over the limit, so its line is the one to name. A
    // document one byte larger than the limit is reported as 1 byte too long.
    Fault(LineOfByte(kMaxDocument), "the issue is " + WithThousands(doc_.size() - kMaxDocument) +
                                        (doc_.size() - kMaxDocument == 1 ? " byte" : " bytes") +
                                        " too long (" + WithThousands(kMaxDocument) +
                                        " at most, each line end counting one): this line is "
                                        "the first past the limit");
  }

  // These bytes in the text would look to the builder like the reader
  // program's own mark of the place where the issue goes, and the issue could
  // not be found in the program again.
  void CheckMarker() {
    for (size_t at : FindMarkers(doc_.data(), doc_.size())) {
      Fault(LineOfByte(at),
            std::string(raw_ ? "byte 5 followed by \"ZZZZZ\"" : "{/b} followed by ZZZZZ") +
                " is the one sequence an issue cannot hold (the reader program marks the "
                "issue's place with it): change those characters");
    }
  }

  // A text file given as raw bytes: its LF bytes end no line and each shows
  // as a glyph.
  void CheckRawLineEnds() {
    if (!raw_) return;
    const auto lf = std::find(doc_.begin(), doc_.end(), uint8_t{10});
    if (lf == doc_.end()) return;
    // One warning carries the count of all LF bytes, instead of a warning for each line of a text
    // file.
    const size_t count = static_cast<size_t>(std::count(lf, doc_.end(), uint8_t{10}));
    Warn(LineOfByte(static_cast<size_t>(lf - doc_.begin())),
         "a CR LF or LF line end (LF bytes in all: " + WithThousands(count) +
             "): in a --raw file only CR ends a line, and each LF shows as " + Glyph(10) +
             "; leave out --raw to read a text file");
  }

  // The first line decides whether the issue has a header line: warn where
  // the choice is likely not the one the editor meant.
  void CheckFirstLine() {
    const size_t n = doc_.size();
    const uint8_t first = doc_[0];
    if (IsHeaderLetter(first)) {
      // A letter or digit right after the option letter suggests ordinary text: "please" is read
      // as option p with the title "lease" and warns, while "p News" does not.
      if (n > 1 && IsAlphanumeric(doc_[1])) {
        const auto cr = std::find(doc_.begin(), doc_.end(), kCR);
        std::string title;
        // The title runs to the CR or, without one, to the end of the document. A tab is quoted as
        // a space, not as the glyph of its byte.
        for (auto b = doc_.begin() + 1; b != cr; ++b) title += *b == kTab ? " " : Glyph(*b);
        Warn(1, std::string("the first line is the header line: '") + static_cast<char>(first) +
                    "' (" + HeaderMeaning(first) + ") and the title \"" + title +
                    "\"; if it is text, put a header line before it (or pack with --title); a "
                    "space after the '" +
                    static_cast<char>(first) + "' (the title's first column) ends this warning");
      }
      return;
    }
    size_t p = 0;
    while (p < n && (doc_[p] == ' ' || doc_[p] == kTab)) ++p;
    // The p < n test covers a document of nothing but blanks, where there is no byte left to look
    // at.
    const bool blanksThenLetter = p > 0 && p < n && IsHeaderLetter(doc_[p]);
    if (first == 'P' || first == 'F' || blanksThenLetter) {
      Warn(1, std::string("the first line starts with ") +
                  (blanksThenLetter ? "blanks before '" + std::string(1, static_cast<char>(doc_[p]))
                                    : "'" + std::string(1, static_cast<char>(first))) +
                  "', so it is no header line: the issue has no title and the P key does "
                  "nothing; only a first character p, f or # (lower case) makes a header line, "
                  "or --title gives one");
    }
  }

  // The header line: option letter and title. False when it has no CR.
  bool ReadHeader() {
    facts_.optionLetter = doc_[0];
    const auto cr = std::find(doc_.begin(), doc_.end(), kCR);
    facts_.title.assign(doc_.begin() + 1, cr);
    CellWalker title = WalkTitle(facts_.title.data(), facts_.title.size());
    WalkTo(title, facts_.title.size());
    // The walker's column is the next free one, counted from 1, so the width is one less. The
    // title facts are set before the CR test and so are present even when that test fails.
    facts_.titleWidth = title.column - 1;
    if (cr == doc_.end()) {
      Fault(1, std::string("the header line ('") + static_cast<char>(doc_[0]) +
                   "' and the title) has no line end: an issue whose first character is #, f "
                   "or p needs a line end after that first line");
      return false;
    }
    // The body starts right after the CR: in "pNEWS" and a CR, the CR is at index 5 and bodyStart
    // is 6.
    facts_.bodyStart = static_cast<size_t>(cr - doc_.begin()) + 1;
    if (facts_.titleWidth > kTitleColumns) {
      Warn(1, "the title is " + std::to_string(facts_.titleWidth) +
                  " columns wide; only its first 79 show on the title row");
    }
    for (uint8_t b : facts_.title) {
      if (IsStyleCode(b) || b == kLinkMark) {
        Warn(1, "the title holds byte " + std::to_string(b) +
                    (IsStyleCode(b) ? std::string(" (") + StyleName(b) + ")" : std::string()) +
                    ", which shows on the title row as its glyph '" + Glyph(b) +
                    "' and has no effect there");
        // One warning is enough for a title, so the search ends at the first such byte.
        break;
      }
    }
    return true;
  }

  void ReadBody() {
    const size_t n = doc_.size();
    size_t docLine = facts_.bodyStart > 0 ? 1 : 0;
    uint32_t bodyLine = 0;
    size_t p = facts_.bodyStart;
    while (p < n) {
      ++bodyLine;
      const uint32_t inputLine = lines_.InputLine(docLine);
      facts_.lineStarts.push_back(p);
      // The input line is noted while passing, because the total that the message needs is known
      // only after the loop.
      if (bodyLine == kMaxLines + 1u) seventhThousandLine_ = inputLine;
      const size_t start = p;
      while (p < n && doc_[p] != kCR) ++p;
      CheckLine(start, p, bodyLine, inputLine);
      // A CR ends a line and starts none by itself: "a" and a CR is one line, and adding "b" makes
      // two. A last line without a CR still counts.
      if (p < n) ++p;  // the CR
      ++docLine;
    }
    facts_.lineCount = bodyLine;
    // This closing entry gives the last line an end as well: body line k runs from lineStarts[k -
    // 1] up to lineStarts[k], its CR included.
    facts_.lineStarts.push_back(n);
    if (bodyLine > kMaxLines) {
      Fault(seventhThousandLine_,
            "the body has " + WithThousands(bodyLine) +
                " lines, more than 6,999 (all the reader program can hold); this is line "
                "7,000: shorten the issue or split it in two");
    }
  }

  // One body line, doc_[start .. end-1]: its width, its open styles and its
  // links.
  void CheckLine(size_t start, size_t end, uint32_t bodyLine, uint32_t inputLine) {
    // The flags start off on every line, so a style left on is reported where it was opened and
    // not again on each line it runs into.
    bool open[3] = {false, false, false};
    bool hasLineFeed = false;
    CellWalker w = WalkLine(doc_.data() + start, end - start);
    for (; !AtLineEnd(w); StepCell(w)) {
      const uint8_t b = ByteAt(w);
      if (CellAt(w) == Cell::kStyleCode) {
        for (int s = 0; s < 3; ++s) {
          if (b == kStyleOn[s]) open[s] = true;
          if (b == kStyleOff[s]) open[s] = false;
        }
      }
      hasLineFeed = hasLineFeed || b == 10;
    }
    const uint32_t width = w.column - 1;
    if (width > kMaxWidth) {
      std::string text = "the line is " + std::to_string(width) +
                         " columns wide, more than 80 (a tab counts 8, style codes and hidden "
                         "link targets nothing)";
      // Text with LF line ends looks like one very long line in a raw document, so the message
      // adds the likely cause.
      if (raw_ && hasLineFeed) {
        text += "; its LF bytes do not end lines: in a raw document lines end with CR (13)";
      }
      Fault(inputLine, text);
    }
    if (width > facts_.widestWidth || facts_.widestLine == 0) {
      facts_.widestWidth = width;
      facts_.widestLine = bodyLine;
    }
    for (int s = 0; s < 3; ++s) {
      if (open[s]) {
        Warn(inputLine, std::string(StyleName(kStyleOn[s])) +
                            " is still on at the end of the line, so the lines after it stay "
                            "highlighted until a code switches a style off (close it with " +
                            StyleName(kStyleOff[s]) + ")");
      }
    }
    FindLinks(start, end, inputLine);
  }

  // Links as the viewer finds them: a digit 1..9, any style codes, the link
  // mark, then the target's digits. Hidden digits count as digits too.
  void FindLinks(size_t start, size_t end, uint32_t inputLine) {
    // A line's first stray mark is told, at its column.
    size_t strayMark = end;
    for (size_t p = start; p < end; ++p) {
      if (doc_[p] != kLinkMark) continue;
      // The mark's own position, returned here, means that no digit was found.
      const size_t digit = DigitBeforeMark(start, p);
      if (digit == p) {
        if (strayMark == end) strayMark = p;
        continue;
      }
      LinkFact link;
      link.inputLine = inputLine;
      link.inputColumn = lines_.InputColumn(digit, start);
      link.digit = doc_[digit];
      for (size_t q = p + 1; q < end && IsDigitChar(doc_[q]); ++q) {
        link.targetDigits += static_cast<char>(doc_[q]);
        // The digit is already appended, so the first four count and target cannot overflow: 12345
        // gives 1234, and 00012 gives 1. The full text is kept for the message.
        if (link.targetDigits.size() <= 4) link.target = link.target * 10 + (doc_[q] - '0');
      }
      facts_.links.push_back(link);
    }
    if (strayMark != end) {
      Warn(inputLine,
           std::string("a link mark (byte 15") + (raw_ ? "" : ", {#15}") +
               ") that follows no digit 1..9: the digits after it are hidden, but no key "
               "follows it",
           lines_.InputColumn(strayMark, start));
    }
  }

  // The digit 1..9 that the link mark at `mark` belongs to, with only style
  // codes between them; `mark` itself when there is none in the line.
  size_t DigitBeforeMark(size_t start, size_t mark) const {
    // Steps back over style codes but not past the line start. For 2, {/b}, mark, q stops on the
    // style code and the digit is at q - 1. A 0 there is refused like any other byte.
    size_t q = mark;
    while (q > start && IsStyleCode(doc_[q - 1])) --q;
    return q > start && doc_[q - 1] >= '1' && doc_[q - 1] <= '9' ? q - 1 : mark;
  }

  void CheckLinks() {
    for (const LinkFact& link : facts_.links) {
      const std::string name = std::string("link ") + static_cast<char>(link.digit);
      if (link.targetDigits.empty()) {
        Fault(link.inputLine,
              name +
                  " has no target: no digit follows its link mark, so the viewer answers "
                  "\"Invalid line number\"",
              link.inputColumn);
        continue;
      }
      const std::string digits =
          link.targetDigits.size() > 4
              ? " (the digits " + link.targetDigits + ", of which only the first four count)"
              : std::string();
      if (link.target == 0) {
        Fault(link.inputLine,
              name + " leads to line 0" + digits + "; body lines are numbered from 1",
              link.inputColumn);
      } else if (link.target > facts_.lineCount) {
        Fault(link.inputLine,
              name + " leads to line " + std::to_string(link.target) + digits +
                  ", past the last line: the body has " + std::to_string(facts_.lineCount) +
                  " lines",
              link.inputColumn);
      }
    }
  }

  const std::vector<uint8_t>& doc_;
  const LineMap& lines_;
  bool raw_;
  bool headerGiven_;
  DiagnosticList& diagnostics_;
  DocumentFacts facts_;
  uint32_t seventhThousandLine_ = 0;
};

}  // namespace

const char* HeaderMeaning(uint8_t letter) {
  switch (letter) {
    case 'p':
      return "print";
    case 'f':
      return "print or save";
  }
  // The # option ends up here, and so does any letter other than p and f.
  return "no printing or saving";
}

DocumentFacts CheckLimits(const std::vector<uint8_t>& document, const LineMap& lines, bool raw,
                          DiagnosticList& diagnostics, bool headerGiven) {
  return LimitCheck(document, lines, raw, diagnostics, headerGiven).Run();
}
