// Find and Repeat: a case-insensitive search of the body, the match brought
// into view and highlighted.
#pragma once

#include <cstdint>

#include "console/short_string.h"
#include "search/fast_scan.h"

// key is 'F' or 'R'.
void SearchCommand(uint8_t key);
// Repaints the page around the match that ends at viewer.repeatPos (the one
// the last ScanForMatch found) and highlights it.
void ShowMatch();
// Paints the characters of that match on `row` in `attr`.
void HighlightMatch(uint8_t row, uint8_t attr);
