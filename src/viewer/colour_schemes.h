// The 19 built-in colour schemes and the start-up colour step.
#pragma once

#include <cstdint>

struct ColourScheme {
  uint8_t normalAttr;
  uint8_t highlightAttr;
  uint8_t barAttr;
};

extern const ColourScheme colourSchemes[19];

void SelectColourScheme(uint8_t n);
// The defaults from the block, then a scheme when the command line holds
// exactly one word; a refused word ends the program with exit code 0.
void ChooseColours();
