/*
 * Finds the issue's block in the bytes of a program by its six-byte marker, writes a document into
 * it and reads one back. FindDocumentBlock comes first: it accepts an image in which FindMarkers
 * reports one hit with room for a whole DocumentBlock around it, and gives the offset of the
 * block. PlaceDocument and ReadBlockDocument take that offset as it is, without a bounds check of
 * their own.
 */
#include "pack/executable_block.h"

#include <algorithm>
#include <cstring>

#include "pack/diagnostic.h"
#include "viewer/document_block.h"
#include "viewer/document_check.h"

namespace {

// Read through volatile objects, so that the compiler cannot assemble the
// marker as one constant in this program's data.
volatile uint8_t markerLength = 5;
volatile uint8_t markerLetter = 'Z';

// A marker's offset less kMarkerOffset is the start of its block. Both numbers come from the
// struct, so they follow when its fields move.
constexpr size_t kMarkerOffset = offsetof(DocumentBlock, marker);
constexpr size_t kTextOffset = offsetof(DocumentBlock, text);

}  // namespace

std::array<uint8_t, 6> BlockMarker() {
  std::array<uint8_t, 6> marker;
  marker[0] = markerLength;
  for (size_t i = 1; i < marker.size(); ++i) marker[i] = markerLetter;
  return marker;
}

std::vector<size_t> FindMarkers(const uint8_t* data, size_t size) {
  const std::array<uint8_t, 6> marker = BlockMarker();
  std::vector<size_t> found;
  const uint8_t* end = data + size;
  const uint8_t* p = data;
  while (true) {
    p = std::search(p, end, marker.begin(), marker.end());
    // std::search gives `end` when nothing matches or fewer than six bytes are left, so empty data
    // yields an empty list.
    if (p == end) break;
    found.push_back(static_cast<size_t>(p - data));
    // Without this step the search would find the same hit for ever. A hit is six bytes long, so p
    // stays within the data.
    ++p;
  }
  return found;
}

bool FindDocumentBlock(const std::vector<uint8_t>& image, size_t& offset, std::string& error) {
  std::vector<size_t> markers = FindMarkers(image.data(), image.size());
  if (markers.empty()) {
    error =
        "holds no place for an issue (the bytes 5 and \"ZZZZZ\" that mark it are not in the "
        "file): it is not a zine80 program";
    return false;
  }
  if (markers.size() > 1) {
    error =
        "the place for the issue cannot be told: the bytes 5 and \"ZZZZZ\" that mark it stand " +
        std::to_string(markers.size()) + " times, at offsets";
    for (size_t m : markers) error += " " + std::to_string(m);
    error += ", and a zine80 program has them once";
    return false;
  }
  size_t marker = markers.front();
  // The first test keeps the unsigned subtraction in the second from wrapping round.
  if (marker < kMarkerOffset || image.size() - (marker - kMarkerOffset) < sizeof(DocumentBlock)) {
    error = "the bytes 5 and \"ZZZZZ\" at offset " + std::to_string(marker) +
            " leave no room for a whole issue (" + WithThousands(sizeof(DocumentBlock)) +
            " bytes): the file is cut short or is not a zine80 program";
    return false;
  }
  offset = marker - kMarkerOffset;
  return true;
}

void PlaceDocument(std::vector<uint8_t>& image, size_t offset, const std::vector<uint8_t>& document,
                   const BlockAttrs& attrs) {
  uint8_t* block = image.data() + offset;
  const size_t length = document.size() + 1;
  // Low byte first, whatever the host's byte order: a document of 1,000 bytes gives 1,001 = 03E9h,
  // stored as E9h 03h.
  block[0] = static_cast<uint8_t>(length & 0xFF);
  block[1] = static_cast<uint8_t>(length >> 8);
  uint8_t* text = block + kTextOffset;
  // Blanks go over the whole capacity first, or the end of a longer issue packed here before would
  // stay behind the new text.
  std::fill(text, text + kTextCapacity, ' ');
  std::copy(document.begin(), document.end(), text);
  block[offsetof(DocumentBlock, defaultBarAttr)] = attrs.bar;
  block[offsetof(DocumentBlock, defaultNormalAttr)] = attrs.normal;
  block[offsetof(DocumentBlock, defaultHighlightAttr)] = attrs.highlight;
}

bool ReadBlockDocument(const std::vector<uint8_t>& image, size_t offset,
                       std::vector<uint8_t>& document, BlockAttrs& attrs, std::string& error) {
  const uint8_t* block = image.data() + offset;
  const uint16_t length = static_cast<uint16_t>(block[0] | (block[1] << 8));
  const uint8_t* text = block + kTextOffset;
  char message[200];
  if (!CheckDocument(text, length, message, sizeof message)) {
    error = message;
    return false;
  }
  // The stored length is one more than the text: 1,001 reads back as 1,000 bytes.
  document.assign(text, text + (length - 1));
  attrs.bar = block[offsetof(DocumentBlock, defaultBarAttr)];
  attrs.normal = block[offsetof(DocumentBlock, defaultNormalAttr)];
  attrs.highlight = block[offsetof(DocumentBlock, defaultHighlightAttr)];
  return true;
}
