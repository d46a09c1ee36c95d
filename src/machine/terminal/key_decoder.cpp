#include "machine/terminal/key_decoder.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "machine/bios_keys.h"
#include "machine/cp437.h"
#include "machine/utf8.h"

namespace {

constexpr uint8_t kCtrlC = 3;

// The words of one key alone and with Shift, Ctrl or Alt, as the BIOS gives
// them (the enhanced keyboard's codes included).
enum Column { kPlain, kShift, kCtrl, kAlt };
struct KeyWords {
  uint16_t words[4];
};

constexpr KeyWords kUp = {{0x4800, 0x4800, 0x8D00, 0x9800}};
constexpr KeyWords kDown = {{0x5000, 0x5000, 0x9100, 0xA000}};
constexpr KeyWords kRight = {{0x4D00, 0x4D00, 0x7400, 0x9D00}};
constexpr KeyWords kLeft = {{0x4B00, 0x4B00, 0x7300, 0x9B00}};
constexpr KeyWords kHome = {{0x4700, 0x4700, 0x7700, 0x9700}};
constexpr KeyWords kEnd = {{0x4F00, 0x4F00, 0x7500, 0x9F00}};
constexpr KeyWords kPgUp = {{0x4900, 0x4900, 0x8400, 0x9900}};
constexpr KeyWords kPgDn = {{0x5100, 0x5100, 0x7600, 0xA100}};
constexpr KeyWords kIns = {{0x5200, 0x5200, 0x9200, 0xA200}};
constexpr KeyWords kDel = {{0x5300, 0x5300, 0x9300, 0xA300}};
constexpr KeyWords kShiftTab = {{0x0F00, 0x0F00, 0x9400, 0xA500}};
constexpr KeyWords kKeypadEnter = {{0x1C0D, 0x1C0D, 0x1C0A, 0xA600}};

// F1..F10 have consecutive scan codes in each column; F11 and F12 do not.
constexpr KeyWords FunctionKey(int n) {
  if (n == 11) return {{0x8500, 0x8700, 0x8900, 0x8B00}};
  if (n == 12) return {{0x8600, 0x8800, 0x8A00, 0x8C00}};
  uint16_t step = static_cast<uint16_t>((n - 1) << 8);
  return {{static_cast<uint16_t>(0x3B00 + step), static_cast<uint16_t>(0x5400 + step),
           static_cast<uint16_t>(0x5E00 + step), static_cast<uint16_t>(0x6800 + step)}};
}

// Keys sent as CSI or SS3 followed by a letter.
struct LetterKey {
  char letter;
  bool csiAlone;  // CSI + letter is this key unmodified (SS3 + letter always is)
  KeyWords key;
};

constexpr LetterKey kLetterKeys[] = {
    {'A', true, kUp},
    {'B', true, kDown},
    {'C', true, kRight},
    {'D', true, kLeft},
    {'H', true, kHome},
    {'F', true, kEnd},
    {'P', false, FunctionKey(1)},
    {'Q', false, FunctionKey(2)},
    {'R', false, FunctionKey(3)},
    {'S', false, FunctionKey(4)},
};

// Keys sent as CSI n ~ (and by rxvt as CSI n $ with Shift, CSI n ^ with Ctrl).
struct TildeKey {
  int number;
  KeyWords key;
};

constexpr TildeKey kTildeKeys[] = {
    {1, kHome},  // tmux, screen, the Linux console
    {7, kHome},  // rxvt
    {4, kEnd},
    {8, kEnd},
    {2, kIns},
    {3, kDel},
    {5, kPgUp},
    {6, kPgDn},
    {11, FunctionKey(1)},  // older xterm, rxvt
    {12, FunctionKey(2)},
    {13, FunctionKey(3)},
    {14, FunctionKey(4)},
    {15, FunctionKey(5)},
    {17, FunctionKey(6)},
    {18, FunctionKey(7)},
    {19, FunctionKey(8)},
    {20, FunctionKey(9)},
    {21, FunctionKey(10)},
    {23, FunctionKey(11)},  // also Shift-F1 on rxvt and the Linux console: cannot be told apart
    {24, FunctionKey(12)},
};

// Forms of single terminals that follow none of the patterns.
struct OddForm {
  const char* sequence;
  KeyWords key;
  Column column;
};

constexpr OddForm kOddForms[] = {
    // The Linux console's F1..F5.
    {"\x1b[[A", FunctionKey(1), kPlain},
    {"\x1b[[B", FunctionKey(2), kPlain},
    {"\x1b[[C", FunctionKey(3), kPlain},
    {"\x1b[[D", FunctionKey(4), kPlain},
    {"\x1b[[E", FunctionKey(5), kPlain},
    // rxvt and the Linux console send Shift-F3..Shift-F10 as F13..F20.
    {"\x1b[25~", FunctionKey(3), kShift},
    {"\x1b[26~", FunctionKey(4), kShift},
    {"\x1b[28~", FunctionKey(5), kShift},
    {"\x1b[29~", FunctionKey(6), kShift},
    {"\x1b[31~", FunctionKey(7), kShift},
    {"\x1b[32~", FunctionKey(8), kShift},
    {"\x1b[33~", FunctionKey(9), kShift},
    {"\x1b[34~", FunctionKey(10), kShift},
    // rxvt's Shift and Ctrl arrows.
    {"\x1b[a", kUp, kShift},
    {"\x1b[b", kDown, kShift},
    {"\x1b[c", kRight, kShift},
    {"\x1b[d", kLeft, kShift},
    {"\x1bOa", kUp, kCtrl},
    {"\x1bOb", kDown, kCtrl},
    {"\x1bOc", kRight, kCtrl},
    {"\x1bOd", kLeft, kCtrl},
    {"\x1b[Z", kShiftTab, kPlain},
    {"\x1bOM", kKeypadEnter, kPlain},
};

// xterm's modifier parameter: 1 + Shift 1 + Alt 2 + Ctrl 4 + Meta 8. The PC
// keyboard knows one modifier per key; Alt (or Meta) wins over Ctrl, Ctrl
// over Shift, as in the BIOS.
Column ColumnForModifier(int m) {
  int bits = m - 1;
  if (bits & (2 | 8)) return kAlt;
  if (bits & 4) return kCtrl;
  if (bits & 1) return kShift;
  return kPlain;
}

struct Entry {
  std::string sequence;
  uint16_t word;
  uint16_t altWord;
};

class SequenceTable {
 public:
  SequenceTable() {
    const std::string csi = "\x1b[", ss3 = "\x1bO";
    for (const LetterKey& k : kLetterKeys) {
      std::string letter(1, k.letter);
      if (k.csiAlone) Add(csi + letter, k.key, kPlain);
      Add(ss3 + letter, k.key, kPlain);
      // The modifier 1 (none) is the plain key.
      for (int m = 1; m <= 16; ++m) {
        std::string mod = std::to_string(m);
        Column c = ColumnForModifier(m);
        Add(csi + "1;" + mod + letter, k.key, c);  // xterm, VTE, Konsole, tmux
        Add(csi + mod + letter, k.key, c);         // xterm with modify...Keys 1
        Add(ss3 + mod + letter, k.key, c);         // xterm with modify...Keys 0, Konsole
        Add(ss3 + "1;" + mod + letter, k.key, c);  // VTE before 2014
      }
    }
    for (const TildeKey& k : kTildeKeys) {
      std::string n = csi + std::to_string(k.number);
      Add(n + "~", k.key, kPlain);
      Add(n + "$", k.key, kShift);
      Add(n + "^", k.key, kCtrl);
      for (int m = 1; m <= 16; ++m)
        Add(n + ";" + std::to_string(m) + "~", k.key, ColumnForModifier(m));
    }
    for (const OddForm& f : kOddForms) Add(f.sequence, f.key, f.column);
    // Where two patterns give the same bytes, the first one added counts.
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const Entry& a, const Entry& b) { return a.sequence < b.sequence; });
    entries_.erase(
        std::unique(entries_.begin(), entries_.end(),
                    [](const Entry& a, const Entry& b) { return a.sequence == b.sequence; }),
        entries_.end());
  }

  SequenceMatch Find(std::string_view bytes, uint16_t& word, uint16_t& altWord) const {
    auto it = std::lower_bound(
        entries_.begin(), entries_.end(), bytes,
        [](const Entry& e, std::string_view key) { return std::string_view(e.sequence) < key; });
    if (it == entries_.end()) return SequenceMatch::None;
    if (it->sequence == bytes) {
      word = it->word;
      altWord = it->altWord;
      return SequenceMatch::Complete;
    }
    if (std::string_view(it->sequence).substr(0, bytes.size()) == bytes) {
      return SequenceMatch::Partial;
    }
    return SequenceMatch::None;
  }

 private:
  void Add(std::string sequence, const KeyWords& key, Column column) {
    entries_.push_back({std::move(sequence), key.words[column], key.words[kAlt]});
  }

  std::vector<Entry> entries_;
};

const SequenceTable& Table() {
  static const SequenceTable table;
  return table;
}

// The word of Alt + the character `c` sent as ESC c: (0, scan code of its
// key), with the digit row's own Alt codes (Alt-1 = 120 ... Alt-= = 131).
// 0 when the key has no Alt word.
uint16_t AltWordForChar(uint8_t c) {
  // Alt-Tab has a code of its own; Alt-Enter and Alt-Backspace are the scan
  // codes of their keys, as for the letters.
  if (c == 9) return 0xA500;
  uint8_t scan = static_cast<uint8_t>(BiosWordForChar(c) >> 8);
  if (scan >= 2 && scan <= 13) scan = static_cast<uint8_t>(scan + 118);
  return static_cast<uint16_t>(scan << 8);
}

// The length of the UTF-8 character that starts with `lead`, or 0 when no
// character starts with it.
size_t Utf8Length(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

bool IsParameterByte(uint8_t b) {
  return b >= 0x30 && b <= 0x3F;
}
bool IsIntermediateByte(uint8_t b) {
  return b >= 0x20 && b <= 0x2F;
}
bool IsFinalByte(uint8_t b) {
  return b >= 0x40 && b <= 0x7E;
}

}  // namespace

SequenceMatch LookUpSequence(const uint8_t* bytes, size_t count, uint16_t& word,
                             uint16_t& altWord) {
  return Table().Find(std::string_view(reinterpret_cast<const char*>(bytes), count), word, altWord);
}

void KeyDecoder::Feed(const uint8_t* bytes, size_t count, std::vector<uint16_t>& keys) {
  for (size_t i = 0; i < count; ++i) FeedByte(bytes[i], keys);
}

void KeyDecoder::TimePassed(std::vector<uint16_t>& keys) {
  if (held_ == 1 && bytes_[0] == kEsc) {
    keys.push_back(kEscWord);
  } else if (held_ == 2 && bytes_[0] == kEsc && bytes_[1] == kEsc) {
    keys.push_back(kAltEscWord);
  }
  // Anything else is a sequence cut short: never typed as characters.
  held_ = 0;
  utf8Needed_ = 0;
  discarding_ = false;
}

void KeyDecoder::FeedByte(uint8_t b, std::vector<uint16_t>& keys) {
  if (discarding_) {
    // The rest of an overlong sequence, up to its final byte.
    if (IsParameterByte(b) || IsIntermediateByte(b)) return;
    discarding_ = false;
    if (IsFinalByte(b)) return;
  }
  if (held_ == 0) {
    if (b == kEsc) {
      bytes_[held_++] = b;
    } else if (b >= 0x80) {
      utf8Needed_ = Utf8Length(b);
      if (utf8Needed_ != 0) bytes_[held_++] = b;  // else a stray byte: dropped
    } else {
      FeedPlain(b, keys);
    }
  } else if (utf8Needed_ != 0) {
    FeedUtf8(b, keys);
  } else {
    FeedEscape(b, keys);
  }
}

void KeyDecoder::FeedPlain(uint8_t b, std::vector<uint16_t>& keys) {
  switch (b) {
    case kCtrlC:
      keys.push_back(kBreakWord);  // Ctrl-C stands in for Ctrl-Break
      break;
    case 8:
    case 127:
      keys.push_back(kBackspaceWord);  // whichever byte the terminal sends
      break;
    default:
      keys.push_back(BiosWordForChar(b));
      break;
  }
}

void KeyDecoder::FeedUtf8(uint8_t b, std::vector<uint16_t>& keys) {
  if ((b & 0xC0) != 0x80) {
    // The character was cut short: drop it and take b afresh.
    held_ = 0;
    utf8Needed_ = 0;
    FeedByte(b, keys);
    return;
  }
  bytes_[held_++] = b;
  if (held_ < utf8Needed_) return;
  uint32_t cp = 0;
  bool valid =
      DecodeUtf8(std::string_view(reinterpret_cast<const char*>(bytes_), held_), 0, cp) == held_;
  held_ = 0;
  utf8Needed_ = 0;
  // A character of the code page becomes its byte, as if typed with Alt and
  // the numeric keypad. Control bytes (the glyphs of 01h..1Fh) would act as
  // keys, so only the upper half is taken; other characters are dropped.
  int byte = valid ? UnicodeToCp437(cp) : -1;
  if (byte >= 0x80) keys.push_back(BiosWordForChar(static_cast<uint8_t>(byte)));
}

void KeyDecoder::FeedEscape(uint8_t b, std::vector<uint16_t>& keys) {
  if (b == kCtrlC) {
    // Ctrl-C breaks even in the middle of a sequence.
    held_ = 0;
    FeedPlain(b, keys);
    return;
  }
  if (held_ == 1 && b != '[' && b != 'O' && b != kEsc) {
    held_ = 0;
    if (b >= 0x80) {
      FeedByte(b, keys);  // not an Alt combination the PC knows: the character alone
      return;
    }
    uint16_t word = AltWordForChar(b);
    if (word != 0) keys.push_back(word);
    return;
  }
  bytes_[held_++] = b;
  // ESC ESC: Alt-Esc, or the old Meta prefix before a whole key sequence.
  size_t start = (bytes_[1] == kEsc) ? 1 : 0;
  if (start == 1 && held_ == 2) return;
  if (start == 1 && held_ == 3 && b != '[' && b != 'O') {
    keys.push_back(kAltEscWord);
    held_ = 0;
    FeedByte(b, keys);
    return;
  }
  uint16_t word = 0, altWord = 0;
  switch (LookUpSequence(bytes_ + start, held_ - start, word, altWord)) {
    case SequenceMatch::Complete:
      keys.push_back(start == 1 ? altWord : word);
      held_ = 0;
      return;
    case SequenceMatch::Partial:
      if (held_ == kMaxHeld) Discard();
      return;
    case SequenceMatch::None:
      ResolveUnknown(keys);
      return;
  }
}

void KeyDecoder::ResolveUnknown(std::vector<uint16_t>& keys) {
  // An unknown CSI or SS3 sequence (bracketed paste marks, focus reports,
  // keys of no PC) is consumed whole: wait for its final byte, then drop it.
  size_t start = (bytes_[1] == kEsc) ? 2 : 1;  // the '[' or 'O'
  bool csi = bytes_[start] == '[';
  size_t last = held_ - 1;
  if (csi && start + 1 < held_ && bytes_[start + 1] == '[') {
    // The Linux console's ESC [ [ x form: complete with its letter.
    if (last == start + 2) held_ = 0;
    return;
  }
  bool intermediates = false;
  for (size_t i = start + 1; i < held_; ++i) {
    uint8_t c = bytes_[i];
    bool isLast = i == last;
    if (IsParameterByte(c) && !intermediates) continue;
    if (IsIntermediateByte(c) && csi) {
      intermediates = true;
      continue;
    }
    if (IsFinalByte(c) && isLast) {
      held_ = 0;
      return;
    }
    // A byte that no sequence may hold: the sequence so far is dropped and
    // the byte is taken afresh (an ESC may start the next key).
    held_ = 0;
    FeedByte(c, keys);
    return;
  }
  if (held_ == kMaxHeld) Discard();
}

void KeyDecoder::Discard() {
  held_ = 0;
  discarding_ = true;
}
