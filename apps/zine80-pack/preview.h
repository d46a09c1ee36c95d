// zine80-pack --preview: a page of an issue as a PNG picture, without
// packing it.
#pragma once

#include <cstdio>
#include <string>

#include "pack/executable_block.h"

struct PreviewRequest {
  std::string input;  // the source (or, with raw, its bytes)
  bool raw = false;
  std::string encoding;  // of the source; empty: UTF-8
  bool ascii = false;    // typographic characters become ASCII
  BlockAttrs attrs;
  std::string keys;    // a key script as zine80-sim takes it; empty: the first page
  std::string output;  // the PNG file
};

// Checks the issue as packing does, runs the viewer on it on the simulated
// PC (a VGA) until the keys run out, and writes the screen as a picture.
// Returns the exit status: 0 written, 1 refused, 2 a bad key script or a
// build without glyphs.
int RunPreview(const PreviewRequest& request, FILE* err);
