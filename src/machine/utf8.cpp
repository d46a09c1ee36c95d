#include "machine/utf8.h"

namespace {

// The well-formed sequences by their first byte: how long they are, and the
// range of their second byte, which rules out the overlong forms (E0, F0),
// the surrogates (ED) and the values past U+10FFFF (F4). Every later byte
// is 80..BF.
struct Lead {
  uint8_t first, last;  // the first bytes of this row
  uint8_t length;
  uint8_t low, high;  // the range of the second byte
};
constexpr Lead kLeads[] = {
    {0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF}, {0xE1, 0xEC, 3, 0x80, 0xBF},
    {0xED, 0xED, 3, 0x80, 0x9F}, {0xEE, 0xEF, 3, 0x80, 0xBF}, {0xF0, 0xF0, 4, 0x90, 0xBF},
    {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F},
};

const Lead* FindLead(uint8_t c) {
  for (const Lead& lead : kLeads) {
    if (c >= lead.first && c <= lead.last) return &lead;
  }
  return nullptr;
}

}  // namespace

size_t DecodeUtf8(std::string_view s, size_t i, uint32_t& cp) {
  if (i >= s.size()) return 0;
  const auto at = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  const uint8_t c = at(i);
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  const Lead* lead = FindLead(c);
  if (lead == nullptr || i + lead->length > s.size()) return 0;
  // The first byte's payload: 5, 4 or 3 bits.
  uint32_t value = c & (0x7F >> lead->length);
  for (size_t k = 1; k < lead->length; ++k) {
    const uint8_t next = at(i + k);
    const uint8_t lo = k == 1 ? lead->low : 0x80;
    const uint8_t hi = k == 1 ? lead->high : 0xBF;
    if (next < lo || next > hi) return 0;
    value = (value << 6) | (next & 0x3F);
  }
  cp = value;
  return lead->length;
}
