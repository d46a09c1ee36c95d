// Length-prefixed byte strings of at most 255 bytes. Storing a longer value
// keeps its first characters; nothing here allocates.
#pragma once

#include <cstdint>
#include <cstring>

struct ShortString {
  uint8_t length = 0;
  uint8_t bytes[255] = {};

  // The 1-based character at position i (1..length).
  uint8_t At(int i) const { return bytes[i - 1]; }
};

// A string from a NUL-terminated text (cut to 255 bytes).
inline ShortString Str(const char* text) {
  ShortString s;
  size_t n = std::strlen(text);
  if (n > 255) n = 255;
  s.length = static_cast<uint8_t>(n);
  std::memcpy(s.bytes, text, n);
  return s;
}

// A string from n bytes (cut to 255 bytes).
inline ShortString Str(const uint8_t* data, size_t n) {
  ShortString s;
  if (n > 255) n = 255;
  s.length = static_cast<uint8_t>(n);
  std::memcpy(s.bytes, data, n);
  return s;
}

// Appends as much of `tail` as fits.
inline void Append(ShortString& s, const ShortString& tail) {
  int room = 255 - s.length;
  int n = tail.length < room ? tail.length : room;
  std::memcpy(s.bytes + s.length, tail.bytes, static_cast<size_t>(n));
  s.length = static_cast<uint8_t>(s.length + n);
}

inline void AppendChar(ShortString& s, uint8_t ch) {
  if (s.length < 255) s.bytes[s.length++] = ch;
}

// Keeps the first n characters.
inline void Truncate(ShortString& s, int n) {
  if (n < s.length) s.length = static_cast<uint8_t>(n < 0 ? 0 : n);
}
