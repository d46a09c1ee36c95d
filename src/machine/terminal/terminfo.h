// What the terminal description (terminfo) of TERM says about the two
// things the renderer needs to know and cannot ask without waiting for an
// answer: how many colours the terminal has, and whether its erases fill
// with the current background colour (back-colour-erase). Read from the
// compiled description files directly: the terminfo library would add more
// than a tenth to the size of every packed issue for two values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct TerminalFacts {
  bool known = false;            // a description of TERM was found and read
  int colours = 0;               // max_colors; 0 when not given
  bool backColourErase = false;  // bce
};

// The facts in one compiled description (the legacy format with 16-bit
// numbers, or the one with 32-bit numbers); known false when the bytes are
// no description.
TerminalFacts ParseTerminfo(const uint8_t* bytes, size_t count);

// Looks TERM up where the terminfo library looks: $TERMINFO, ~/.terminfo,
// each folder of $TERMINFO_DIRS, then /etc/terminfo, /lib/terminfo and
// /usr/share/terminfo, filed under the name's first letter (x/xterm): one
// open per folder up to the one that has it. Only when none has it, the
// same folders filed by that letter's hex number (78/xterm). A null or
// empty term, or one naming a path, is not looked up.
TerminalFacts LookUpTerminfo(const char* term, const char* terminfo, const char* home,
                             const char* terminfoDirs);
