// Code page 437: the glyph each byte shows as on a PC's text screen, as
// Unicode, and the way back from Unicode to the byte.
#pragma once

#include <cstdint>

// The code point shown for each byte: the video ROM's graphics for 01h..1Fh
// and 7Fh, blanks for 00h and FFh.
extern const uint16_t kCp437ToUnicode[256];

// The byte whose glyph is `codePoint`, also for the usual alternative code
// points (beta for sharp s, mu for micro, ...); -1 when it has none. U+0020
// gives 20h (never 00h).
int UnicodeToCp437(uint32_t codePoint);

// Writes the UTF-8 form of byte b's glyph into out (at most 3 bytes); returns
// the number of bytes written.
int Cp437ToUtf8(uint8_t b, char* out);
