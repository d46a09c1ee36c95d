// The limits a document must keep for the viewer to show it: a textLength of
// 2..63000, a header line that ends with a CR, at most 6,999 body lines.
#pragma once

#include <cstddef>
#include <cstdint>

// Checks the document text[0 .. textLength-2] (textLength counts one byte more
// than the document). Returns true when it is within the limits; otherwise
// writes one line saying what is wrong into message.
bool CheckDocument(const uint8_t* text, uint16_t textLength, char* message, size_t messageSize);
