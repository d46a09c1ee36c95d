// The limits a document must keep to be packed, checked on its bytes, with
// each fault on the input line where it stands; and the facts that --check
// reports about a document that keeps them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pack/diagnostic.h"

struct LinkFact {
  uint32_t inputLine = 0;    // where the link stands
  uint32_t inputColumn = 0;  // and in which column (its digit, or the markup that wrote it)
  uint8_t digit = 0;         // its visible digit
  std::string targetDigits;  // every hidden digit, as written
  uint32_t target = 0;       // the line it leads to: the first four digits
};

struct DocumentFacts {
  size_t size = 0;           // bytes of the document; textLength is one more
  uint8_t optionLetter = 0;  // '#', 'f' or 'p'; 0 without a header line
  std::vector<uint8_t> title;
  uint32_t titleWidth = 0;  // columns, a tab counting 8
  size_t bodyStart = 0;     // index of the first body byte
  uint32_t lineCount = 0;   // body lines
  uint32_t widestWidth = 0;
  uint32_t widestLine = 0;  // the body line of that width, from 1 (0: no lines)
  std::vector<LinkFact> links;
  std::vector<size_t> lineStarts;  // index of body line k's first byte at [k - 1]
};

// What the header letter means: "(print)", ...
const char* HeaderMeaning(uint8_t letter);

// Checks `document` against every limit and appends one diagnostic per
// fault (and the warnings) to `diagnostics`; `lines` tells the input line
// of each document line. `raw` says the input held the bytes themselves,
// which changes some of the advice; `headerGiven`, that the header line
// came from the command line, so that its first line is not the editor's
// guess to warn about.
DocumentFacts CheckLimits(const std::vector<uint8_t>& document, const LineMap& lines, bool raw,
                          DiagnosticList& diagnostics, bool headerGiven = false);
