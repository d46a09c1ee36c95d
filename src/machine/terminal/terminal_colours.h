// How attribute bytes look on a terminal: the colour depth the terminal
// offers, the VGA text palette in each depth, the looks without colour, and
// the SGR sequences that switch between looks.
#pragma once

#include <cstdint>
#include <string>

// Chosen once at start. NoColour sends no colour at all: the terminal's own
// colours, with reverse video and bold standing for what colours tell apart
// (NoColourLookOf).
enum class ColourDepth { TrueColour, Indexed256, Ansi16, NoColour };

// From the environment: NO_COLOR set and not empty, or TERM unset, empty or
// "dumb", gives NoColour; a TERM that terminfo does not describe gives
// Ansi16, what works everywhere; a description that names fewer than 8
// colours or none (vt100) gives NoColour; COLORTERM "truecolor" or "24bit"
// gives TrueColour; a description of 256 colours or more gives Indexed256;
// else Ansi16. Null pointers stand for unset variables.
ColourDepth ChooseColourDepth(const char* colorTerm, const char* term, const char* noColor,
                              bool termKnown, int termColours);

// The look of a cell on the terminal.
struct CellLook {
  int8_t fg = -1;  // VGA colour 0..15, or -1 for the terminal's default
  int8_t bg = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;

  bool operator==(const CellLook&) const = default;
};

// The look of attribute `attr` in colour. blinkEnabled: bit 7 makes the
// text blink; else it selects a bright background.
CellLook LookOf(uint8_t attr, ColourDepth depth, bool blinkEnabled);

// The look of `attr` without colour, from how it stands to `textAttr`, the
// attribute of the text (the one most cells of the text rows carry):
// - on the title and status rows (barRow), reverse video: bars, prompts,
//   fields, messages and questions stand there;
// - on the text rows, reverse video for another background (the match that
//   Find shows), bold for another foreground on the text's background (the
//   highlight colour), plain for the text's own attribute.
// Bit 7 counts as part of the background: nothing blinks.
CellLook NoColourLookOf(uint8_t attr, uint8_t textAttr, bool barRow);

// Appends n (0 or more) in decimal, as escape sequences take their numbers:
// FormatDecimal into a buffer on the stack, then onto `out`.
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
