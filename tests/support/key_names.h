// Keys as the tests write them: by name, never by their BIOS words.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// The BIOS word of one key: a name of the key table with or without a
// modifier ("PgDn", "Ctrl-Up", "Alt-D"), "Ctrl-Break", or one character
// typed (UTF-8; outside ASCII the code-page byte of its glyph, "é").
// Fails the test for anything else.
uint16_t KeyNamed(std::string_view name);

// The words of keys named as above, separated by spaces: "a PgDn F1 Enter".
std::vector<uint16_t> KeysNamed(std::string_view names);
