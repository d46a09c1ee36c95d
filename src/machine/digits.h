// Digits both ways: the value of a hexadecimal digit, and a number written
// in decimal. Plain functions over fixed buffers, for the core and the edges.
#pragma once

#include <cstdint>

// 0..15 for 0-9, a-f and A-F; -1 for any other character.
constexpr int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The longest number FormatDecimal writes: a sign and ten digits.
constexpr int kDecimalDigitsMax = 11;

// Writes n in decimal, with a '-' when negative, into out; returns the
// number of characters written (no terminating NUL).
inline int FormatDecimal(int32_t n, char* out) {
  char reversed[kDecimalDigitsMax];
  int count = 0;
  int64_t v = n;
  int length = 0;
  if (v < 0) {
    out[length++] = '-';
    v = -v;
  }
  do {
    reversed[count++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0);
  while (count > 0) out[length++] = reversed[--count];
  return length;
}

// A start line as a front end's --line takes it: a whole decimal number from
// 1, digits only. One beyond every body line stands for all larger numbers,
// which open the last page just as well. False for anything else.
inline bool ParseStartLine(const char* text, uint16_t& line) {
  if (text == nullptr || *text == '\0') return false;
  uint32_t value = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return false;
    value = value * 10 + static_cast<uint32_t>(*c - '0');
    if (value > UINT16_MAX) value = UINT16_MAX;
  }
  if (value == 0) return false;
  line = static_cast<uint16_t>(value);
  return true;
}
