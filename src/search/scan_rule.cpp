/*
 * Upper-cases the pattern once, then repeats StepScan until a match or textEnd; an empty pattern
 * never matches.
 */
#include "search/scan_rule.h"

ScanState ScanByteByByte(const ShortString& pattern, uint16_t startPos) {
  ScanState s = {startPos, 1, true, 0};
  if (pattern.length == 0) return s;
  ShortString upper = pattern;
  for (int i = 0; i < upper.length; ++i) upper.bytes[i] = UpperCaseChar(upper.bytes[i]);
  while (s.notFound && s.pos < viewer.textEnd) StepScan(s, upper);
  return s;
}
