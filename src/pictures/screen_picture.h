// The PC's text screen as a picture: cells, attributes, bit 7 and the cursor
// turned into palette pixels, as a VGA shows the text of each adapter (the
// monochrome adapter's in MDA looks). Knows nothing of file formats or of any
// machine: it draws the ScreenState of machine/screen.h, which a PC hands out.
#pragma once
#include <cstdint>

#include "machine/screen.h"

constexpr int kPictureHeight = 400;
int PictureWidth(VideoAdapter adapter);  // 720, 640, 720

// Palette indices 0..15 of kVgaPalette, PictureWidth(adapter) x 400, row after
// row; the cursor only when screen.cursorVisible.
void RenderScreen(const ScreenState& screen, VideoAdapter adapter, uint8_t* pixels);

// The 16 VGA colours, RGB.
extern const uint8_t kVgaPalette[16][3];

// --- Beyond the pictures themselves ---

constexpr int kPictureCellHeight = 16;
int PictureCellWidth(VideoAdapter adapter);  // 9, 8, 9

// The 16 rows of byte ch's glyph, the leftmost dot in bit 7 of each row.
const uint8_t* PictureGlyph(uint8_t ch);

// False when this build was made without the console font (then every glyph
// is blank and a front end should refuse to make pictures with
// kPictureGlyphsMissing).
bool PictureGlyphsPresent();
constexpr const char kPictureGlyphsMissing[] =
    "this build has no glyphs for pictures: it needs the console font of Debian's "
    "console-data package (install console-data and build again)";

// The rows 0..15 of a 16-line cell that the BIOS cursor shape start..end
// covers; false for no cursor (bit 5 of start set, or start below end).
//   - A shape that ends above line 8 was set for a colour adapter's 8-line
//     cell and is scaled as the VGA BIOS's cursor emulation does: a shape
//     within lines 0..3 stays; one of more than three lines grows to the
//     cell's bottom line (from line 8 when it started below line 2); a
//     shorter one keeps its height and ends on line 14, the VGA's own
//     underline cursor (so 6..7 becomes 13..14).
//   - A shape ending on lines 8..13 was set for the monochrome adapter's
//     14-line cell and keeps its distance from the cell's bottom (12..13
//     becomes 14..15).
//   - Anything else is taken as it is, cut at line 15.
bool PictureCursorRows(uint8_t start, uint8_t end, int& first, int& last);
