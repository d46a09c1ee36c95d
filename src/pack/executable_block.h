// Finding the document block inside a viewer executable's bytes, and putting
// a document into it or reading one back out.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "viewer/document_block.h"

// The offset of the block (its textLength field) in `image`: the block's
// marker must stand exactly once, with room for the whole block. Otherwise
// false, with a message saying what was found.
bool FindDocumentBlock(const std::vector<uint8_t>& image, size_t& offset, std::string& error);

// The block's six marker bytes, 05h "ZZZZZ". Made at run time so that no
// program linked with this code carries a second copy of the sequence.
std::array<uint8_t, 6> BlockMarker();

// The offsets of every occurrence of the marker in data[0 .. size-1].
std::vector<size_t> FindMarkers(const uint8_t* data, size_t size);

// The three default attributes at the block's end, in their order there.
struct BlockAttrs {
  uint8_t bar = kDefaultBarAttr;
  uint8_t normal = kDefaultNormalAttr;
  uint8_t highlight = kDefaultHighlightAttr;
};

// Writes `document` (at most 62,999 bytes) into the block at `offset`:
// textLength = size + 1, the text, spaces after it, and the attributes. The
// marker is left as it is.
void PlaceDocument(std::vector<uint8_t>& image, size_t offset, const std::vector<uint8_t>& document,
                   const BlockAttrs& attrs);

// The document and attributes of the block at `offset`. False, with the
// viewer's own reason, when the block is outside the limits the viewer
// accepts at start-up.
bool ReadBlockDocument(const std::vector<uint8_t>& image, size_t offset,
                       std::vector<uint8_t>& document, BlockAttrs& attrs, std::string& error);
