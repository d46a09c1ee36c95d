/*
 * Glyphs, key script and output path are settled before the document is loaded, so those refusals
 * come without reading the issue. The checked document then goes into the global documentBlock,
 * since RunProgram takes no argument, and the block stays changed after the call. The picture is
 * written only once the simulated run has ended.
 */
#include "preview.h"

#include <cstring>
#include <vector>

#include "machine/posix_files.h"
#include "machine/sim/key_script.h"
#include "machine/sim/sim_machine.h"
#include "machine/sim/sim_picture.h"
#include "pack/diagnostic.h"
#include "pack/pack_command.h"
#include "viewer/document_block.h"
#include "viewer/document_check.h"
#include "viewer/program.h"

int RunPreview(const PreviewRequest& r, FILE* err) {
  if (!PictureGlyphsPresent()) {
    std::fprintf(err, "zine80-pack: --preview: %s\n", kPictureGlyphsMissing);
    return 2;
  }
  SimConfig config;
  std::string error;
  if (!ParseKeyScript(r.keys, config.keys, error)) {
    std::fprintf(err, "zine80-pack: --keys: %s\n", ShownSafely(error).c_str());
    return 2;
  }
  const PackRequest& pack = r.source;
  // Without this test the PNG would be written over the issue's own source.
  if (SameFile(pack.output, pack.input)) {
    std::fprintf(err, "zine80-pack: %s: is the input document; write the picture to another file\n",
                 ShownSafely(pack.output).c_str());
    return 1;
  }
  std::vector<uint8_t> document;
  if (!LoadCheckedDocument(pack, document, err)) return 1;
  // This program's own block carries the document, as a packed viewer's
  // would, and the viewer's start-up check has the last word.
  std::vector<uint8_t> block(sizeof(DocumentBlock));
  // Starting from the current block keeps whatever PlaceDocument leaves alone.
  std::memcpy(block.data(), &documentBlock, block.size());
  PlaceDocument(block, 0, document, pack.attrs);
  std::memcpy(&documentBlock, block.data(), block.size());
  char message[200];
  if (!CheckDocument(documentBlock.text, TextLengthOf(documentBlock), message, sizeof message)) {
    std::fprintf(err, "zine80-pack: %s: the viewer would refuse this document: %s\n",
                 ShownSafely(pack.input).c_str(), message);
    return 1;
  }
  // The parsed keys leave with config, which must not be read after this.
  SimMachine sim(std::move(config));
  sim.RunPart(RunProgram);
  if (!WriteSimScreenPng(sim, pack.output, error)) {
    std::fprintf(err, "zine80-pack: %s\n", ShownSafely(error).c_str());
    return 1;
  }
  return 0;
}
