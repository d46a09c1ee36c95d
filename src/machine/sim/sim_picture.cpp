#include "machine/sim/sim_picture.h"

#include <vector>

#include "machine/posix_files.h"
#include "pictures/png_writer.h"

PictureAdapter PictureAdapterOf(SimAdapter adapter) {
  switch (adapter) {
    case SimAdapter::Cga:
      return PictureAdapter::Cga;
    case SimAdapter::Mono:
      return PictureAdapter::Mono;
    case SimAdapter::Vga:
      break;
  }
  return PictureAdapter::Vga;
}

ScreenState SimScreenState(const SimMachine& sim) {
  ScreenState s;
  s.cells = sim.Cells();
  s.cursorCol = sim.CursorColumn() - 1;
  s.cursorRow = sim.CursorRowNumber() - 1;
  s.cursorStart = sim.CursorStart();
  s.cursorEnd = sim.CursorEnd();
  s.cursorVisible = sim.CursorShown();
  s.blinkEnabled = !sim.BrightBackgrounds();
  s.blinkOn = true;
  return s;
}

bool WriteSimScreenPng(const SimMachine& sim, const std::string& path, std::string& error) {
  if (!PictureGlyphsPresent()) {
    error = std::string("cannot write the picture '") + path + "': " + kPictureGlyphsMissing;
    return false;
  }
  const PictureAdapter adapter = PictureAdapterOf(sim.Adapter());
  const int width = PictureWidth(adapter);
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * kPictureHeight);
  RenderScreen(SimScreenState(sim), adapter, pixels.data());
  return ReplaceFile(path, EncodePng(pixels.data(), width, kPictureHeight, kVgaPalette),
                     DataFileMode(), error);
}
