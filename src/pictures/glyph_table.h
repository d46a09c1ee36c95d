// The glyphs the renderer draws: a table made at build time from a console
// font, or a blank one when the build found no font.
#pragma once
#include <cstdint>

extern const bool kGlyphTablePresent;
extern const uint8_t kGlyphTable[256][16];
