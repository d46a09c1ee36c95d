#include "machine/web/dom_keys.h"

#include "machine/bios_keys.h"
#include "machine/cp437.h"
#include "machine/utf8.h"

namespace {

// A named key of KeyboardEvent.key with one modifier combination. Shift on
// its own does not change a movement key's word, as on the PC.
struct DomKey {
  const char* key;
  int modifiers;
  uint16_t word;
};

constexpr DomKey kDomKeys[] = {
    {"ArrowUp", 0, 0x4800},
    {"ArrowDown", 0, 0x5000},
    {"ArrowLeft", 0, 0x4B00},
    {"ArrowRight", 0, 0x4D00},
    {"PageUp", 0, 0x4900},
    {"PageDown", 0, 0x5100},
    {"Home", 0, 0x4700},
    {"End", 0, 0x4F00},
    {"Insert", 0, 0x5200},
    {"Delete", 0, 0x5300},
    {"ArrowUp", kDomShift, 0x4800},
    {"ArrowDown", kDomShift, 0x5000},
    {"ArrowLeft", kDomShift, 0x4B00},
    {"ArrowRight", kDomShift, 0x4D00},
    {"PageUp", kDomShift, 0x4900},
    {"PageDown", kDomShift, 0x5100},
    {"Home", kDomShift, 0x4700},
    {"End", kDomShift, 0x4F00},
    {"PageUp", kDomCtrl, 0x8400},
    {"PageDown", kDomCtrl, 0x7600},
    // Back: Alt+Left, an enhanced keyboard's extended key 155.
    {"ArrowLeft", kDomAlt, 0x9B00},
    {"Escape", 0, 0x011B},
    {"Enter", 0, 0x1C0D},
    {"Backspace", 0, 0x0E08},
    // The function-key combinations that act as movement keys.
    {"F1", kDomAlt, 0x6800},
    {"F2", kDomAlt, 0x6900},
    {"F8", kDomAlt, 0x6F00},
    {"F9", kDomAlt, 0x7000},
    {"F10", kDomAlt, 0x7100},
    {"F10", kDomCtrl, 0x6700},
    {"F3", kDomShift, 0x5600},
    // Alt-D moves a line down like Space.
    {"d", kDomAlt, 0x2000},
    {"D", kDomAlt | kDomShift, 0x2000},
};

}  // namespace

bool BiosWordForDomKey(std::string_view key, int modifiers, uint16_t& word) {
  for (const DomKey& k : kDomKeys) {
    if (key == k.key && modifiers == k.modifiers) {
      word = k.word;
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
