// The PC keyboard's BIOS words (scan code << 8 | ASCII code) for typed
// characters and for named keys, as interrupt 16h function 00h returns them.
#pragma once

#include <cstdint>
#include <string_view>

// The word that typing `ascii` gives on a US keyboard: its key's scan code
// with the character (a Ctrl-letter for 1..26, Backspace 8, Tab 9, Enter 13,
// Esc 27).
uint16_t BiosWordForChar(uint8_t ascii);

// The word of a named key: Esc Enter Space Tab Backspace Up Down Left Right
// PgUp PgDn Home End Ins Del Ctrl-PgUp Ctrl-PgDn Alt-Left F1..F12 Shift-F1..Shift-F10
// Ctrl-F1..Ctrl-F10 Alt-F1..Alt-F10 Alt-A..Alt-Z. False for an unknown name.
// (Ctrl-Break is not a key word: the BIOS leaves 0000h and raises a break.)
bool BiosWordForName(std::string_view name, uint16_t& word);
