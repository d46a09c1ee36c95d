// The single-line input field on the status row.
#pragma once

#include <cstdint>

#include "console/short_string.h"

// Typed characters are inserted (true) or overwrite (false); Ins toggles it.
extern bool insertMode;
// Where the program's fields keep their accepted flag: the most recent
// field's 1 (Enter) or 0 (Esc).
extern int16_t editAccepted;

// Edits a field of maxLen (1..80) columns at (col, row), offering
// initialText. accepted is set to 1 after Enter, 0 after Esc. Returns the
// edited text; after Esc, initialText unchanged. drawAttr is left in the
// field's colour: the caller restores its own.
ShortString EditField(uint8_t col, uint8_t row, const ShortString& initialText, uint8_t maxLen,
                      int16_t& accepted);
