#include "viewer/document_block.h"

namespace {

// Until the issue builder patches a real issue into the executable, the block
// holds this short note.
constexpr char kPlaceholder[] =
    "#zine80: no issue has been packed into this viewer\r"
    "This viewer carries no issue yet.\r"
    "Pack one into it with zine80-pack.\r";

constexpr DocumentBlock MakeBlock() {
  DocumentBlock b{};
  constexpr uint16_t length = sizeof(kPlaceholder) - 1;
  b.textLength[0] = static_cast<uint8_t>((length + 1) & 0xFF);
  b.textLength[1] = static_cast<uint8_t>((length + 1) >> 8);
  b.marker[0] = 5;
  for (int i = 1; i < 6; ++i) b.marker[i] = 'Z';
  for (int i = 0; i < kTextCapacity; ++i) b.text[i] = i < length ? kPlaceholder[i] : ' ';
  b.defaultBarAttr = kDefaultBarAttr;
  b.defaultNormalAttr = kDefaultNormalAttr;
  b.defaultHighlightAttr = kDefaultHighlightAttr;
  return b;
}

}  // namespace

// Initialised data, so that the block stands in the executable file as it is.
constinit DocumentBlock documentBlock = MakeBlock();

const DocumentBlock& TheDocument() {
  const DocumentBlock* p = &documentBlock;
  // The builder changes these bytes in the file: no read may be folded into
  // code from the values the compiler saw.
  asm volatile("" : "+r"(p));
  return *p;
}
