// The fast scan: ScanForMatch passes over the bytes that cannot start a
// match 16 at a time, decides most attempts by comparing the pattern's bytes
// side by side, and leaves everything else to the byte-by-byte rule
// (scan_rule.h), which it must agree with exactly.
#include "search/fast_scan.h"

#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "search/scan_rule.h"
#include "viewer/viewer_state.h"

namespace {

// SearchPattern upper-cased, made anew for every scan.
ShortString upperPattern;
// Where the match found by the last successful scan begins: the byte that
// matched the pattern's first character.
uint16_t matchStart = 0;

// Between attempts most bytes cannot start a match: ScanForMatch passes over
// them 16 at a time and steps through the rest exactly as the rule says.
// Every shortcut below gives the same result, and leaves the same position
// and index, as stepping one byte at a time would.

// 16 text bytes side by side; a comparison gives 0 or FFh in each lane.
typedef uint8_t Bytes16 __attribute__((vector_size(16)));
static_assert(std::endian::native == std::endian::little, "lane i is the i-th byte in memory");

// upperPattern in the form a lane comparison takes: a text byte b matches
// the pattern's character i when (b | foldBits[i]) == foldedKey[i]. For a
// letter foldBits is 20h, so that both cases match, else 0. Padded so that
// whole chunks of 16 can be read.
uint8_t foldBits[256 + 16];
uint8_t foldedKey[256 + 16];

Bytes16 Splat(uint8_t b) {
  Bytes16 v;
  std::memset(&v, b, sizeof v);
  return v;
}

// The 16 text bytes from position p on (p + 15 <= textEnd).
Bytes16 TextBytes(uint32_t p) {
  Bytes16 v;
  std::memcpy(&v, viewer.textPtr + p - 1, sizeof v);
  return v;
}

Bytes16 Chunk(const uint8_t* bytes) {
  Bytes16 v;
  std::memcpy(&v, bytes, sizeof v);
  return v;
}

// One bit per lane (bit i for lane i) of a vector of 0 / FFh lanes.
uint32_t LaneBits(Bytes16 lanes) {
#if defined(__SSE2__)
  return static_cast<uint32_t>(_mm_movemask_epi8(reinterpret_cast<__m128i>(lanes)));
#else
  uint64_t half[2];
  std::memcpy(half, &lanes, sizeof half);
  // Gathers bit 0 of each byte into the top byte, lane i to bit 56 + i.
  constexpr uint64_t kLow = 0x0101010101010101, kGather = 0x0102040810204080;
  uint32_t low = static_cast<uint32_t>(((half[0] & kLow) * kGather) >> 56);
  uint32_t high = static_cast<uint32_t>(((half[1] & kLow) * kGather) >> 56);
  return low | high << 8;
#endif
}

// One pattern character in every lane, in the form above.
struct CharacterLanes {
  Bytes16 bits;
  Bytes16 key;
};
// The pattern's first, second and last character, made with foldBits.
CharacterLanes firstLanes, secondLanes, lastLanes;

CharacterLanes LanesFor(int i) {
  return {Splat(foldBits[i]), Splat(foldedKey[i])};
}

// The lanes that hold character c.
Bytes16 MatchesCharacter(Bytes16 v, const CharacterLanes& c) {
  return (Bytes16)((v | c.bits) == c.key);
}

// The lanes that hold a byte that the scan does not simply compare: a style
// code (3..6, 16, 17) or the LinkMark (15).
Bytes16 SpecialBytes(Bytes16 v) {
  return (Bytes16)((v - Splat(3)) <= Splat(3)) | (Bytes16)((v - Splat(kLinkMark)) <= Splat(2));
}

bool IsSpecial(uint8_t b) {
  return b == kLinkMark || IsStyleCode(b);
}

void PreparePattern() {
  viewer.patternLength = SearchPattern.length;
  upperPattern.length = SearchPattern.length;
  std::memset(foldBits, 0, sizeof foldBits);
  std::memset(foldedKey, 0, sizeof foldedKey);
  for (int i = 1; i <= SearchPattern.length; ++i) {
    uint8_t c = UpperCaseChar(SearchPattern.At(i));
    upperPattern.bytes[i - 1] = c;
    foldBits[i - 1] = (c >= 'A' && c <= 'Z') ? 0x20 : 0;
    foldedKey[i - 1] = static_cast<uint8_t>(c | foldBits[i - 1]);
  }
  int length = SearchPattern.length;
  firstLanes = LanesFor(0);
  secondLanes = LanesFor(length > 1 ? 1 : 0);
  lastLanes = LanesFor(length > 0 ? length - 1 : 0);
}

// Where the next special byte at or after a position stands (textEnd + 1
// when there is none), kept between the calls of one scan.
struct Lookahead {
  bool known = false;
  uint32_t from = 0;  // the position asked for when `next` was found
  uint32_t next = 0;
};

inline uint32_t NextSpecial(uint32_t p, uint32_t textEnd, Lookahead& ahead) {
  if (ahead.known && p >= ahead.from && p <= ahead.next) return ahead.next;
  uint32_t at = p;
  for (; at + 15 <= textEnd; at += 16) {
    if (uint32_t lanes = LaneBits(SpecialBytes(TextBytes(at)))) {
      at += static_cast<uint32_t>(std::countr_zero(lanes));
      ahead = {true, p, at};
      return at;
    }
  }
  while (at <= textEnd && !IsSpecial(TextAt(static_cast<uint16_t>(at)))) ++at;
  ahead = {true, p, at};
  return at;
}

// Whether the byte at x (<= textEnd), reached between attempts, leaves the
// scan as it was: no LinkMark, and either no match of the pattern's first
// character or one that the next byte, compared plainly, ends at once.
bool IsQuiet(uint32_t x, uint32_t textEnd, int length) {
  uint8_t b = TextAt(static_cast<uint16_t>(x));
  if (b == kLinkMark) return false;
  if (UpperCaseChar(b) != upperPattern.At(1)) return true;
  if (length == 1 || x == textEnd) return false;
  uint8_t next = TextAt(static_cast<uint16_t>(x + 1));
  return !IsSpecial(next) && UpperCaseChar(next) != upperPattern.At(2);
}

// The last of the quiet positions after pos (pos itself when pos + 1 is not
// quiet; textEnd when all are).
uint32_t SkipQuietBytes(uint32_t pos, uint32_t textEnd, Lookahead& ahead) {
  const int length = viewer.patternLength;
  uint32_t x = pos + 1;
  // 16 positions x..x+15 at a time, reading at most up to x + 15 + length.
  const uint32_t reach = static_cast<uint32_t>(length - 1);
  const Bytes16 marks = Splat(kLinkMark);
  for (; x + 16 + static_cast<uint32_t>(length) <= textEnd; x += 16) {
    Bytes16 here = TextBytes(x);
    Bytes16 lanes = MatchesCharacter(here, firstLanes);
    if (NextSpecial(x, textEnd, ahead) > x + 15 + reach) {
      // No special byte up to where an attempt from these positions could
      // reach: an attempt compares length bytes side by side, and one whose
      // last byte differs fails before it.
      if (length > 1) lanes &= MatchesCharacter(TextBytes(x + reach), lastLanes);
    } else {
      if (length > 1) {
        Bytes16 next = TextBytes(x + 1);
        lanes &= MatchesCharacter(next, secondLanes) | SpecialBytes(next);
      }
      lanes |= (Bytes16)(here == marks);
    }
    if (LaneBits(lanes) != 0)
      return x + static_cast<uint32_t>(std::countr_zero(LaneBits(lanes))) - 1;
  }
  for (; x <= textEnd; ++x) {
    if (!IsQuiet(x, textEnd, length)) return x - 1;
  }
  return textEnd;
}

enum class Attempt { Matched, Failed, Unsure };

// The attempt that starts at x, decided by comparing the pattern's length in
// bytes side by side, as far as no special byte comes before the first
// difference; Unsure leaves it to the byte-by-byte rule.
Attempt TryAttempt(uint32_t x, uint32_t textEnd) {
  const int length = viewer.patternLength;
  const int chunks = (length + 15) / 16;
  if (x + 16 * static_cast<uint32_t>(chunks) - 1 > textEnd) return Attempt::Unsure;
  for (int k = 0; k < chunks; ++k) {
    Bytes16 v = TextBytes(x + 16 * static_cast<uint32_t>(k));
    Bytes16 same =
        reinterpret_cast<Bytes16>((v | Chunk(foldBits + 16 * k)) == Chunk(foldedKey + 16 * k));
    int lanesUsed = length - 16 * k < 16 ? length - 16 * k : 16;
    uint32_t used = (1u << lanesUsed) - 1;
    uint32_t differ = ~LaneBits(same) & used;
    uint32_t special = LaneBits(SpecialBytes(v)) & used;
    if (special != 0 && (differ == 0 || std::countr_zero(special) <= std::countr_zero(differ))) {
      return Attempt::Unsure;
    }
    if (differ != 0) return Attempt::Failed;
  }
  return Attempt::Matched;
}

}  // namespace

bool ScanForMatch(uint16_t startPos) {
  PreparePattern();
  viewer.patternIndex = 1;
  viewer.notFound = true;
  viewer.scanPos = startPos;
  if (viewer.patternLength == 0) return false;

  // The scan runs on locals and leaves its position, index and flag in the
  // viewer's fields at the end; nothing reads them in between.
  const uint16_t textEnd = viewer.textEnd;
  const uint8_t length = viewer.patternLength;
  ScanState s = {startPos, 1, true, 0};
  Lookahead ahead;
  while (s.notFound && s.pos < textEnd) {
    if (s.index == 1) {
      // Between attempts the bytes that cannot change anything are passed
      // over many at a time; what is left is stepped through by the rule.
      s.pos = static_cast<uint16_t>(SkipQuietBytes(s.pos, textEnd, ahead));
      if (s.pos >= textEnd) break;
      switch (TryAttempt(static_cast<uint16_t>(s.pos + 1), textEnd)) {
        case Attempt::Matched:
          s.attemptStart = static_cast<uint16_t>(s.pos + 1);
          s.pos = static_cast<uint16_t>(s.pos + length);
          s.index = static_cast<uint16_t>(length + 1);
          s.notFound = false;
          continue;
        case Attempt::Failed:
          ++s.pos;
          continue;
        case Attempt::Unsure:
          break;
      }
    }
    StepScan(s, upperPattern);
  }
  viewer.scanPos = s.pos;
  viewer.patternIndex = s.index;
  viewer.notFound = s.notFound;
  if (!s.notFound) matchStart = s.attemptStart;
  return !s.notFound;
}

uint16_t MatchStart() {
  return matchStart;
}
