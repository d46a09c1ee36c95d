// Turns the bytes a terminal sends for keys into PC BIOS key words
// (scan code << 8 | ASCII code). Pure: bytes in, words out, and an explicit
// call when the short wait after an Esc has passed, so that it runs and is
// tested without a terminal or a clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "machine/key_codes.h"

// Ctrl-L, which the terminal PC keeps for itself (a repaint).
constexpr uint16_t kRedrawWord = WordOf(Key::L, Mod::Ctrl);

// How long a started escape sequence may wait for its next byte before a
// lone Esc counts as the Esc key and anything longer is dropped.
constexpr int kEscapeTimeoutMs = 40;

// What a lookup in the sequence table answers for the bytes held so far.
enum class SequenceMatch { Complete, Partial, None };

// Looks `bytes` up in the table of known key sequences. On Complete, word is
// the key's BIOS word and altWord the word of the same key with Alt held.
SequenceMatch LookUpSequence(const uint8_t* bytes, size_t count, uint16_t& word, uint16_t& altWord);

class KeyDecoder {
 public:
  // Takes bytes as read from the terminal (any split); complete keys are
  // appended to `keys` in order.
  void Feed(const uint8_t* bytes, size_t count, std::vector<uint16_t>& keys);
  // No byte came for kEscapeTimeoutMs: a lone Esc (or Esc Esc) becomes its
  // key, anything else held is dropped.
  void TimePassed(std::vector<uint16_t>& keys);
  // True while the start of a sequence (or of a UTF-8 character) is held.
  bool Waiting() const { return held_ > 0 || discarding_; }

 private:
  void FeedByte(uint8_t b, std::vector<uint16_t>& keys);
  void FeedPlain(uint8_t b, std::vector<uint16_t>& keys);
  void FeedUtf8(uint8_t b, std::vector<uint16_t>& keys);
  void FeedEscape(uint8_t b, std::vector<uint16_t>& keys);
  // What to do with held escape bytes that no table entry starts with.
  void ResolveUnknown(std::vector<uint16_t>& keys);
  // A sequence longer than any key: dropped, and its rest up to the final
  // byte with it.
  void Discard();

  static constexpr size_t kMaxHeld = 32;
  uint8_t bytes_[kMaxHeld] = {};
  size_t held_ = 0;
  size_t utf8Needed_ = 0;  // total length of the UTF-8 character being held
  bool discarding_ = false;
};
