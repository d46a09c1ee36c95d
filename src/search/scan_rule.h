// The rule by which Find matches its pattern against the body, one byte at a
// time. ScanForMatch (fast_scan.cpp) passes over most bytes many at a time
// and must end exactly where this rule ends; the rule is kept here, plain,
// as the reference it is tested against, and the fast scan takes its single
// steps from it.
#pragma once

#include <cstdint>

#include "console/console.h"
#include "console/short_string.h"
#include "viewer/document_block.h"
#include "viewer/viewer_state.h"

// Where a scan stands.
struct ScanState {
  uint16_t pos;           // the last byte looked at
  uint16_t index;         // the pattern character wanted next (1-based)
  bool notFound;          // no complete match yet
  uint16_t attemptStart;  // where the partial (or complete) match began
};

// Position of the first byte after the LinkMark at p and the hidden target
// behind it, as the scan sees it: style codes right after the mark, then the
// digits. May be textEnd + 1.
inline uint16_t SkipHiddenTarget(uint16_t p) {
  ++p;
  while (p <= viewer.textEnd && IsStyleCode(TextAt(p))) ++p;
  while (p <= viewer.textEnd && IsDigitChar(TextAt(p))) ++p;
  return p;
}

// One step of the rule: the next byte, compared with character `index` of
// `upperPattern` (the pattern upper-cased) without regard to the case of
// a..z. Call it while s.notFound and s.pos < textEnd.
inline void StepScan(ScanState& s, const ShortString& upperPattern) {
  ++s.pos;
  uint8_t b = TextAt(s.pos);
  if (b == kLinkMark) {
    // The hidden target is neither compared nor counted; a partial match
    // goes on across it.
    s.pos = SkipHiddenTarget(s.pos);
    if (s.pos > viewer.textEnd) return;
    b = TextAt(s.pos);
  }
  if (UpperCaseChar(b) == upperPattern.At(s.index)) {
    if (s.index == 1) s.attemptStart = s.pos;
    ++s.index;
    if (s.index > upperPattern.length) s.notFound = false;
  } else if (IsStyleCode(b)) {
    // A style code neither advances nor breaks a partial match.
  } else if (s.index > 1) {
    // A failed partial match starts again at the byte after the one where
    // it began, so that an attempt never hides a match that overlaps it (ab
    // in aab). Every restart begins strictly later, so the scan ends.
    s.index = 1;
    s.pos = s.attemptStart;
  }
}

// The rule applied from startPos + 1 to the end of the body or the first
// match, one step at a time. `pattern` is 1..255 characters as typed.
ScanState ScanByteByByte(const ShortString& pattern, uint16_t startPos);
