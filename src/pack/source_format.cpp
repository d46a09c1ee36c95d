#include "pack/source_format.h"

#include <cstdio>

#include "machine/cp437.h"
#include "machine/digits.h"
#include "machine/utf8.h"
#include "viewer/document_block.h"

namespace {

// The bytes whose glyph cannot be written as a character, because the
// viewer gives the byte a meaning instead of showing it; and what to write.
struct RefusedGlyph {
  uint8_t byte;
  const char* meaning;
  const char* instead;
};
constexpr RefusedGlyph kRefusedGlyphs[] = {
    {3, "switches underline on", "{u}"},
    {4, "switches underline off", "{/u}"},
    {5, "switches emphasis off", "{/b}"},
    {6, "switches emphasis on", "{b}"},
    {9, "is a tab", "a tab character"},
    {13, "ends a line", "a line end"},
    {15, "marks a hidden link target", "{link D N} for a link, or {#15}"},
    {16, "switches italic on", "{i}"},
    {17, "switches italic off", "{/i}"},
};

const RefusedGlyph* FindRefused(int byte) {
  for (const RefusedGlyph& r : kRefusedGlyphs) {
    if (r.byte == byte) return &r;
  }
  return nullptr;
}

struct Composition {
  uint16_t base;
  uint16_t mark;
  uint16_t result;
};
struct Singleton {
  uint16_t from;
  uint16_t to;
};
#include "pack/compositions.inc"

// The combining marks: the blocks of Unicode that hold only marks, which an
// editor writes after the letter they go on.
bool IsCombiningMark(uint32_t cp) {
  return (cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x1AB0 && cp <= 0x1AFF) ||
         (cp >= 0x1DC0 && cp <= 0x1DFF) || (cp >= 0x20D0 && cp <= 0x20FF) ||
         (cp >= 0xFE20 && cp <= 0xFE2F);
}

// The character that `base` and `mark` compose into (Unicode NFC), when it
// is a code-page-437 glyph; 0 otherwise.
uint32_t Compose(uint32_t base, uint32_t mark) {
  for (const Composition& c : kCompositions) {
    if (c.base == base && c.mark == mark) return c.result;
  }
  return 0;
}

// A character that NFC replaces by a single code-page-437 glyph (the
// angstrom sign by Å, ...), as that glyph.
uint32_t Canonical(uint32_t cp) {
  for (const Singleton& s : kSingletons) {
    if (s.from == cp) return s.to;
  }
  return cp;
}

// Typographic characters that code page 437 lacks, as editors and word
// processors put them in, and the ASCII that stands for each.
struct Typographic {
  uint32_t codePoint;
  const char* ascii;
};
constexpr Typographic kTypographic[] = {
    {0x2018, "'"},   {0x2019, "'"},    {0x201A, ","},   {0x201B, "'"},   {0x201C, "\""},
    {0x201D, "\""},  {0x201E, "\""},   {0x201F, "\""},  {0x2032, "'"},   {0x2033, "\""},
    {0x2039, "<"},   {0x203A, ">"},    {0x2010, "-"},   {0x2011, "-"},   {0x2012, "-"},
    {0x2013, "-"},   {0x2014, "--"},   {0x2015, "--"},  {0x2212, "-"},   {0x2026, "..."},
    {0x20AC, "EUR"}, {0x2122, "(TM)"}, {0x00A9, "(C)"}, {0x00AE, "(R)"}, {0x00B4, "'"},
    {0x00D7, "x"},   {0x2002, " "},    {0x2003, " "},   {0x2009, " "},   {0x202F, " "},
};

const char* AsciiFor(uint32_t cp) {
  for (const Typographic& t : kTypographic) {
    if (t.codePoint == cp) return t.ascii;
  }
  return nullptr;
}

// Box drawing that code page 437 lacks, and the nearest of its glyphs:
// heavy lines as double ones (where code page 437 has the form) or as single
// ones; rounded corners, dashed lines and half lines as single ones.
struct NearestBox {
  uint16_t codePoint;
  const char* asDouble;  // null: no double form
  const char* asSingle;
};
constexpr NearestBox kNearestBox[] = {
    // Heavy lines, corners, tees and the cross.
    {0x2501, "═", "─"},
    {0x2503, "║", "│"},
    {0x250F, "╔", "┌"},
    {0x2513, "╗", "┐"},
    {0x2517, "╚", "└"},
    {0x251B, "╝", "┘"},
    {0x2523, "╠", "├"},
    {0x252B, "╣", "┤"},
    {0x2533, "╦", "┬"},
    {0x253B, "╩", "┴"},
    {0x254B, "╬", "┼"},
    // Light and heavy mixed, as single and double mixed.
    {0x250D, "╒", "┌"},
    {0x250E, "╓", "┌"},
    {0x2511, "╕", "┐"},
    {0x2512, "╖", "┐"},
    {0x2515, "╘", "└"},
    {0x2516, "╙", "└"},
    {0x2519, "╛", "┘"},
    {0x251A, "╜", "┘"},
    {0x251D, "╞", "├"},
    {0x2520, "╟", "├"},
    {0x2525, "╡", "┤"},
    {0x2528, "╢", "┤"},
    {0x252F, "╤", "┬"},
    {0x2530, "╥", "┬"},
    {0x2537, "╧", "┴"},
    {0x2538, "╨", "┴"},
    {0x253F, "╪", "┼"},
    {0x2542, "╫", "┼"},
    // Heavy dashed lines and heavy half lines.
    {0x2505, "═", "─"},
    {0x2507, "║", "│"},
    {0x2509, "═", "─"},
    {0x250B, "║", "│"},
    {0x254D, "═", "─"},
    {0x254F, "║", "│"},
    {0x2578, "═", "─"},
    {0x2579, "║", "│"},
    {0x257A, "═", "─"},
    {0x257B, "║", "│"},
    // Light dashed lines, light half lines, rounded corners, diagonals.
    {0x2504, nullptr, "─"},
    {0x2506, nullptr, "│"},
    {0x2508, nullptr, "─"},
    {0x250A, nullptr, "│"},
    {0x254C, nullptr, "─"},
    {0x254E, nullptr, "│"},
    {0x2574, nullptr, "─"},
    {0x2575, nullptr, "│"},
    {0x2576, nullptr, "─"},
    {0x2577, nullptr, "│"},
    {0x256D, nullptr, "┌"},
    {0x256E, nullptr, "┐"},
    {0x256F, nullptr, "┘"},
    {0x2570, nullptr, "└"},
    {0x2571, nullptr, "/"},
    {0x2572, nullptr, "the backslash"},  // named: messages show a backslash doubled
    {0x2573, nullptr, "X"},
};

const NearestBox* NearestBoxFor(uint32_t cp) {
  for (const NearestBox& b : kNearestBox) {
    if (b.codePoint == cp) return &b;
  }
  return nullptr;
}

// Letters that code page 437 lacks and that are written as the glyph that
// stands for them by custom, with a warning.
struct StandIn {
  uint32_t codePoint;
  uint8_t byte;
};
constexpr StandIn kStandIns[] = {{0x00F8, 0xED}, {0x00D8, 0xE8}};  // ø as φ, Ø as Φ

const StandIn* StandInFor(uint32_t cp) {
  for (const StandIn& s : kStandIns) {
    if (s.codePoint == cp) return &s;
  }
  return nullptr;
}

std::string GlyphOf(uint8_t byte) {
  char glyph[4];
  return std::string(glyph, static_cast<size_t>(Cp437ToUtf8(byte, glyph)));
}

// The style markup and its bytes.
struct StyleMarkup {
  const char* name;
  uint8_t byte;
};
constexpr StyleMarkup kStyleMarkup[] = {{"u", kUnderlineOn}, {"/u", kUnderlineOff},
                                        {"b", kBoldOn},      {"/b", kBoldOff},
                                        {"i", kItalicOn},    {"/i", kItalicOff}};

constexpr const char* kMarkupList =
    "the markup is {u} {/u} {b} {/b} {i} {/i}, {link D N}, {#N} and {#xHH}, and {{ for a "
    "literal '{'";

std::string CodePointName(uint32_t cp) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(cp));
  return name;
}

// Characters in a run of UTF-8 (each byte that does not continue one).
uint32_t CharacterCount(std::string_view s) {
  uint32_t count = 0;
  for (char c : s) {
    if ((static_cast<uint8_t>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!IsDigitChar(static_cast<uint8_t>(c))) return false;
  }
  return true;
}

class Parser {
 public:
  Parser(std::string_view source, const SourceOptions& options) : s_(source), options_(options) {
    out_.lines.firstInputLine.push_back(1);
  }

  ParsedSource Run() {
    size_t i = 0;
    // A UTF-8 signature that some editors write first is not text.
    if (s_.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
    while (i < s_.size()) {
      i = Step(i);
      // A run ends at the first character that does not go on with it.
      if (!runGoesOn_) EndRun();
      runGoesOn_ = false;
    }
    EndRun();
    return std::move(out_);
  }

 private:
  // Reads the character (or markup, or line end) at s_[i]; returns where
  // the next one starts.
  size_t Step(size_t i) {
    const char c = s_[i];
    if (c == '\n') {
      EndLine();
      return i + 1;
    }
    if (c == '\r') {
      if (i + 1 < s_.size() && s_[i + 1] == '\n') {
        EndLine();
        return i + 2;
      }
      ++column_;
      Fault(column_,
            "a carriage return (U+000D) that no line feed follows: lines end with LF or CR LF");
      return i + 1;
    }
    ++column_;
    if (c == '\t') {
      Emit(kTab);
      return i + 1;
    }
    if (c == '{' && !options_.plain) return Markup(i);
    uint32_t cp = 0;
    const size_t length = DecodeUtf8(s_, i, cp);
    if (length == 0) return InvalidUtf8(i);
    if (RefusedCharacter(cp)) return i + length;
    return Character(i, i + length, cp);
  }

  // A byte at s_[i] that starts no UTF-8 character; returns where reading
  // goes on.
  size_t InvalidUtf8(size_t i) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "invalid UTF-8 (byte %02Xh): name the file's encoding with --encoding "
                  "(windows-1252, latin1, cp850, cp437, ...), or save it as UTF-8",
                  static_cast<uint8_t>(s_[i]));
    Fault(column_, text);
    // One fault for the bad byte and the continuation bytes after it.
    size_t next = i + 1;
    while (next < s_.size() && next < i + 4 && (static_cast<uint8_t>(s_[next]) & 0xC0) == 0x80)
      ++next;
    return next;
  }

  // A control character, or a combining mark with no letter before it: a
  // fault, true.
  bool RefusedCharacter(uint32_t cp) {
    if (cp < 0x20 || cp == 0x7F) {
      const std::string markup = "{#" + std::to_string(cp) + "}";
      Fault(column_,
            "control character " + CodePointName(cp) +
                (options_.plain ? " cannot stand in a plain text; remove it, or leave "
                                  "out --plain and write its byte as " +
                                      markup
                                : " cannot stand in the source; write its byte as " + markup));
      return true;
    }
    if (cp >= 0x80 && cp < 0xA0) {
      // What a file in windows-1252 gives when it was taken for latin1.
      Fault(column_, "control character " + CodePointName(cp) +
                         " has no code-page-437 byte; if the file is in windows-1252, read it "
                         "with --encoding windows-1252");
      return true;
    }
    if (IsCombiningMark(cp)) {
      Fault(column_, "the combining mark " + CodePointName(cp) +
                         " follows no letter it could go on; write the accented letter itself");
      return true;
    }
    return false;
  }

  // The character cp at s_[i] (which ends at `end`) with the combining marks
  // after it; returns where they end.
  size_t Character(size_t i, size_t end, uint32_t cp) {
    // Composed as Unicode NFC would, as far as the result can be a glyph
    // of code page 437.
    cp = Canonical(cp);
    std::string marks;
    end = TakeMarks(end, cp, marks);
    const std::string shown(s_.substr(i, end - i));
    if (!marks.empty()) {
      Fault(column_, "'" + shown + "' (" + CodePointName(cp) + " with the combining mark" + marks +
                         ") has no code-page-437 character; use a letter of code page 437" +
                         (options_.plain ? "" : " or {#N}"));
      return end;
    }
    if (const StandIn* standIn = StandInFor(cp)) {
      Emit(standIn->byte);
      AddToRun(cp, shown, true);
      return end;
    }
    const int byte = UnicodeToCp437(cp);
    if (byte < 0) {
      NoByteFor(cp, shown);
    } else if (const RefusedGlyph* r = FindRefused(byte)) {
      // In a plain text only the tab and the line end can be written.
      const bool markup = r->instead[0] == '{';
      Fault(column_,
            "'" + shown + "' (" + CodePointName(cp) + ") cannot stand in the text: its byte " +
                std::to_string(byte) + " " + r->meaning + " and would not show; " +
                (options_.plain && markup ? "use another character (a plain text has no markup)"
                                          : std::string("write ") + r->instead + " instead"));
    } else {
      Emit(static_cast<uint8_t>(byte));
    }
    return end;
  }

  // The combining marks from s_[end] on: the first composes with cp where
  // it can; the names of those that do not go to `marks`. Returns where
  // the marks end.
  size_t TakeMarks(size_t end, uint32_t& cp, std::string& marks) {
    while (end < s_.size()) {
      uint32_t mark = 0;
      const size_t markLength = DecodeUtf8(s_, end, mark);
      if (markLength == 0 || !IsCombiningMark(mark)) break;
      const uint32_t composed = marks.empty() ? Compose(cp, mark) : 0;
      if (composed != 0) {
        cp = composed;
      } else {
        marks += " " + CodePointName(mark);
      }
      end += markLength;
    }
    return end;
  }

  // A character that code page 437 lacks: its ASCII with --ascii, else a
  // fault, told once for its run.
  void NoByteFor(uint32_t cp, const std::string& shown) {
    const char* ascii = AsciiFor(cp);
    if (ascii != nullptr && options_.ascii) {
      for (const char* a = ascii; *a != '\0'; ++a) Emit(static_cast<uint8_t>(*a));
    } else {
      AddToRun(cp, shown, false);
    }
  }

  // Goes on with the run of `cp` that the last character made, or ends that
  // run and starts one.
  void AddToRun(uint32_t cp, const std::string& shown, bool standIn) {
    runGoesOn_ = true;
    const bool next = run_.count > 0 && run_.standIn == standIn && run_.line == line_ &&
                      run_.column + run_.count == column_;
    if (next && run_.codePoint == cp && !run_.mixed) {
      ++run_.count;
      return;
    }
    // A word of characters with nothing near them (a word in another
    // script) is told once, whole.
    if (next && !standIn && NothingNear(cp) && NothingNear(run_.codePoint)) {
      if (!run_.mixed) run_.shown = Repeated(run_.shown, run_.count);
      run_.mixed = true;
      run_.shown += shown;
      ++run_.count;
      return;
    }
    EndRun();
    run_ = {cp, shown, line_, column_, 1, standIn, false};
  }

  static bool NothingNear(uint32_t cp) {
    return NearestBoxFor(cp) == nullptr && AsciiFor(cp) == nullptr;
  }

  static std::string Repeated(const std::string& shown, uint32_t count) {
    std::string s;
    for (uint32_t i = 0; i < count; ++i) s += shown;
    return s;
  }

  // The fault (or, for a stand-in, the warning) of the run read last.
  void EndRun() {
    if (run_.count == 0) return;
    const CharacterRun run = run_;
    run_.count = 0;
    const bool one = run.count == 1;
    std::string text = "'" + run.shown + "' (" + CodePointName(run.codePoint) + ")";
    if (run.mixed) {
      text = std::to_string(run.count) + " characters '" + run.shown + "', columns " +
             std::to_string(run.column) + "\u2013" + std::to_string(run.column + run.count - 1) +
             ",";
    } else if (!one) {
      text = std::to_string(run.count) + " \u00d7 " + text + ", columns " +
             std::to_string(run.column) + "\u2013" + std::to_string(run.column + run.count - 1) +
             ",";
    }
    text += one ? " has" : " have";
    text += " no code-page-437 byte";
    if (run.standIn) {
      const uint8_t byte = StandInFor(run.codePoint)->byte;
      text += std::string(one ? " and is written as " : " and are written as ") + GlyphOf(byte) +
              (one ? ", its usual stand-in" : ", their usual stand-in");
      diagnostics().push_back({run.line, run.column, true, std::move(text)});
      return;
    }
    diagnostics().push_back({run.line, run.column, false, text + "; " + Advice(run.codePoint)});
  }

  // What to write instead of a character that code page 437 lacks.
  std::string Advice(uint32_t cp) const {
    if (const NearestBox* box = NearestBoxFor(cp)) {
      if (box->asDouble == nullptr) return std::string(box->asSingle) + " is the nearest";
      return std::string(box->asDouble) + " (double) or " + box->asSingle +
             " (single) are the nearest";
    }
    if (const char* ascii = AsciiFor(cp)) {
      return "write " + AsciiQuoted(ascii) +
             " instead, or pack with --ascii to replace such characters";
    }
    return options_.plain ? "use a character of code page 437"
                          : "use a character of code page 437 or {#N}";
  }

  static std::string AsciiQuoted(const char* ascii) {
    if (ascii[0] == ' ') return "a space";
    return std::string(ascii[0] == '\'' ? "\"" : "'") + ascii + (ascii[0] == '\'' ? "\"" : "'");
  }

  void EndLine() {
    ++column_;
    Emit(kCR);
    ++line_;
    column_ = 0;
    // A CR starts the next document line; a line end in the source starts
    // it on the next source line, {#13} on the same one.
    out_.lines.firstInputLine.back() = line_;
  }

  // Markup in braces at s_[i] ('{'), which ends at the first '}' of the line.
  size_t Markup(size_t i) {
    if (i + 1 < s_.size() && s_[i + 1] == '{') {
      Emit('{');
      ++column_;
      return i + 2;
    }
    size_t close = i + 1;
    while (close < s_.size() && s_[close] != '}' && s_[close] != '\n' && s_[close] != '\r') ++close;
    if (close >= s_.size() || s_[close] != '}') {
      // The rest of the line is read as text.
      Fault(column_,
            "'{' starts markup that is not closed on this line; write {{ for a literal '{'");
      return i + 1;
    }
    const std::string_view body = s_.substr(i + 1, close - i - 1);
    ApplyMarkup(body);
    column_ += CharacterCount(body) + 1;
    return close + 1;
  }

  void ApplyMarkup(std::string_view body) {
    for (const StyleMarkup& m : kStyleMarkup) {
      if (body == m.name) {
        Emit(m.byte);
        return;
      }
    }
    if (!body.empty() && body[0] == '#') {
      ByteMarkup(body);
    } else if (body == "link" || body.substr(0, 5) == "link ") {
      LinkMarkup(body);
    } else {
      Fault(column_, "unknown markup {" + std::string(body) + "}; " + kMarkupList);
    }
  }

  // {#N} with N decimal 0..255, or {#xHH}.
  void ByteMarkup(std::string_view body) {
    const std::string_view number = body.substr(1);
    if (number.size() == 3 && number[0] == 'x' && HexDigitValue(number[1]) >= 0 &&
        HexDigitValue(number[2]) >= 0) {
      Emit(static_cast<uint8_t>(HexDigitValue(number[1]) * 16 + HexDigitValue(number[2])));
      return;
    }
    if (AllDigits(number)) {
      unsigned value = 0;
      for (char c : number)
        value = value > 255 ? value : value * 10 + static_cast<unsigned>(c - '0');
      if (value <= 255) {
        Emit(static_cast<uint8_t>(value));
        return;
      }
      Fault(column_, "the byte number in {" + std::string(body) + "} is outside 0..255");
      return;
    }
    Fault(column_, "bad byte markup {" + std::string(body) +
                       "}: write {#N} with N a decimal number 0..255, or {#xHH} with two hex "
                       "digits");
  }

  // {link D N}: the visible digit D, then the link mark and the target's
  // digits, kept as written.
  void LinkMarkup(std::string_view body) {
    const std::string_view rest = body.substr(4);  // " D N"
    const bool shaped = rest.size() >= 4 && rest[0] == ' ' && IsDigitChar(rest[1]) &&
                        rest[2] == ' ' && AllDigits(rest.substr(3));
    if (!shaped) {
      Fault(column_, "bad link markup {" + std::string(body) +
                         "}: write {link D N}, with D the visible digit 1..9 and N the number of "
                         "the target line");
      return;
    }
    if (rest[1] == '0') {
      Fault(column_, "the link {" + std::string(body) +
                         "} shows the digit 0, which follows no link: use a digit 1..9");
      return;
    }
    Emit(static_cast<uint8_t>(rest[1]));
    Emit(kLinkMark);
    for (char c : rest.substr(3)) Emit(static_cast<uint8_t>(c));
    linkEnd_ = out_.document.size();
    lastLink_ = "{" + std::string(body) + "}";
  }

  void Emit(uint8_t b) {
    std::vector<uint8_t>& doc = out_.document;
    if (doc.size() == linkEnd_ && IsDigitChar(b)) {
      Warn(column_, "the digit " + std::string(1, static_cast<char>(b)) + " right after " +
                        lastLink_ +
                        " joins its hidden target, and the viewer reads the longer number; put "
                        "another character between them");
    }
    doc.push_back(b);
    out_.lines.columns.push_back(column_);
    if (b == kCR) out_.lines.firstInputLine.push_back(line_);
  }

  DiagnosticList& diagnostics() { return out_.diagnostics; }
  void Fault(uint32_t column, std::string text) {
    diagnostics().push_back({line_, column, false, std::move(text)});
  }
  void Warn(uint32_t column, std::string text) {
    diagnostics().push_back({line_, column, true, std::move(text)});
  }

  // Characters in a row that are one and the same, or that differ but have
  // nothing near them, all told by the same diagnostic.
  struct CharacterRun {
    uint32_t codePoint = 0;
    std::string shown;
    uint32_t line = 0;
    uint32_t column = 0;  // of the first
    uint32_t count = 0;   // 0: no run
    bool standIn = false;
    bool mixed = false;  // characters that differ, none with anything near
  };

  std::string_view s_;
  SourceOptions options_;
  ParsedSource out_;
  uint32_t line_ = 1;
  uint32_t column_ = 0;        // the column of the character being read
  size_t linkEnd_ = SIZE_MAX;  // the document's size right after a link's target
  std::string lastLink_;
  CharacterRun run_;
  bool runGoesOn_ = false;  // the character just read went on with run_
};

// The markup of a style code, or null.
const char* StyleMarkupOf(uint8_t b) {
  for (const StyleMarkup& m : kStyleMarkup) {
    if (m.byte == b) return m.name;
  }
  return nullptr;
}

}  // namespace

ParsedSource ParseSource(std::string_view source, const SourceOptions& options) {
  return Parser(source, options).Run();
}

std::string WriteSource(const std::vector<uint8_t>& document) {
  std::string out;
  const size_t n = document.size();
  size_t i = 0;
  while (i < n) {
    const uint8_t b = document[i];
    // A digit 1..9, the link mark and at least one digit: a link, with its
    // whole run of target digits.
    if (b >= '1' && b <= '9' && i + 2 < n && document[i + 1] == kLinkMark &&
        IsDigitChar(document[i + 2])) {
      size_t end = i + 2;
      while (end < n && IsDigitChar(document[end])) ++end;
      out += "{link ";
      out += static_cast<char>(b);
      out += ' ';
      out.append(document.begin() + static_cast<std::ptrdiff_t>(i + 2),
                 document.begin() + static_cast<std::ptrdiff_t>(end));
      out += '}';
      i = end;
      continue;
    }
    if (b == kCR) {
      out += '\n';
    } else if (b == kTab) {
      out += '\t';
    } else if (const char* style = StyleMarkupOf(b)) {
      out += '{';
      out += style;
      out += '}';
    } else if (b == '{') {
      out += "{{";
    } else if (b != 10 && !FindRefused(b) && UnicodeToCp437(kCp437ToUnicode[b]) == b) {
      char glyph[4];
      out.append(glyph, static_cast<size_t>(Cp437ToUtf8(b, glyph)));
    } else {
      // NUL, LF, a link mark outside a link, and any byte whose glyph
      // would read back as another byte.
      out += "{#" + std::to_string(b) + "}";
    }
    ++i;
  }
  return out;
}
