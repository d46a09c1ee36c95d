// Find and Repeat: a case-insensitive search of the body, the match brought
// into view and highlighted.
#pragma once

#include <cstdint>

#include "console/short_string.h"

// The last Find text, 0..28 characters.
extern ShortString SearchPattern;

// key is 'F' or 'R'.
void SearchCommand(uint8_t key);
// Looks for SearchPattern in the body from startPos + 1 on, ignoring the case
// of a..z and passing over style codes and hidden link targets; never wraps.
// True on a match, which then ends at viewer.scanPos.
bool ScanForMatch(uint16_t startPos);
// Repaints the page around the match that ends at viewer.repeatPos (the one
// the last ScanForMatch found) and highlights it.
void ShowMatch();
// Paints the characters of that match on `row` in `attr`.
void HighlightMatch(uint8_t row, uint8_t attr);
