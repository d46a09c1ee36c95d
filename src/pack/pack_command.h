// The builder's three commands: pack a document into a copy of a viewer,
// check a document, and extract the document of a viewer.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "pack/executable_block.h"

struct PackRequest {
  enum class Mode { kPack, kCheck, kExtract };
  Mode mode = Mode::kPack;
  bool raw = false;      // the input (or output, when extracting) is the document's bytes
  std::string encoding;  // of the source (pack, check); empty: UTF-8
  bool ascii = false;    // typographic characters become ASCII (pack, check)
  bool plain = false;    // the source is a plain text, without markup (pack, check)
  bool wrap = false;     // with plain: lines wider than 80 columns are broken
  BlockAttrs attrs;      // for packing
  std::string viewer;    // for packing: the viewer to copy
  bool html = false;     // for packing: into a copy of the web edition's page instead
  std::string page;      // for packing with html: the page to copy
  std::string input;     // the document (pack, check) or the viewer (extract); "-": stdin
  std::string output;    // pack, extract; "-" (or, extracting, empty): standard output
  // The title (UTF-8), when the command line gives the header line (pack,
  // check): then all of the source is body, and headerLetter (p, f or #)
  // says what the P key offers.
  std::optional<std::string> title;
  char headerLetter = 'f';
};

// Runs one command. Findings go to `out`, faults and warnings to `err`, one
// line each; output "-" goes to `out` too, but a program never to a
// terminal. Returns the exit status: 0 done, 1 refused.
int RunPackRequest(const PackRequest& request, FILE* out, FILE* err);

// The viewer that packing copies by default: "zine80" in the folder of the
// running builder (found through /proc/self/exe, else from argv0).
std::string DefaultViewerPath(const char* argv0);

// The document of source.input (with its raw, encoding, ascii, plain, wrap
// and title) read and checked as packing does it: its faults and warnings
// go to `err`; false when it cannot be read or has faults.
bool LoadCheckedDocument(const PackRequest& source, std::vector<uint8_t>& document, FILE* err);

// The body line on which input line `inputLine` (from 1) of source.input
// starts, read as packing reads it (with its raw, encoding, ascii, plain,
// wrap and title), counted as the reader's start line counts them: from 1,
// and 0 for the source's own header line. A header line that the title
// gives stands on no input line. Past the last input line, one past the
// last body line. False, with the faults on `err`, as LoadCheckedDocument.
bool BodyLineOfInputLine(const PackRequest& source, uint32_t inputLine, uint32_t& bodyLine,
                         FILE* err);
