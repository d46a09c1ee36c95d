#include "machine/web/dom_keys.h"

#include "machine/bios_keys.h"
#include "machine/cp437.h"
#include "machine/utf8.h"

namespace {

// A key the page takes: a KeyboardEvent.key with one modifier combination,
// and the PC key and modifier it stands for. Shift on its own does not change
// a grey key's word, as on the PC.
struct DomKey {
  const char* key;
  int modifiers;
  Key pcKey;
  Mod mod;
};

constexpr DomKey kDomKeys[] = {
    {"ArrowUp", 0, Key::Up, Mod::None},
    {"ArrowDown", 0, Key::Down, Mod::None},
    {"ArrowLeft", 0, Key::Left, Mod::None},
    {"ArrowRight", 0, Key::Right, Mod::None},
    {"PageUp", 0, Key::PgUp, Mod::None},
    {"PageDown", 0, Key::PgDn, Mod::None},
    {"Home", 0, Key::Home, Mod::None},
    {"End", 0, Key::End, Mod::None},
    {"Insert", 0, Key::Ins, Mod::None},
    {"Delete", 0, Key::Del, Mod::None},
    {"ArrowUp", kDomShift, Key::Up, Mod::Shift},
    {"ArrowDown", kDomShift, Key::Down, Mod::Shift},
    {"ArrowLeft", kDomShift, Key::Left, Mod::Shift},
    {"ArrowRight", kDomShift, Key::Right, Mod::Shift},
    {"PageUp", kDomShift, Key::PgUp, Mod::Shift},
    {"PageDown", kDomShift, Key::PgDn, Mod::Shift},
    {"Home", kDomShift, Key::Home, Mod::Shift},
    {"End", kDomShift, Key::End, Mod::Shift},
    {"PageUp", kDomCtrl, Key::PgUp, Mod::Ctrl},
    {"PageDown", kDomCtrl, Key::PgDn, Mod::Ctrl},
    {"ArrowLeft", kDomAlt, Key::Left, Mod::Alt},
    {"Escape", 0, Key::Esc, Mod::None},
    {"Enter", 0, Key::Enter, Mod::None},
    {"Backspace", 0, Key::Backspace, Mod::None},
    {"F1", kDomAlt, Key::F1, Mod::Alt},
    {"F2", kDomAlt, Key::F2, Mod::Alt},
    {"F8", kDomAlt, Key::F8, Mod::Alt},
    {"F9", kDomAlt, Key::F9, Mod::Alt},
    {"F10", kDomAlt, Key::F10, Mod::Alt},
    {"F10", kDomCtrl, Key::F10, Mod::Ctrl},
    {"F3", kDomShift, Key::F3, Mod::Shift},
    {"d", kDomAlt, Key::D, Mod::Alt},
    {"D", kDomAlt | kDomShift, Key::D, Mod::Alt},
};

}  // namespace

bool BiosWordForDomKey(std::string_view key, int modifiers, uint16_t& word) {
  for (const DomKey& k : kDomKeys) {
    if (key == k.key && modifiers == k.modifiers) {
      word = WordOf(k.pcKey, k.mod);
      return true;
    }
  }
  // A typed character. Ctrl or Meta with it is a browser shortcut; Ctrl and
  // Alt together are AltGr, which types characters on many keyboards.
  const bool altGr = (modifiers & (kDomCtrl | kDomAlt)) == (kDomCtrl | kDomAlt);
  if (modifiers & kDomMeta) return false;
  if ((modifiers & (kDomCtrl | kDomAlt)) != 0 && !altGr) return false;
  // One character, no more: a key that types several is the browser's.
  uint32_t cp = 0;
  if (key.empty() || DecodeUtf8(key, 0, cp) != key.size()) return false;
  if (cp < 0x20 || cp == 0x7F) return false;
  const int byte = UnicodeToCp437(cp);
  if (byte < 0x20 || byte == 0x7F) return false;
  word = BiosWordForChar(static_cast<uint8_t>(byte));
  return true;
}
