// The pixels of one cell of a rendered screen picture, row after row: what
// the picture tests compare.
#pragma once

#include <cstdint>
#include <vector>

#include "pictures/screen_picture.h"

// The cell in 0-based column col and row row of a picture of `adapter`.
inline std::vector<uint8_t> CellPixels(const std::vector<uint8_t>& pixels, VideoAdapter adapter,
                                       int col, int row) {
  const int w = PictureCellWidth(adapter), width = PictureWidth(adapter);
  std::vector<uint8_t> out;
  for (int y = 0; y < kPictureCellHeight; ++y) {
    for (int x = 0; x < w; ++x) {
      out.push_back(
          pixels[static_cast<size_t>((row * kPictureCellHeight + y) * width + col * w + x)]);
    }
  }
  return out;
}
