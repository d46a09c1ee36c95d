// The one document the executable carries, byte for byte as it lies in the
// program's initialised data, and the byte values that have a meaning in it.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint16_t kTextCapacity = 63000;
constexpr uint16_t kMaxLines = 6999;  // LineStarts has 7000 entries

struct DocumentBlock {
  uint8_t textLength[2];  // little-endian: the document's length plus one
  uint8_t marker[6];      // 05h "ZZZZZ"; a builder finds the block by it
  uint8_t text[kTextCapacity];
  uint8_t defaultBarAttr;
  uint8_t defaultNormalAttr;
  uint8_t defaultHighlightAttr;
};

static_assert(sizeof(DocumentBlock) == 63011, "the block's layout is fixed");
static_assert(offsetof(DocumentBlock, marker) == 2);
static_assert(offsetof(DocumentBlock, text) == 8);
static_assert(offsetof(DocumentBlock, defaultBarAttr) == 63008);
static_assert(offsetof(DocumentBlock, defaultNormalAttr) == 63009);
static_assert(offsetof(DocumentBlock, defaultHighlightAttr) == 63010);

// The block in this executable. Its bytes are patched by the issue builder,
// so every read goes through TheDocument(), which the compiler cannot see
// through.
extern DocumentBlock documentBlock;

// The colours of a block that the builder gave none of its own: the title
// and status bar, the text, the highlighted text.
constexpr uint8_t kDefaultBarAttr = 0x4F;
constexpr uint8_t kDefaultNormalAttr = 0x0F;
constexpr uint8_t kDefaultHighlightAttr = 0x0E;
const DocumentBlock& TheDocument();

inline uint16_t TextLengthOf(const DocumentBlock& b) {
  return static_cast<uint16_t>(b.textLength[0] | (b.textLength[1] << 8));
}

// Byte values of the text.
constexpr uint8_t kCR = 13;
constexpr uint8_t kTab = 9;
constexpr uint8_t kLinkMark = 15;

// The style codes: each of the three styles has one code that switches it on
// and one that switches it off.
constexpr uint8_t kUnderlineOn = 3;
constexpr uint8_t kUnderlineOff = 4;
constexpr uint8_t kBoldOff = 5;
constexpr uint8_t kBoldOn = 6;
constexpr uint8_t kItalicOn = 16;
constexpr uint8_t kItalicOff = 17;

inline bool IsStyleCode(uint8_t b) {
  return b == kUnderlineOn || b == kUnderlineOff || b == kBoldOff || b == kBoldOn ||
         b == kItalicOn || b == kItalicOff;
}
// The style codes that switch a style on (the rest switch one off).
inline bool IsStyleOn(uint8_t b) {
  return b == kUnderlineOn || b == kBoldOn || b == kItalicOn;
}
inline bool IsDigitChar(uint8_t b) {
  return b >= '0' && b <= '9';
}
inline bool IsHeaderLetter(uint8_t b) {
  return b == '#' || b == 'f' || b == 'p';
}
