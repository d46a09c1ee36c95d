/*
 * Tests the limits in an order that lets each step rely on the one before: the length must hold
 * before any byte is read, and the header must end before the body's lines are counted. The first
 * failure writes its message and ends the check.
 */
#include "viewer/document_check.h"

#include <cstdio>
#include <cstring>

#include "viewer/document_block.h"

namespace {

// What the user can do about any damaged block.
constexpr const char* kRemedy = "pack the issue into the viewer again with zine80-pack";

}  // namespace

bool CheckDocument(const uint8_t* text, uint16_t textLength, char* message, size_t messageSize) {
  if (textLength < 2 || textLength > kTextCapacity) {
    std::snprintf(message, messageSize,
                  "the document block is damaged: its text length is %u, outside 2..63000; %s",
                  textLength, kRemedy);
    return false;
  }
  // Positions count from 1, so position p is text[p - 1] and textEnd is the last byte's position.
  uint16_t textEnd = static_cast<uint16_t>(textLength - 1);
  uint16_t bodyStart = 1;
  if (IsHeaderLetter(text[0])) {
    uint16_t p = 1;
    while (p <= textEnd && text[p - 1] != kCR) ++p;
    if (p > textEnd) {
      std::snprintf(message, messageSize,
                    "the document block is damaged: its header line (first byte '%c') has no "
                    "CR to end it; %s",
                    text[0], kRemedy);
      return false;
    }
    bodyStart = static_cast<uint16_t>(p + 1);
  }
  unsigned lines = 0;
  const uint8_t* end = text + textEnd;  // one past the body
  for (const uint8_t* p = text + (bodyStart - 1); p < end; ++lines) {
    const void* cr = std::memchr(p, kCR, static_cast<size_t>(end - p));
    if (cr == nullptr) break;
    p = static_cast<const uint8_t*>(cr) + 1;
  }
  // The break above skips ++lines, so a last line without a CR is counted here: "a", CR, "b" gives
  // 1 + 1 = 2.
  if (text[textEnd - 1] != kCR) ++lines;
  if (lines > kMaxLines) {
    std::snprintf(message, messageSize,
                  "the document block is damaged: it has %u lines, more than 6999; %s", lines,
                  kRemedy);
    return false;
  }
  return true;
}
