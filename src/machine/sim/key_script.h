// The simulator's key script: tokens separated by white space.
//   "some text"  each character typed as a plain key, spaces included; \"
//                and \\ type a quote and a backslash; a character outside
//                ASCII types the code-page-437 byte of its glyph
//   F p 3        a single printable character: that plain key
//   PgDn Alt-F1  a key by name, alone or with Shift-, Ctrl- or Alt- (see
//                bios_keys.h), Ctrl-Break
//   raw:A:S      a BIOS key with ASCII code A and scan code S, in decimal
//   click:C:R    a click on the cell at column C, row R (from 1)
//   back:N forward:N  the browser's Back or Forward to an address naming
//                line N (0: none)
//   dump         a screen dump when the viewer next waits for or polls a key
//   wait-output:N  the keys after it wait for N bytes of print or save output
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "machine/sim/sim_machine.h"

// Appends the script's keys; false with a message naming the bad token.
bool ParseKeyScript(std::string_view script, std::vector<SimKey>& keys, std::string& error);
