/*
 * Searches the key table two ways, from a character to a key with its modifier and from a name to
 * a BIOS word. Both read a row's `words` by Mod value, where kNoWord marks a combination without a
 * word.
 */
#include "machine/bios_keys.h"

namespace {

// The key table's row named `name`, or nullptr.
const PcKey* KeyNamed(std::string_view name) {
  for (const PcKey& k : kPcKeys) {
    if (name == k.name) return &k;
  }
  return nullptr;
}

}  // namespace

bool KeyForChar(uint8_t ascii, Key& key, Mod& mod) {
  // An extended key's word also has 0 in its low byte, so the scan below could take one for NUL.
  if (ascii == 0) {
    key = Key::Digit2;
    mod = Mod::Ctrl;
    return true;
  }
  // With the modifier outermost, an unshifted match wins over a Ctrl match in an earlier row.
  for (Mod m : {Mod::None, Mod::Shift, Mod::Ctrl}) {
    for (const PcKey& k : kPcKeys) {
      const uint16_t word = k.words[static_cast<int>(m)];
      if (word != kNoWord && (word & 0xFF) == ascii) {
        key = k.key;
        mod = m;
        return true;
      }
    }
  }
  return false;
}

uint16_t BiosWordForChar(uint8_t ascii) {
  Key key{};
  Mod mod{};
  if (!KeyForChar(ascii, key, mod)) return KeyWord(0, ascii);
  return WordOf(key, mod);
}

bool BiosWordForName(std::string_view name, uint16_t& word) {
  struct Prefix {
    std::string_view text;
    Mod mod;
  };
  static constexpr Prefix kPrefixes[] = {
      {"Shift-", Mod::Shift}, {"Ctrl-", Mod::Ctrl}, {"Alt-", Mod::Alt}, {"", Mod::None}};
  // At most one prefix comes off: "Ctrl-Alt-F1" is looked up as "Alt-F1", then whole, never as
  // "F1".
  for (const Prefix& p : kPrefixes) {
    if (!name.starts_with(p.text)) continue;
    const std::string_view rest = name.substr(p.text.size());
    // Alone, a one-letter name would read as that character: the letter and
    // digit keys are named with a modifier only.
    if (p.mod == Mod::None && rest.size() == 1) return false;
    const PcKey* key = KeyNamed(rest);
    if (key == nullptr) continue;
    const uint16_t found = key->words[static_cast<int>(p.mod)];
    if (found == kNoWord) return false;
    word = found;
    return true;
  }
  return false;
}
