/*
 * Sets the three attributes that the viewer paints with: the block's own first, so that they stand
 * when no scheme is chosen, then those of a table row. SelectColourScheme uses n as an index
 * without a check, so a caller must keep it within 0..18, as ChooseColours does.
 */
#include "viewer/colour_schemes.h"

#include "console/console.h"
#include "viewer/document_block.h"
#include "viewer/viewer_state.h"

// The high four bits are the background, the low four the character: 0x1E is colour 14 on 1.
const ColourScheme colourSchemes[19] = {
    {0x07, 0x0E, 0x70},  // 0
    {0x07, 0x0C, 0x80},  // 1
    {0x07, 0x0C, 0x40},  // 2
    {0x07, 0x0E, 0x80},  // 3
    {0x07, 0x0F, 0x1E},  // 4
    {0x0F, 0x0E, 0x4F},  // 5
    {0x02, 0x03, 0x80},  // 6
    {0x0E, 0x0F, 0x1F},  // 7
    {0x03, 0x0F, 0x90},  // 8
    {0x03, 0x0F, 0x30},  // 9
    {0x1F, 0x1E, 0x90},  // 10
    {0x1F, 0x1E, 0x70},  // 11
    {0x1F, 0x1E, 0x30},  // 12
    {0x1E, 0x1F, 0x70},  // 13
    {0x1A, 0x1F, 0x90},  // 14
    {0x9F, 0x9E, 0x70},  // 15
    {0x5E, 0x5F, 0x40},  // 16
    {0x8F, 0x8E, 0x70},  // 17
    {0x6E, 0x6F, 0x40},  // 18
};

void SelectColourScheme(uint8_t n) {
  normalAttr = colourSchemes[n].normalAttr;
  highlightAttr = colourSchemes[n].highlightAttr;
  barAttr = colourSchemes[n].barAttr;
}

void ChooseColours() {
  const DocumentBlock& block = TheDocument();
  normalAttr = block.defaultNormalAttr;
  highlightAttr = block.defaultHighlightAttr;
  barAttr = block.defaultBarAttr;
  if (ArgumentCount() != 1) return;
  viewer.argText = ArgumentText(1);
  int32_t value;
  uint16_t errorPos;
  ParseNumber(viewer.argText, value, errorPos);
  // A word that fails to parse is refused like 19 or -1.
  if (errorPos != 0 || value < 0 || value > 18) {
    ConsoleWriteLine();
    ConsoleWriteText("Valid colours 0..");
    ConsoleWrite(FormatNumber(18));
    ConsoleWriteLine();
    Halt(0);
  }
  SelectColourScheme(static_cast<uint8_t>(value));
}
