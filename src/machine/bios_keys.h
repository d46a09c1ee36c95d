// The PC keyboard's BIOS words for typed characters and for keys by name,
// looked up in the key table (key_codes.h).
#pragma once

#include <cstdint>
#include <string_view>

#include "machine/key_codes.h"

// The key that types `ascii` on a US keyboard, and with which modifier: the
// first key of the table that types it alone, then with Shift, then with
// Ctrl. So Esc, Enter, Tab and Backspace type 27, 13, 9 and 8 rather than
// Ctrl-[, Ctrl-M, Ctrl-I and Ctrl-H, and 10 is Ctrl-J. NUL is Ctrl-2.
// False for the upper half, which no key types.
bool KeyForChar(uint8_t ascii, Key& key, Mod& mod);

// The word that typing `ascii` gives: its key's word, or for a byte of the
// upper half the byte with scan code 0, as Alt and the numeric keypad type
// it.
uint16_t BiosWordForChar(uint8_t ascii);

// The word of a key by name: a name of the key table ("Esc", "PgDn", "F11",
// "A", "Minus"), alone or after one of "Shift-", "Ctrl-", "Alt-" ("Alt-F1",
// "Ctrl-PgUp", "Alt-D"). Names are case-sensitive. False, leaving `word`, for
// an unknown name or a combination the BIOS gives no word for (Ctrl-1).
// (Ctrl-Break is not a key word: the BIOS leaves 0000h and raises a break.)
bool BiosWordForName(std::string_view name, uint16_t& word);
