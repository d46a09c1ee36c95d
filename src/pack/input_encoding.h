// Reading a source written in another encoding than UTF-8: through iconv of
// the C library, or, for code page 437, through the glyphs of the PC's own
// character set.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pack/diagnostic.h"

// True for the names that mean UTF-8 itself, and for cp437 (IBM437, 437).
bool IsUtf8Name(const std::string& name);
bool IsCp437Name(const std::string& name);

// True when `name` can be read: cp437, UTF-8, or a name iconv knows.
bool EncodingKnown(const std::string& name);

// What to say about an encoding that is not known.
std::string UnknownEncodingAdvice(const std::string& name);

// `bytes`, in the encoding `name`, as UTF-8. Lines and characters stay as
// they are, so that a fault in the text keeps its line and column. False
// when a byte is no character of the encoding: `fault` then holds the line
// and column of the first one in the original file.
bool ConvertToUtf8(const std::vector<uint8_t>& bytes, const std::string& name, std::string& utf8,
                   Diagnostic& fault);
