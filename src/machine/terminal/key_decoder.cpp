#include "machine/terminal/key_decoder.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "machine/bios_keys.h"
#include "machine/cp437.h"
#include "machine/utf8.h"

namespace {

constexpr uint8_t kCtrlC = 3;

// Keys sent as CSI or SS3 followed by a letter.
struct LetterKey {
  char letter;
  bool csiAlone;  // CSI + letter is this key unmodified (SS3 + letter always is)
  Key key;
};

// clang-format off
constexpr LetterKey kLetterKeys[] = {
    {'A', true, Key::Up},
    {'B', true, Key::Down},
    {'C', true, Key::Right},
    {'D', true, Key::Left},
    {'H', true, Key::Home},
    {'F', true, Key::End},
    {'P', false, Key::F1},
    {'Q', false, Key::F2},
    {'R', false, Key::F3},
    {'S', false, Key::F4},
};
// clang-format on

// Keys sent as CSI n ~ (and by rxvt as CSI n $ with Shift, CSI n ^ with Ctrl).
struct TildeKey {
  int number;
  Key key;
};

// clang-format off
constexpr TildeKey kTildeKeys[] = {
    {1, Key::Home},  // tmux, screen, the Linux console
    {7, Key::Home},  // rxvt
    {4, Key::End},
    {8, Key::End},
    {2, Key::Ins},
    {3, Key::Del},
    {5, Key::PgUp},
    {6, Key::PgDn},
    {11, Key::F1},  // older xterm, rxvt
    {12, Key::F2},
    {13, Key::F3},
    {14, Key::F4},
    {15, Key::F5},
    {17, Key::F6},
    {18, Key::F7},
    {19, Key::F8},
    {20, Key::F9},
    {21, Key::F10},
    {23, Key::F11},  // also Shift-F1 on rxvt and the Linux console: cannot be told apart
    {24, Key::F12},
};
// clang-format on

// Forms of single terminals that follow none of the patterns.
struct OddForm {
  const char* sequence;
  Key key;
  Mod mod;
};

constexpr OddForm kOddForms[] = {
    // The Linux console's F1..F5.
    {"\x1b[[A", Key::F1, Mod::None},
    {"\x1b[[B", Key::F2, Mod::None},
    {"\x1b[[C", Key::F3, Mod::None},
    {"\x1b[[D", Key::F4, Mod::None},
    {"\x1b[[E", Key::F5, Mod::None},
    // rxvt and the Linux console send Shift-F3..Shift-F10 as F13..F20.
    {"\x1b[25~", Key::F3, Mod::Shift},
    {"\x1b[26~", Key::F4, Mod::Shift},
    {"\x1b[28~", Key::F5, Mod::Shift},
    {"\x1b[29~", Key::F6, Mod::Shift},
    {"\x1b[31~", Key::F7, Mod::Shift},
    {"\x1b[32~", Key::F8, Mod::Shift},
    {"\x1b[33~", Key::F9, Mod::Shift},
    {"\x1b[34~", Key::F10, Mod::Shift},
    // rxvt's Shift and Ctrl arrows.
    {"\x1b[a", Key::Up, Mod::Shift},
    {"\x1b[b", Key::Down, Mod::Shift},
    {"\x1b[c", Key::Right, Mod::Shift},
    {"\x1b[d", Key::Left, Mod::Shift},
    {"\x1bOa", Key::Up, Mod::Ctrl},
    {"\x1bOb", Key::Down, Mod::Ctrl},
    {"\x1bOc", Key::Right, Mod::Ctrl},
    {"\x1bOd", Key::Left, Mod::Ctrl},
    {"\x1b[Z", Key::Tab, Mod::Shift},
    {"\x1bOM", Key::KeypadEnter, Mod::None},
};

// xterm's modifier parameter: 1 + Shift 1 + Alt 2 + Ctrl 4 + Meta 8. The PC
// keyboard knows one modifier per key; Alt (or Meta) wins over Ctrl, Ctrl
// over Shift, as in the BIOS.
Mod ModForParameter(int m) {
  int bits = m - 1;
  if (bits & (2 | 8)) return Mod::Alt;
  if (bits & 4) return Mod::Ctrl;
  if (bits & 1) return Mod::Shift;
  return Mod::None;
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
      if (k.csiAlone) Add(csi + letter, k.key, Mod::None);
      Add(ss3 + letter, k.key, Mod::None);
      // The modifier 1 (none) is the plain key.
      for (int m = 1; m <= 16; ++m) {
        std::string mod = std::to_string(m);
        Mod c = ModForParameter(m);
        Add(csi + "1;" + mod + letter, k.key, c);  // xterm, VTE, Konsole, tmux
        Add(csi + mod + letter, k.key, c);         // xterm with modify...Keys 1
        Add(ss3 + mod + letter, k.key, c);         // xterm with modify...Keys 0, Konsole
        Add(ss3 + "1;" + mod + letter, k.key, c);  // VTE before 2014
      }
    }
    for (const TildeKey& k : kTildeKeys) {
      std::string n = csi + std::to_string(k.number);
      Add(n + "~", k.key, Mod::None);
      Add(n + "$", k.key, Mod::Shift);
      Add(n + "^", k.key, Mod::Ctrl);
      for (int m = 1; m <= 16; ++m)
        Add(n + ";" + std::to_string(m) + "~", k.key, ModForParameter(m));
    }
    for (const OddForm& f : kOddForms) Add(f.sequence, f.key, f.mod);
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
  void Add(std::string sequence, Key key, Mod mod) {
    entries_.push_back({std::move(sequence), WordOf(key, mod), WordOf(key, Mod::Alt)});
  }

  std::vector<Entry> entries_;
};

const SequenceTable& Table() {
  static const SequenceTable table;
  return table;
}

// The word of Alt + the character `c` sent as ESC c: the Alt word of the
// key that types c. kNoWord when no key types it.
uint16_t AltWordForChar(uint8_t c) {
  Key key{};
  Mod mod{};
  if (!KeyForChar(c, key, mod)) return kNoWord;
  return WordOf(key, Mod::Alt);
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
    if (word != kNoWord) keys.push_back(word);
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
