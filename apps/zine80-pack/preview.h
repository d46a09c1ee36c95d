// zine80-pack --preview: a page of an issue as a PNG picture, without
// packing it.
#pragma once

#include <cstdio>
#include <string>

#include "pack/pack_command.h"

struct PreviewRequest {
  // The input and how it is read (raw, encoding, ascii, plain, wrap,
  // title), its attrs, and the PNG file as the output.
  PackRequest source;
  std::string keys;  // a key script as zine80-sim takes it; empty: the first page
};

// Checks the issue as packing does, runs the viewer on it on the simulated
// PC (a VGA) until the keys run out, and writes the screen as a picture.
// Returns the exit status: 0 written, 1 refused, 2 a bad key script or a
// build without glyphs.
int RunPreview(const PreviewRequest& request, FILE* err);
