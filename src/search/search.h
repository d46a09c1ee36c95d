// Find and Repeat: a case-insensitive search of the body, the match brought
// into view and highlighted.
#pragma once

#include <cstdint>

#include "console/short_string.h"

// The last Find text, 0..28 characters.
extern ShortString SearchPattern;
// The accepted flag of the most recent line-editor call in the program.
extern int16_t editAccepted;

// key is 'F' or 'R'.
void SearchCommand(uint8_t key);
// Examines the body from startPos + 1 on; true on a match, which then ends
// at viewer.scanPos.
bool ScanForMatch(uint16_t startPos);
void ShowMatch();
void HighlightMatch(uint8_t row, uint8_t attr);
