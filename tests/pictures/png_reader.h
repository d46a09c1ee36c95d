// A small PNG reader for the tests: 8-bit-or-less palette pictures, any of
// the five row filters, no interlace. It checks every chunk's CRC and the
// zlib stream, so that a picture it reads is a well-formed PNG.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Turns the bytes of a PNG into RGB triples in one call. It walks the chunks to gather palette and
// compressed data, inflates that data once IEND is met, then undoes each row's filter and looks
// the indices up in the palette. Callers test error first: a failure empties rgb but can leave
// width and height set.
struct DecodedPng {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // 3 bytes a pixel, row after row
  std::string error;         // empty when the file was read
};

inline DecodedPng DecodePng(const std::string& file) {
  DecodedPng png;
  auto fail = [&](const std::string& why) {
    png.error = why;
    png.rgb.clear();
    return png;
  };
  const auto* b = reinterpret_cast<const uint8_t*>(file.data());
  // Unchecked read, so the caller makes sure four bytes remain. The top byte is widened to
  // unsigned first, as a shift by 24 could overflow int.
  auto be32 = [&](size_t at) {
    return static_cast<uint32_t>(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
  };
  if (file.size() < 8 || std::memcmp(b, "\x89PNG\r\n\x1a\n", 8) != 0) return fail("no signature");
  size_t at = 8;
  int depth = 0;
  std::vector<uint8_t> palette, deflated;
  bool ended = false;
  while (!ended) {
    if (at + 12 > file.size()) return fail("cut short");
    const uint32_t length = be32(at);
    // The test above keeps this subtraction from wrapping, whereas adding 12 to a huge length
    // could wrap.
    if (length > file.size() - at - 12) return fail("chunk runs past the end");
    const std::string type(file, at + 4, 4);
    const uint8_t* data = b + at + 8;
    // The CRC covers the type and the data but not the length field, hence length + 4 bytes from
    // at + 4.
    if (crc32(crc32(0, Z_NULL, 0), b + at + 4, length + 4) != be32(at + 8 + length))
      return fail("bad CRC in " + type);
    if (type == "IHDR") {
      if (length != 13) return fail("IHDR length");
      png.width = static_cast<int>(be32(at + 8));
      png.height = static_cast<int>(be32(at + 12));
      depth = data[8];
      if (data[9] != 3 || data[12] != 0 || (depth != 1 && depth != 2 && depth != 4 && depth != 8))
        return fail("not a non-interlaced palette picture");
    } else if (type == "PLTE") {
      palette.assign(data, data + length);
    } else if (type == "IDAT") {
      // One zlib stream may be split over several IDAT chunks, so they are joined in file order
      // before inflating.
      deflated.insert(deflated.end(), data, data + length);
    } else if (type == "IEND") {
      ended = true;
    }
    at += 12 + length;
  }
  if (png.width <= 0 || png.height <= 0 || palette.empty()) return fail("no header or palette");
  // Rounds up to whole bytes: 9 pixels at depth 1 give (9 + 7) / 8 = 2.
  const size_t rowBytes = (static_cast<size_t>(png.width) * depth + 7) / 8;
  std::vector<uint8_t> raw((rowBytes + 1) * png.height);
  uLongf rawSize = raw.size();
  // rawSize goes in as the capacity and comes back as the count, so too little data fails as well
  // as too much.
  if (uncompress(raw.data(), &rawSize, deflated.data(), deflated.size()) != Z_OK ||
      rawSize != raw.size())
    return fail("the image data does not inflate to its rows");
  std::vector<uint8_t> previous(rowBytes, 0), row(rowBytes);
  png.rgb.reserve(static_cast<size_t>(png.width) * png.height * 3);
  for (int y = 0; y < png.height; ++y) {
    const uint8_t* in = raw.data() + y * (rowBytes + 1);
    const uint8_t filter = in[0];
    for (size_t i = 0; i < rowBytes; ++i) {
      const int left = i > 0 ? row[i - 1] : 0, up = previous[i],
                upLeft = i > 0 ? previous[i - 1] : 0;
      int predicted = 0;
      switch (filter) {
        case 0:
          predicted = 0;
          break;
        case 1:
          predicted = left;
          break;
        case 2:
          predicted = up;
          break;
        case 3:
          predicted = (left + up) / 2;
          break;
        case 4: {
          const int p = left + up - upLeft;
          const int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - upLeft);
          // Ties favour left, then up. With left 10, up 20, upLeft 12, p is 18 and the distances
          // 8, 2, 6 choose up.
          predicted = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
          break;
        }
        default:
          return fail("unknown row filter");
      }
      row[i] = static_cast<uint8_t>(in[1 + i] + predicted);
    }
    for (int x = 0; x < png.width; ++x) {
      const size_t bit = static_cast<size_t>(x) * depth;
      // The leftmost pixel sits in the high bits: at depth 2, x = 5 gives bit 10, so byte 1
      // shifted right by 4.
      const int index = (row[bit / 8] >> (8 - depth - bit % 8)) & ((1 << depth) - 1);
      if (static_cast<size_t>(index) * 3 + 3 > palette.size())
        return fail("index past the palette");
      png.rgb.insert(png.rgb.end(), palette.begin() + index * 3, palette.begin() + index * 3 + 3);
    }
    previous = row;
  }
  return png;
}
