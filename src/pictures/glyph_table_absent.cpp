// The glyph table of a build without the console font: every glyph blank,
// and pictures refused by the front ends.
#include "pictures/glyph_table.h"

const bool kGlyphTablePresent = false;
const uint8_t kGlyphTable[256][16] = {};
