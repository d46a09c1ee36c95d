// The scan behind Find and Repeat, made fast for full-size bodies.
#pragma once

#include <cstdint>

// Looks for SearchPattern in the body from startPos + 1 on, ignoring the case
// of a..z and passing over style codes and hidden link targets; never wraps.
// True on a match, which then ends at viewer.scanPos. Ends exactly where
// ScanByteByByte (scan_rule.h) ends, with the same pattern index.
bool ScanForMatch(uint16_t startPos);
// Where the match found by the last successful scan begins: the byte that
// matched the pattern's first character.
uint16_t MatchStart();
