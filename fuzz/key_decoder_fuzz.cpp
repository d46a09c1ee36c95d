// The terminal key decoder under any byte stream, in any split: it gives
// only words of its table, of a typed byte or of Alt with a typing key; it
// drops an unknown CSI or SS3 sequence whole; a split never changes what it
// gives; after the Esc wait it is clean again. Every piece of input is handed
// over in a buffer of exactly its size, so that AddressSanitizer sees a read
// past it.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "machine/bios_keys.h"
#include "machine/terminal/key_decoder.h"
#include "robustness/checked_sim.h"

namespace {

std::string Hex(const std::vector<uint16_t>& words) {
  std::string s;
  for (uint16_t w : words) {
    char b[8];
    std::snprintf(b, sizeof b, " %04X", w);
    s += b;
  }
  return s;
}

// The words a decoder may give: its table's, a typed byte's, Esc, Alt-Esc,
// Backspace for DEL, Ctrl-Break for Ctrl-C, and Alt with a key that types a
// character (ESC and the character): that key's Alt word.
const std::set<uint16_t>& AllowedWords() {
  static const std::set<uint16_t> allowed = [] {
    std::set<uint16_t> words(DecoderTableWords().begin(), DecoderTableWords().end());
    for (int b = 0; b < 256; ++b) words.insert(BiosWordForChar(static_cast<uint8_t>(b)));
    words.insert({kEscWord, kAltEscWord, kBackspaceWord, kBreakWord});
    for (int c = 0; c < 128; ++c) {
      Key key{};
      Mod mod{};
      if (KeyForChar(static_cast<uint8_t>(c), key, mod)) words.insert(WordOf(key, Mod::Alt));
    }
    return words;
  }();
  return allowed;
}

// Feeds `bytes` in pieces of 1..16 bytes chosen by `seed`, each piece in a
// buffer of its own size.
std::vector<uint16_t> FeedSplit(KeyDecoder& decoder, const std::vector<uint8_t>& bytes,
                                uint32_t seed) {
  std::vector<uint16_t> words;
  size_t at = 0;
  while (at < bytes.size()) {
    seed = seed * 1103515245u + 12345u;
    size_t n = 1 + (seed >> 16) % 16;
    if (n > bytes.size() - at) n = bytes.size() - at;
    std::vector<uint8_t> piece(bytes.begin() + static_cast<long>(at),
                               bytes.begin() + static_cast<long>(at + n));
    decoder.Feed(piece.data(), piece.size(), words);
    at += n;
  }
  return words;
}

std::vector<uint16_t> FeedWhole(KeyDecoder& decoder, const std::vector<uint8_t>& bytes) {
  std::vector<uint16_t> words;
  // A buffer of the stream's own size (none at all for an empty one).
  std::vector<uint8_t> copy(bytes);
  decoder.Feed(copy.data(), copy.size(), words);
  return words;
}

// True when the table knows no key of these bytes: no start of them is a
// key, and they start none (ESC [ [ waits for the Linux console's letter).
bool Unknown(const std::vector<uint8_t>& sequence) {
  uint16_t word = 0, altWord = 0;
  for (size_t n = 2; n < sequence.size(); ++n) {
    if (LookUpSequence(sequence.data(), n, word, altWord) == SequenceMatch::Complete) return false;
  }
  return LookUpSequence(sequence.data(), sequence.size(), word, altWord) == SequenceMatch::None;
}

// An escape sequence that the table does not know, made from the stream:
// CSI (or SS3) with parameter bytes, for CSI maybe intermediate bytes, and a
// final byte.
std::vector<uint8_t> UnknownSequence(const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> s = {0x1B};
  bool csi = bytes.empty() || bytes[0] % 2 == 0;
  s.push_back(csi ? '[' : 'O');
  size_t i = 1;
  for (; i < bytes.size() && bytes[i] % 4 != 0; ++i) s.push_back(0x30 + bytes[i] % 16);
  if (csi) {
    for (; i < bytes.size() && bytes[i] % 3 == 1; ++i) s.push_back(0x20 + bytes[i] % 16);
  }
  uint8_t last = i < bytes.size() ? bytes[i] : 0;
  s.push_back(static_cast<uint8_t>(0x40 + last % 63));
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider provider(data, size);
  const uint32_t seed = provider.ConsumeIntegral<uint32_t>();
  const std::vector<uint8_t> stream = provider.ConsumeRemainingBytes<uint8_t>();

  KeyDecoder whole;
  std::vector<uint16_t> wholeWords = FeedWhole(whole, stream);
  whole.TimePassed(wholeWords);
  KeyDecoder split;
  std::vector<uint16_t> splitWords = FeedSplit(split, stream, seed);
  split.TimePassed(splitWords);

  FUZZ_CHECK(wholeWords == splitWords, "the words depend on how the bytes were split: whole" +
                                           Hex(wholeWords) + ", split" + Hex(splitWords));
  FUZZ_CHECK(wholeWords.size() <= stream.size(),
             "more words (" + std::to_string(wholeWords.size()) + ") than bytes (" +
                 std::to_string(stream.size()) + ")");
  for (uint16_t word : wholeWords) {
    FUZZ_CHECK(AllowedWords().count(word) == 1,
               "a word that is no key of the tables:" + Hex({word}));
  }

  // Whatever came before, the Esc wait leaves the decoder clean.
  FUZZ_CHECK(!whole.Waiting(), "still waiting for a sequence after the Esc wait");
  std::vector<uint16_t> after = FeedWhole(whole, {0x1B, '[', '6', '~', 'a'});
  FUZZ_CHECK(after == std::vector<uint16_t>({WordOf(Key::PgDn), BiosWordForChar('a')}),
             "PgDn and 'a' after the stream gave" + Hex(after));

  // An unknown sequence goes whole, and the key after it comes through.
  std::vector<uint8_t> unknown = UnknownSequence(stream);
  if (Unknown(unknown)) {
    std::vector<uint8_t> withKey = unknown;
    withKey.push_back('x');
    KeyDecoder fresh;
    std::vector<uint16_t> words = FeedSplit(fresh, withKey, seed);
    FUZZ_CHECK(words == std::vector<uint16_t>({BiosWordForChar('x')}),
               "an unknown sequence of " + std::to_string(unknown.size()) + " bytes and 'x' gave" +
                   Hex(words));
  }
  return 0;
}
