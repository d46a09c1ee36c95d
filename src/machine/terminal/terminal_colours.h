// How attribute bytes look on a terminal: the colour depth the terminal
// offers, the VGA text palette in each depth, the monochrome adapter's
// attribute meanings, and the SGR sequences that switch between looks.
#pragma once

#include <cstdint>
#include <string>

// Chosen once at start. Monochrome is the terminal PC with a monochrome
// adapter (video mode 7): no colours, only the MDA's attribute meanings.
enum class ColourDepth { TrueColour, Indexed256, Ansi16, Monochrome };

// From the environment: NO_COLOR set and not empty, or TERM unset, empty or
// "dumb", gives Monochrome; COLORTERM "truecolor" or "24bit" gives
// TrueColour; a TERM naming 256 colours gives Indexed256; else Ansi16.
// Null pointers stand for unset variables.
ColourDepth ChooseColourDepth(const char* colorTerm, const char* term, const char* noColor);

// The look of a cell on the terminal.
struct CellLook {
  int8_t fg = -1;  // VGA colour 0..15, or -1 for the terminal's default
  int8_t bg = -1;
  bool bold = false;
  bool underline = false;
  bool blink = false;
  bool reverse = false;
  bool invisible = false;  // the glyph is drawn as a blank

  bool operator==(const CellLook&) const = default;
};

// The look of attribute `attr`. blinkEnabled: bit 7 makes the text blink;
// else it selects a bright background (colour only).
CellLook LookOf(uint8_t attr, ColourDepth depth, bool blinkEnabled);

// Appends n (0 or more) in decimal, as escape sequences take their numbers.
void AppendNumber(std::string& out, int n);

// The xterm 256-colour index (16..255: the 6 x 6 x 6 cube and the greys, not
// the terminal's own 16) nearest to a 24-bit colour.
int Nearest256(uint32_t rgb);

// The VGA text palette's colour `n` (0..15) as 0xRRGGBB.
uint32_t VgaRgb(int n);

// Appends the SGR sequence that turns the look `from` into `to`; only what
// differs is sent. fromKnown false: the terminal's state is unknown, so the
// sequence starts from a reset.
void AppendSgr(std::string& out, bool fromKnown, const CellLook& from, const CellLook& to,
               ColourDepth depth);
