/*
 * Turns the key names used in tests into BIOS key words, trying Ctrl-Break, then a single
 * character, then the key table.
 */
#include "support/key_names.h"

#include <gtest/gtest.h>

#include <string>

#include "machine/bios_keys.h"
#include "machine/cp437.h"
#include "machine/utf8.h"

uint16_t KeyNamed(std::string_view name) {
  if (name == "Ctrl-Break") return kBreakWord;
  uint32_t codePoint = 0;
  // Holds only if one character takes up the whole name, so "F1" goes on to the table.
  if (!name.empty() && DecodeUtf8(name, 0, codePoint) == name.size()) {
    const int byte = codePoint < 0x80 ? static_cast<int>(codePoint) : UnicodeToCp437(codePoint);
    if (byte >= 0) return BiosWordForChar(static_cast<uint8_t>(byte));
  }
  uint16_t word = 0;
  if (!BiosWordForName(name, word)) ADD_FAILURE() << "no key is named '" << name << "'";
  return word;
}

std::vector<uint16_t> KeysNamed(std::string_view names) {
  std::vector<uint16_t> words;
  size_t at = 0;
  while (at < names.size()) {
    size_t end = names.find(' ', at);
    if (end == std::string_view::npos) end = names.size();
    // Extra spaces are skipped, so a typed space needs KeyNamed(" ").
    if (end > at) words.push_back(KeyNamed(names.substr(at, end - at)));
    at = end + 1;
  }
  return words;
}
