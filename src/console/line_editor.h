// The single-line input field on the status row.
#pragma once

#include <cstdint>

#include "console/short_string.h"

// Typed characters are inserted (true) or overwrite (false); Ins toggles it.
extern bool insertMode;

// Edits a field of maxLen (1..80) columns at (col, row), offering
// initialText. accepted is set to 1 after Enter, 0 after Esc. Returns the
// edited text; after Esc, initialText unchanged.
ShortString EditField(uint8_t col, uint8_t row, const ShortString& initialText, uint8_t maxLen,
                      int16_t& accepted);
