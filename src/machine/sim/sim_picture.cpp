/*
 * Renders the simulated screen into a buffer of palette indexes, encodes that as a PNG and
 * replaces the target file with it.
 */
#include "machine/sim/sim_picture.h"

#include <vector>

#include "machine/posix_files.h"
#include "pictures/png_writer.h"

bool WriteSimScreenPng(const SimMachine& sim, const std::string& path, std::string& error) {
  if (!PictureGlyphsPresent()) {
    error = std::string("cannot write the picture '") + path + "': " + kPictureGlyphsMissing;
    return false;
  }
  const VideoAdapter adapter = sim.Adapter();
  const int width = PictureWidth(adapter);
  // One byte per pixel; RenderScreen gets only a pointer, so the buffer must already have its full
  // size.
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * kPictureHeight);
  RenderScreen(sim.Screen(), adapter, pixels.data());
  return ReplaceFile(path, EncodePng(pixels.data(), width, kPictureHeight, kVgaPalette),
                     DataFileMode(), error);
}
