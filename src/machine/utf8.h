// The one UTF-8 decoder: strict, as the standard has it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The length of the well-formed UTF-8 sequence at s[at] (its code point in
// codePoint), or 0 when the bytes there are not one: a stray continuation
// byte, a sequence cut short, an overlong form, a surrogate or a value past
// U+10FFFF.
size_t DecodeUtf8(std::string_view s, size_t at, uint32_t& codePoint);
