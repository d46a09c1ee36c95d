// The PC keyboard's codes by name: the ASCII codes of the keys that type a
// control character, the scan codes of the extended keys (what the second
// read of an extended key gives), and the BIOS words that join the two.
#pragma once

#include <cstdint>

// ASCII codes.
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kTabKey = 9;
constexpr uint8_t kEnter = 13;
constexpr uint8_t kEsc = 27;
constexpr uint8_t kSpace = 32;

// Scan codes of the extended keys.
constexpr uint8_t kHomeScan = 71;
constexpr uint8_t kUpScan = 72;
constexpr uint8_t kPgUpScan = 73;
constexpr uint8_t kLeftScan = 75;
constexpr uint8_t kRightScan = 77;
constexpr uint8_t kEndScan = 79;
constexpr uint8_t kDownScan = 80;
constexpr uint8_t kPgDnScan = 81;
constexpr uint8_t kInsScan = 82;
constexpr uint8_t kDelScan = 83;
constexpr uint8_t kCtrlPgDnScan = 118;
constexpr uint8_t kCtrlPgUpScan = 132;
constexpr uint8_t kAltLeftScan = 155;

// BIOS words: scan code << 8 | ASCII code.
constexpr uint16_t KeyWord(uint8_t scan, uint8_t ascii) {
  return static_cast<uint16_t>((scan << 8) | ascii);
}
constexpr uint16_t kEscWord = KeyWord(1, kEsc);
constexpr uint16_t kAltEscWord = KeyWord(1, 0);
constexpr uint16_t kBackspaceWord = KeyWord(14, kBackspace);
// What Ctrl-Break leaves in the keyboard buffer.
constexpr uint16_t kBreakWord = 0x0000;
