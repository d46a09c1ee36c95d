#include "pack/pack_command.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#include "machine/cp437.h"
#include "machine/posix_files.h"
#include "pack/diagnostic.h"
#include "pack/document_limits.h"
#include "pack/html_edition.h"
#include "pack/input_encoding.h"
#include "pack/input_reading.h"
#include "pack/plain_text.h"
#include "pack/source_format.h"
#include "viewer/cell_walker.h"
#include "viewer/document_block.h"
#include "viewer/document_check.h"

namespace {

// One line on `err`, whatever bytes the names in it hold.
void Report(FILE* err, const std::string& text) {
  std::fprintf(err, "zine80-pack: %s\n", ShownSafely(text).c_str());
}

void Report(FILE* err, const std::string& name, const std::string& text) {
  Report(err, name + ": " + text);
}

constexpr const char* kStandardStream = "-";

bool IsStandardStream(const std::string& path) {
  return path == kStandardStream;
}

// How messages name an input: "<stdin>" for standard input.
std::string InputName(const std::string& path) {
  return IsStandardStream(path) ? "<stdin>" : path;
}

// Writes `bytes` to `path` whole or not at all, or to `out` for "-".
bool WriteOutput(const std::string& path, const std::vector<uint8_t>& bytes, mode_t mode, FILE* out,
                 std::string& error) {
  if (!IsStandardStream(path)) return ReplaceFile(path, bytes, mode, error);
  if (std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fflush(out) != 0) {
    error = std::string("cannot write standard output: ") + std::strerror(errno);
    return false;
  }
  return true;
}

bool IsTerminal(FILE* f) {
  return isatty(fileno(f)) == 1;
}

// A document read from its input, with everything found wrong with it.
struct LoadedDocument {
  std::vector<uint8_t> bytes;
  LineMap lines;
  DiagnosticList diagnostics;
  DocumentFacts facts;
  // The source could not be read in its encoding: there is no document to
  // check, only that fault to tell.
  bool unconverted = false;
};

// The document of a source file (in r.encoding), as markup or as a plain
// text, with the header line of r.title and wrapped as r.wrap says. False
// when the title cannot be written (reported); the faults of the source go
// to `loaded.diagnostics`.
bool ReadSource(const PackRequest& r, const std::vector<uint8_t>& file, LoadedDocument& loaded,
                FILE* err) {
  std::vector<uint8_t> title;
  std::string error;
  std::vector<std::string> warnings;
  if (r.title && !TitleBytes(*r.title, r.ascii, title, error, &warnings)) {
    Report(err, error);
    return false;
  }
  for (const std::string& warning : warnings) Report(err, "warning: " + warning);
  std::string text;
  Diagnostic fault;
  if (!r.encoding.empty() && !ConvertToUtf8(file, r.encoding, text, fault)) {
    loaded.diagnostics.push_back(fault);
    loaded.unconverted = true;
    return true;
  }
  ParsedSource parsed = ParseSource(
      r.encoding.empty() ? std::string_view(reinterpret_cast<const char*>(file.data()), file.size())
                         : std::string_view(text),
      SourceOptions{r.ascii, r.plain});
  if (r.title) PrependHeader(parsed, static_cast<uint8_t>(r.headerLetter), title);
  if (r.wrap) {
    const bool hasHeader = !parsed.document.empty() && IsHeaderLetter(parsed.document[0]);
    WrapLongLines(parsed.document, parsed.lines, hasHeader);
  }
  loaded.bytes = std::move(parsed.document);
  loaded.lines = std::move(parsed.lines);
  loaded.diagnostics = std::move(parsed.diagnostics);
  return true;
}

// Reads and checks the document of `r.input`. False when it cannot be read
// (reported); faults of the document are left in `loaded.diagnostics`.
bool LoadDocument(const PackRequest& r, LoadedDocument& loaded, FILE* err) {
  std::vector<uint8_t> file;
  std::string error;
  if (!ReadBoundedInput(r.input, kMostSourceBytes, "issue source", file, error)) {
    Report(err, error);
    return false;
  }
  // A program given where a document belongs would only bury the mistake
  // under faults.
  if (file.size() >= 4 && std::equal(file.begin(), file.begin() + 4,
                                     "\x7f"
                                     "ELF")) {
    Report(err, InputName(r.input),
           "is a program, not an issue; to take the issue out of a zine80 program, use --extract");
    return false;
  }
  if (r.raw) {
    loaded.bytes = std::move(file);
  } else if (!ReadSource(r, file, loaded, err)) {
    return false;
  }
  if (!loaded.unconverted) {
    loaded.facts =
        CheckLimits(loaded.bytes, loaded.lines, r.raw, loaded.diagnostics, r.title.has_value());
  }
  SortDiagnostics(loaded.diagnostics);
  return true;
}

// Prints the faults and warnings, and after them their totals when there
// are faults or `totals` asks for them; true when there were no faults.
bool PrintDiagnostics(const std::string& name, const DiagnosticList& diagnostics, FILE* err,
                      bool totals = false) {
  for (const Diagnostic& d : diagnostics) {
    std::fprintf(err, "%s\n", FormatDiagnostic(name, d).c_str());
  }
  if (diagnostics.dropped() > 0) {
    const size_t more = diagnostics.dropped();
    Report(err, name,
           std::to_string(more) + (more == 1 ? " more fault or warning not shown"
                                             : " more faults and warnings not shown"));
  }
  if (totals || HasFaults(diagnostics)) Report(err, name, DiagnosticTotals(diagnostics));
  return !HasFaults(diagnostics);
}

// Bytes as the screen shows them, as UTF-8: a tab as eight spaces; in a
// body line (`body`) style codes and link targets hidden. At most `columns`.
std::string Shown(const std::vector<uint8_t>& bytes, size_t start, size_t end, bool body,
                  size_t columns) {
  std::string text;
  end = std::min(end, bytes.size());
  if (start >= end) return text;
  const uint8_t* line = bytes.data() + start;
  CellWalker w = body ? WalkLine(line, end - start) : WalkTitle(line, end - start);
  for (; !AtLineEnd(w) && w.column <= columns; StepCell(w)) {
    if (CellAt(w) == Cell::kTab) {
      text += "        ";
    } else if (CellAt(w) == Cell::kGlyph) {
      char glyph[4];
      text.append(glyph, static_cast<size_t>(Cp437ToUtf8(ByteAt(w), glyph)));
    }
  }
  return text;
}

// What the first line was taken as: the line --check starts with.
void PrintHeader(const LoadedDocument& d, FILE* out) {
  const DocumentFacts& f = d.facts;
  if (f.optionLetter == 0) {
    std::fprintf(out,
                 "header: none (the first line is body text): no title, and the P key does "
                 "nothing\n");
    return;
  }
  std::fprintf(out, "header: %c (%s), title: \"%s\" (%u columns)\n", f.optionLetter,
               HeaderMeaning(f.optionLetter), Shown(f.title, 0, f.title.size(), false, 200).c_str(),
               f.titleWidth);
}

void PrintFacts(const std::string& name, const LoadedDocument& d, FILE* out) {
  const DocumentFacts& f = d.facts;
  std::fprintf(out, "%s: the issue fits the reader\n", ShownSafely(name).c_str());
  std::fprintf(out, "  body lines: %s of at most %s (%s to spare)\n",
               WithThousands(f.lineCount).c_str(), WithThousands(kMaxLines).c_str(),
               WithThousands(kMaxLines - f.lineCount).c_str());
  // Body line k is document line k with a header line, k - 1 without.
  const size_t headerLines = f.optionLetter != 0 ? 1 : 0;
  if (f.lineCount > 0) {
    std::fprintf(out, "  widest line: %u columns (body line %u, line %u)\n", f.widestWidth,
                 f.widestLine, d.lines.InputLine(f.widestLine - 1 + headerLines));
  }
  std::fprintf(out, "  size: %s %s of at most %s (%s to spare)\n", WithThousands(f.size).c_str(),
               f.size == 1 ? "byte" : "bytes", WithThousands(kTextCapacity - 1).c_str(),
               WithThousands(kTextCapacity - 1 - f.size).c_str());
  std::fprintf(out, "  links: %zu\n", f.links.size());
  for (const LinkFact& link : f.links) {
    const size_t start = f.lineStarts[link.target - 1];
    const size_t end = f.lineStarts[link.target];
    std::string shown = Shown(d.bytes, start, end, true, 50);
    if (shown.find_first_not_of(' ') == std::string::npos) shown = "(blank line)";
    std::fprintf(out, "    line %u: %c -> body line %u (line %u): %s\n", link.inputLine, link.digit,
                 link.target, d.lines.InputLine(link.target - 1 + headerLines), shown.c_str());
  }
}

int Check(const PackRequest& r, FILE* out, FILE* err) {
  LoadedDocument d;
  if (!LoadDocument(r, d, err)) return 1;
  const std::string name = InputName(r.input);
  if (!d.bytes.empty()) {
    PrintHeader(d, out);
    std::fflush(out);
  }
  if (!PrintDiagnostics(name, d.diagnostics, err, true)) return 1;
  PrintFacts(name, d, out);
  return 0;
}

// Reads a viewer and finds its block; false (reported) otherwise.
bool LoadViewer(const std::string& path, std::vector<uint8_t>& image, size_t& offset, FILE* err,
                const char* advice = "", std::vector<uint8_t>* page = nullptr) {
  std::string error;
  if (!ReadBoundedInput(path, kMostProgramBytes, "zine80 program or page", image, error)) {
    Report(err, error + advice);
    return false;
  }
  // A web edition's page: its block lies in its WebAssembly.
  if (IsHtmlEdition(image)) {
    std::vector<uint8_t> wasm;
    if (!ReadPageWasm(image, wasm, error) || !CheckPageWasm(image, wasm, error)) {
      Report(err, path, error);
      return false;
    }
    if (page != nullptr) *page = std::move(image);
    image = std::move(wasm);
  }
  if (!FindDocumentBlock(image, offset, error)) {
    Report(err, InputName(path), error);
    return false;
  }
  return true;
}

int Pack(const PackRequest& r, FILE* out, FILE* err) {
  if (IsStandardStream(r.output) && IsTerminal(out)) {
    Report(err,
           "will not write a program to the terminal: name the output file with -o, or send "
           "standard output to a file or a pipe");
    return 1;
  }
  if (SameFile(r.output, r.input)) {
    Report(err, r.output, "is the input issue; write the program to another file");
    return 1;
  }
  if (SameFile(r.output, r.viewer)) {
    Report(err, r.output, "is the viewer being copied; write the program to another file");
    return 1;
  }
  if (r.html && SameFile(r.output, r.page)) {
    Report(err, r.output, "is the page being copied; write the page to another file");
    return 1;
  }
  LoadedDocument d;
  if (!LoadDocument(r, d, err)) return 1;
  const std::string name = InputName(r.input);
  if (!PrintDiagnostics(name, d.diagnostics, err)) return 1;
  std::vector<uint8_t> image;
  size_t offset = 0;
  std::vector<uint8_t> page;
  if (r.html) {
    if (!LoadViewer(r.page, image, offset, err, "; name the page to copy with --page FILE", &page))
      return 1;
    if (page.empty()) {
      Report(err, r.page, "is not the web edition's page; name the page to copy with --page FILE");
      return 1;
    }
  } else if (!LoadViewer(r.viewer, image, offset, err,
                         "; name the viewer to copy with --viewer FILE")) {
    return 1;
  }
  PlaceDocument(image, offset, d.bytes, r.attrs);
  // The viewer's own start-up check has the last word, and the packed
  // viewer must still be one whose block can be found.
  const DocumentBlock* block = reinterpret_cast<const DocumentBlock*>(image.data() + offset);
  char message[200];
  if (!CheckDocument(block->text, TextLengthOf(*block), message, sizeof message)) {
    Report(err, name, std::string("the reader program would refuse this issue: ") + message);
    return 1;
  }
  size_t packedOffset = 0;
  std::string error;
  if (!FindDocumentBlock(image, packedOffset, error) || packedOffset != offset) {
    Report(err, r.output, "the packed program would not find its issue again: " + error);
    return 1;
  }
  if (r.html) {
    if (!WriteOutput(r.output, WritePageWasm(page, image), DataFileMode(), out, error)) {
      Report(err, error);
      return 1;
    }
    return 0;
  }
  if (!WriteOutput(r.output, image, 0755, out, error)) {
    Report(err, error);
    return 1;
  }
  return 0;
}

std::string HexByte(uint8_t b) {
  char text[4];
  std::snprintf(text, sizeof text, "%02X", b);
  return text;
}

int Extract(const PackRequest& r, FILE* out, FILE* err) {
  const std::string output = r.output.empty() ? kStandardStream : r.output;
  // The raw issue's bytes are code page 437 with CR line ends and style
  // codes: on a terminal they would act as controls.
  if (r.raw && IsStandardStream(output) && IsTerminal(out)) {
    Report(err,
           "will not write the raw issue to the terminal: name the output file with -o, or send "
           "standard output to a file or a pipe");
    return 1;
  }
  if (SameFile(output, r.input)) {
    Report(err, output, "is the program being read; write the issue to another file");
    return 1;
  }
  std::vector<uint8_t> image;
  size_t offset = 0;
  if (!LoadViewer(r.input, image, offset, err)) return 1;
  std::vector<uint8_t> document;
  BlockAttrs attrs;
  std::string error;
  if (!ReadBlockDocument(image, offset, document, attrs, error)) {
    Report(err, InputName(r.input), error);
    return 1;
  }
  std::vector<uint8_t> bytes;
  if (r.raw) {
    bytes = std::move(document);
  } else {
    const std::string source = WriteSource(document);
    bytes.assign(source.begin(), source.end());
  }
  if (!WriteOutput(output, bytes, DataFileMode(), out, error)) {
    Report(err, error);
    return 1;
  }
  // Told on the error stream, which the source may not go to.
  const BlockAttrs defaults;
  if (attrs.bar != defaults.bar || attrs.normal != defaults.normal ||
      attrs.highlight != defaults.highlight) {
    std::fprintf(
        err,
        "zine80-pack: %s: note: its colours are %s,%s,%s; pack with --attrs %s,%s,%s to keep "
        "them\n",
        ShownSafely(InputName(r.input)).c_str(), HexByte(attrs.bar).c_str(),
        HexByte(attrs.normal).c_str(), HexByte(attrs.highlight).c_str(), HexByte(attrs.bar).c_str(),
        HexByte(attrs.normal).c_str(), HexByte(attrs.highlight).c_str());
  }
  return 0;
}

}  // namespace

namespace {

// The document as packing reads it, or false with its faults on `err`.
bool LoadBuildable(const PackRequest& source, LoadedDocument& d, FILE* err) {
  return LoadDocument(source, d, err) &&
         PrintDiagnostics(InputName(source.input), d.diagnostics, err);
}

}  // namespace

bool LoadCheckedDocument(const PackRequest& source, std::vector<uint8_t>& document, FILE* err) {
  LoadedDocument d;
  if (!LoadBuildable(source, d, err)) return false;
  document = std::move(d.bytes);
  return true;
}

bool BodyLineOfInputLine(const PackRequest& source, uint32_t inputLine, uint32_t& bodyLine,
                         FILE* err) {
  LoadedDocument d;
  if (!LoadBuildable(source, d, err)) return false;
  // The header line that the title gives stands on no input line.
  const size_t firstFromInput = source.title ? 1 : 0;
  const size_t line = d.lines.DocumentLine(inputLine, firstFromInput);
  // Body line k is document line k with a header line, k - 1 without.
  bodyLine = static_cast<uint32_t>(d.facts.optionLetter != 0 ? line : line + 1);
  return true;
}

int RunPackRequest(const PackRequest& request, FILE* out, FILE* err) {
  switch (request.mode) {
    case PackRequest::Mode::kCheck:
      return Check(request, out, err);
    case PackRequest::Mode::kExtract:
      return Extract(request, out, err);
    case PackRequest::Mode::kPack:
      break;
  }
  return Pack(request, out, err);
}

std::string DefaultViewerPath(const char* argv0) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) self = fs::path(argv0 != nullptr ? argv0 : "");
  return (self.parent_path() / "zine80").string();
}
