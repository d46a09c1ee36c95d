// What a browser's key event means to the PC: the BIOS key word (scan code
// << 8 | ASCII code) of a keydown, from its `key` text and modifiers. Only
// the keys that the viewer acts on are taken; every other key stays the
// browser's (Ctrl+P, Ctrl+F, F5, Ctrl+W, Tab ...).
#pragma once

#include <cstdint>
#include <string_view>

// The modifier bits of a key event, as the page passes them.
constexpr int kDomShift = 1;
constexpr int kDomCtrl = 2;
constexpr int kDomAlt = 4;
constexpr int kDomMeta = 8;

// The BIOS word of the keydown with `key` (KeyboardEvent.key, UTF-8) and
// `modifiers`. False when the page leaves the key to the browser.
bool BiosWordForDomKey(std::string_view key, int modifiers, uint16_t& word);
