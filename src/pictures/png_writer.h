// PNG files of palette pictures: 4 bits a pixel, deflated by zlib.
#pragma once

#include <cstdint>
#include <vector>

// A whole PNG file of a width x height picture whose pixels (one byte each,
// row after row) are indices 0..15 of `palette`.
std::vector<uint8_t> EncodePng(const uint8_t* pixels, int width, int height,
                               const uint8_t (*palette)[3]);
