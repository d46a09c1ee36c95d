// The builder's inputs, read whole up to a bound: a file, a device or a
// stream that goes on for ever is refused after the bound, not read on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The largest issue source read: far more than any source of a document
// that fits the reader (62,999 bytes, each at most six characters of markup,
// twice that in UTF-16) can be.
constexpr size_t kMostSourceBytes = size_t{4} << 20;
// The largest viewer or page read, far above what a build makes.
constexpr size_t kMostProgramBytes = size_t{32} << 20;

// The whole of the file `path`, or of standard input for "-", if it holds at
// most `most` bytes; of a longer input, at most `most` + 1 bytes are read.
// False with a message naming the input, and the bound when it is passed;
// `what` says what the input should be ("issue source", ...).
bool ReadBoundedInput(const std::string& path, size_t most, const char* what,
                      std::vector<uint8_t>& bytes, std::string& error);
