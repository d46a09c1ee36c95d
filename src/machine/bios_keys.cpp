#include "machine/bios_keys.h"

#include <cstring>

namespace {

// Scan codes of the typing keys, by the character on them (either shift).
uint8_t ScanForPrintable(uint8_t c) {
  static const char* const kRows[] = {
      "1!2@3#4$5%6^7&8*9(0)-_=+",   // scan codes 2..13
      "qQwWeErRtTyYuUiIoOpP[{]}",   // 16..27
      "aAsSdDfFgGhHjJkKlL;:'\"`~",  // 30..41
      "zZxXcCvVbBnNmM,<.>/?",       // 44..53
  };
  static const uint8_t kFirstScan[] = {2, 16, 30, 44};
  if (c == ' ') return 57;
  if (c == '\\' || c == '|') return 43;
  for (int r = 0; r < 4; ++r) {
    const char* hit = std::strchr(kRows[r], c);
    if (hit != nullptr && c != 0) return static_cast<uint8_t>(kFirstScan[r] + (hit - kRows[r]) / 2);
  }
  return 0;
}

uint16_t Word(uint8_t scan, uint8_t ascii) {
  return static_cast<uint16_t>((scan << 8) | ascii);
}

struct NamedKey {
  const char* name;
  uint16_t word;
};

constexpr NamedKey kNamedKeys[] = {
    {"Esc", 0x011B},       {"Enter", 0x1C0D}, {"Space", 0x3920}, {"Tab", 0x0F09},
    {"Backspace", 0x0E08}, {"Up", 0x4800},    {"Down", 0x5000},  {"Left", 0x4B00},
    {"Right", 0x4D00},     {"PgUp", 0x4900},  {"PgDn", 0x5100},  {"Home", 0x4700},
    {"End", 0x4F00},       {"Ins", 0x5200},   {"Del", 0x5300},   {"Ctrl-PgUp", 0x8400},
    {"Ctrl-PgDn", 0x7600}, {"F11", 0x8500},   {"F12", 0x8600},   {"Alt-Left", 0x9B00},
};

// "F7" -> 7 after the prefix; 0 when the rest is not 1..10.
int FunctionNumber(std::string_view rest) {
  if (rest.empty() || rest[0] != 'F') return 0;
  rest.remove_prefix(1);
  if (rest == "10") return 10;
  if (rest.size() == 1 && rest[0] >= '1' && rest[0] <= '9') return rest[0] - '0';
  return 0;
}

}  // namespace

uint16_t BiosWordForChar(uint8_t ascii) {
  switch (ascii) {
    case 8:
      return Word(14, 8);  // Backspace
    case 9:
      return Word(15, 9);  // Tab
    case 13:
      return Word(28, 13);  // Enter
    case 27:
      return Word(1, 27);  // Esc
    case 127:
      return Word(14, 127);  // Ctrl-Backspace
    case 0:
      return Word(3, 0);  // Ctrl-2
    case 28:
      return Word(43, 28);  // Ctrl-backslash
    case 29:
      return Word(27, 29);  // Ctrl-]
    case 30:
      return Word(7, 30);  // Ctrl-6
    case 31:
      return Word(12, 31);  // Ctrl-minus
    default:
      break;
  }
  if (ascii >= 1 && ascii <= 26)
    return Word(ScanForPrintable(static_cast<uint8_t>('a' + ascii - 1)), ascii);
  if (ascii >= 128) return Word(0, ascii);  // typed on the numeric keypad with Alt
  return Word(ScanForPrintable(ascii), ascii);
}

bool BiosWordForName(std::string_view name, uint16_t& word) {
  for (const NamedKey& k : kNamedKeys) {
    if (name == k.name) {
      word = k.word;
      return true;
    }
  }
  struct Prefix {
    const char* text;
    int firstScan;  // the scan code of F1 with this modifier
  };
  static const Prefix kPrefixes[] = {{"", 59}, {"Shift-", 84}, {"Ctrl-", 94}, {"Alt-", 104}};
  for (const Prefix& p : kPrefixes) {
    size_t n = std::strlen(p.text);
    if (name.substr(0, n) != p.text) continue;
    int f = FunctionNumber(name.substr(n));
    if (f != 0) {
      word = Word(static_cast<uint8_t>(p.firstScan + f - 1), 0);
      return true;
    }
  }
  if (name.size() == 5 && name.substr(0, 4) == "Alt-" && name[4] >= 'A' && name[4] <= 'Z') {
    word = Word(ScanForPrintable(static_cast<uint8_t>(name[4])), 0);
    return true;
  }
  return false;
}
