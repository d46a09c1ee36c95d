// Finding the document block inside a viewer executable's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The offset of the block (its textLength field) in `image`: the block's
// marker must stand exactly once, with room for the whole block. Otherwise
// false, with a message saying what was found.
bool FindDocumentBlock(const std::vector<uint8_t>& image, size_t& offset, std::string& error);
