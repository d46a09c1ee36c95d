// The readable issue source: UTF-8 text whose characters stand for their
// code-page-437 bytes, with markup in braces for the bytes that have a
// meaning in the document (style codes, hidden link targets) and for any
// byte by number. Parsing turns a source into the document's bytes;
// writing turns a document back into its canonical source.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pack/diagnostic.h"

struct ParsedSource {
  std::vector<uint8_t> document;
  LineMap lines;               // the source line on which each document line starts
  DiagnosticList diagnostics;  // faults and warnings, in source order
};

struct SourceOptions {
  // Typographic characters without a code-page-437 byte (curly quotes,
  // dashes, the ellipsis, the euro sign, ...) become ASCII instead of faults.
  bool ascii = false;
  // A plain text: no markup, a brace is a character like any other.
  bool plain = false;
};

// The document of a source. Characters are composed as in Unicode NFC
// (a letter and a combining accent as the accented letter) before they are
// looked up in code page 437. Every fault is reported with its line and
// column; the document then lacks the faulty pieces. A run of one character
// without a code-page-437 byte (the same character again and again, nothing
// between, on one line) is one fault, with the nearest glyphs where there
// are any; ø and Ø are written as φ and Φ, with a warning.
ParsedSource ParseSource(std::string_view source, const SourceOptions& options = {});

// The canonical source of a document: parsing it gives back the same bytes.
std::string WriteSource(const std::vector<uint8_t>& document);
