// The PC keyboard by name: one table of its keys, each with its scan code
// and the BIOS words (scan code << 8 | ASCII code) that interrupt 16h
// returns for it alone and with Shift, Ctrl or Alt held. Every key word the
// programs use comes from here: the terminal's and the browser's key
// decoders, the key names of the simulator's scripts, and the key codes the
// viewer acts on.
#pragma once

#include <cstdint>

// ASCII codes.
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kTabKey = 9;
constexpr uint8_t kEnter = 13;
constexpr uint8_t kEsc = 27;
constexpr uint8_t kSpace = 32;

// The keys in the order of the table below: the typing keys row by row,
// then the keys that type a control code, the grey cursor block, the
// function keys and the numeric keypad's Enter.
enum class Key : uint8_t {
  // clang-format off
  Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9, Digit0, Minus, Equals,
  Q, W, E, R, T, Y, U, I, O, P, LeftBracket, RightBracket,
  A, S, D, F, G, H, J, K, L, Semicolon, Quote, Backquote, Backslash,
  Z, X, C, V, B, N, M, Comma, Period, Slash,
  Space,
  Esc, Backspace, Tab, Enter,
  Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  KeypadEnter,
  // clang-format on
};

// Which modifier is held. The PC keyboard gives one word per key and
// modifier; with several held, Alt wins over Ctrl and Ctrl over Shift.
enum class Mod : uint8_t { None, Shift, Ctrl, Alt };
constexpr int kModCount = 4;

// No word: the BIOS gives nothing for that combination.
constexpr uint16_t kNoWord = 0;

struct PcKey {
  Key key;
  const char* name;  // as key scripts and tests write it, with "Shift-", "Ctrl-" or "Alt-" before
  uint8_t scan;
  uint16_t words[kModCount];  // by Mod: alone, with Shift, with Ctrl, with Alt
};

// The words of the enhanced keyboard's BIOS, as function 00h passes them on
// (the grey keys' E0h turned into 00h). Alt and a typing key give the key's
// scan code alone (Alt-Space too), the digit row its own codes 78h..83h.
inline constexpr PcKey kPcKeys[] = {
    // clang-format off
    {Key::Digit1,       "1",            0x02, {0x0231, 0x0221, kNoWord, 0x7800}},
    {Key::Digit2,       "2",            0x03, {0x0332, 0x0340, 0x0300,  0x7900}},
    {Key::Digit3,       "3",            0x04, {0x0433, 0x0423, kNoWord, 0x7A00}},
    {Key::Digit4,       "4",            0x05, {0x0534, 0x0524, kNoWord, 0x7B00}},
    {Key::Digit5,       "5",            0x06, {0x0635, 0x0625, kNoWord, 0x7C00}},
    {Key::Digit6,       "6",            0x07, {0x0736, 0x075E, 0x071E,  0x7D00}},
    {Key::Digit7,       "7",            0x08, {0x0837, 0x0826, kNoWord, 0x7E00}},
    {Key::Digit8,       "8",            0x09, {0x0938, 0x092A, kNoWord, 0x7F00}},
    {Key::Digit9,       "9",            0x0A, {0x0A39, 0x0A28, kNoWord, 0x8000}},
    {Key::Digit0,       "0",            0x0B, {0x0B30, 0x0B29, kNoWord, 0x8100}},
    {Key::Minus,        "Minus",        0x0C, {0x0C2D, 0x0C5F, 0x0C1F,  0x8200}},
    {Key::Equals,       "Equals",       0x0D, {0x0D3D, 0x0D2B, kNoWord, 0x8300}},
    {Key::Q,            "Q",            0x10, {0x1071, 0x1051, 0x1011,  0x1000}},
    {Key::W,            "W",            0x11, {0x1177, 0x1157, 0x1117,  0x1100}},
    {Key::E,            "E",            0x12, {0x1265, 0x1245, 0x1205,  0x1200}},
    {Key::R,            "R",            0x13, {0x1372, 0x1352, 0x1312,  0x1300}},
    {Key::T,            "T",            0x14, {0x1474, 0x1454, 0x1414,  0x1400}},
    {Key::Y,            "Y",            0x15, {0x1579, 0x1559, 0x1519,  0x1500}},
    {Key::U,            "U",            0x16, {0x1675, 0x1655, 0x1615,  0x1600}},
    {Key::I,            "I",            0x17, {0x1769, 0x1749, 0x1709,  0x1700}},
    {Key::O,            "O",            0x18, {0x186F, 0x184F, 0x180F,  0x1800}},
    {Key::P,            "P",            0x19, {0x1970, 0x1950, 0x1910,  0x1900}},
    {Key::LeftBracket,  "LeftBracket",  0x1A, {0x1A5B, 0x1A7B, 0x1A1B,  0x1A00}},
    {Key::RightBracket, "RightBracket", 0x1B, {0x1B5D, 0x1B7D, 0x1B1D,  0x1B00}},
    {Key::A,            "A",            0x1E, {0x1E61, 0x1E41, 0x1E01,  0x1E00}},
    {Key::S,            "S",            0x1F, {0x1F73, 0x1F53, 0x1F13,  0x1F00}},
    {Key::D,            "D",            0x20, {0x2064, 0x2044, 0x2004,  0x2000}},
    {Key::F,            "F",            0x21, {0x2166, 0x2146, 0x2106,  0x2100}},
    {Key::G,            "G",            0x22, {0x2267, 0x2247, 0x2207,  0x2200}},
    {Key::H,            "H",            0x23, {0x2368, 0x2348, 0x2308,  0x2300}},
    {Key::J,            "J",            0x24, {0x246A, 0x244A, 0x240A,  0x2400}},
    {Key::K,            "K",            0x25, {0x256B, 0x254B, 0x250B,  0x2500}},
    {Key::L,            "L",            0x26, {0x266C, 0x264C, 0x260C,  0x2600}},
    {Key::Semicolon,    "Semicolon",    0x27, {0x273B, 0x273A, kNoWord, 0x2700}},
    {Key::Quote,        "Quote",        0x28, {0x2827, 0x2822, kNoWord, 0x2800}},
    {Key::Backquote,    "Backquote",    0x29, {0x2960, 0x297E, kNoWord, 0x2900}},
    {Key::Backslash,    "Backslash",    0x2B, {0x2B5C, 0x2B7C, 0x2B1C,  0x2B00}},
    {Key::Z,            "Z",            0x2C, {0x2C7A, 0x2C5A, 0x2C1A,  0x2C00}},
    {Key::X,            "X",            0x2D, {0x2D78, 0x2D58, 0x2D18,  0x2D00}},
    {Key::C,            "C",            0x2E, {0x2E63, 0x2E43, 0x2E03,  0x2E00}},
    {Key::V,            "V",            0x2F, {0x2F76, 0x2F56, 0x2F16,  0x2F00}},
    {Key::B,            "B",            0x30, {0x3062, 0x3042, 0x3002,  0x3000}},
    {Key::N,            "N",            0x31, {0x316E, 0x314E, 0x310E,  0x3100}},
    {Key::M,            "M",            0x32, {0x326D, 0x324D, 0x320D,  0x3200}},
    {Key::Comma,        "Comma",        0x33, {0x332C, 0x333C, kNoWord, 0x3300}},
    {Key::Period,       "Period",       0x34, {0x342E, 0x343E, kNoWord, 0x3400}},
    {Key::Slash,        "Slash",        0x35, {0x352F, 0x353F, kNoWord, 0x3500}},
    {Key::Space,        "Space",        0x39, {0x3920, 0x3920, 0x3920,  0x3900}},
    {Key::Esc,          "Esc",          0x01, {0x011B, 0x011B, 0x011B,  0x0100}},
    {Key::Backspace,    "Backspace",    0x0E, {0x0E08, 0x0E08, 0x0E7F,  0x0E00}},
    {Key::Tab,          "Tab",          0x0F, {0x0F09, 0x0F00, 0x9400,  0xA500}},
    {Key::Enter,        "Enter",        0x1C, {0x1C0D, 0x1C0D, 0x1C0A,  0x1C00}},
    {Key::Up,           "Up",           0x48, {0x4800, 0x4800, 0x8D00,  0x9800}},
    {Key::Down,         "Down",         0x50, {0x5000, 0x5000, 0x9100,  0xA000}},
    {Key::Left,         "Left",         0x4B, {0x4B00, 0x4B00, 0x7300,  0x9B00}},
    {Key::Right,        "Right",        0x4D, {0x4D00, 0x4D00, 0x7400,  0x9D00}},
    {Key::Home,         "Home",         0x47, {0x4700, 0x4700, 0x7700,  0x9700}},
    {Key::End,          "End",          0x4F, {0x4F00, 0x4F00, 0x7500,  0x9F00}},
    {Key::PgUp,         "PgUp",         0x49, {0x4900, 0x4900, 0x8400,  0x9900}},
    {Key::PgDn,         "PgDn",         0x51, {0x5100, 0x5100, 0x7600,  0xA100}},
    {Key::Ins,          "Ins",          0x52, {0x5200, 0x5200, 0x9200,  0xA200}},
    {Key::Del,          "Del",          0x53, {0x5300, 0x5300, 0x9300,  0xA300}},
    {Key::F1,           "F1",           0x3B, {0x3B00, 0x5400, 0x5E00,  0x6800}},
    {Key::F2,           "F2",           0x3C, {0x3C00, 0x5500, 0x5F00,  0x6900}},
    {Key::F3,           "F3",           0x3D, {0x3D00, 0x5600, 0x6000,  0x6A00}},
    {Key::F4,           "F4",           0x3E, {0x3E00, 0x5700, 0x6100,  0x6B00}},
    {Key::F5,           "F5",           0x3F, {0x3F00, 0x5800, 0x6200,  0x6C00}},
    {Key::F6,           "F6",           0x40, {0x4000, 0x5900, 0x6300,  0x6D00}},
    {Key::F7,           "F7",           0x41, {0x4100, 0x5A00, 0x6400,  0x6E00}},
    {Key::F8,           "F8",           0x42, {0x4200, 0x5B00, 0x6500,  0x6F00}},
    {Key::F9,           "F9",           0x43, {0x4300, 0x5C00, 0x6600,  0x7000}},
    {Key::F10,          "F10",          0x44, {0x4400, 0x5D00, 0x6700,  0x7100}},
    {Key::F11,          "F11",          0x85, {0x8500, 0x8700, 0x8900,  0x8B00}},
    {Key::F12,          "F12",          0x86, {0x8600, 0x8800, 0x8A00,  0x8C00}},
    {Key::KeypadEnter,  "KeypadEnter",  0x1C, {0x1C0D, 0x1C0D, 0x1C0A,  0xA600}},
    // clang-format on
};

constexpr int kPcKeyCount = static_cast<int>(sizeof kPcKeys / sizeof kPcKeys[0]);

// The table is indexed by Key: each row must stand at its key's place.
constexpr bool RowsInKeyOrder() {
  for (int i = 0; i < kPcKeyCount; ++i) {
    if (static_cast<int>(kPcKeys[i].key) != i) return false;
  }
  return static_cast<int>(Key::KeypadEnter) == kPcKeyCount - 1;
}
static_assert(RowsInKeyOrder(), "kPcKeys must list the keys in the order of enum Key");

constexpr const PcKey& KeyRow(Key key) {
  return kPcKeys[static_cast<int>(key)];
}
// The word of `key` with `mod` held; kNoWord when the BIOS gives none.
constexpr uint16_t WordOf(Key key, Mod mod = Mod::None) {
  return KeyRow(key).words[static_cast<int>(mod)];
}
constexpr uint8_t ScanCode(Key key) {
  return KeyRow(key).scan;
}
// What the second read of an extended key gives: the high byte of its word.
constexpr uint8_t ExtendedCode(Key key, Mod mod = Mod::None) {
  return static_cast<uint8_t>(WordOf(key, mod) >> 8);
}

// A BIOS word from its two halves.
constexpr uint16_t KeyWord(uint8_t scan, uint8_t ascii) {
  return static_cast<uint16_t>((scan << 8) | ascii);
}

// Scan codes of the extended keys.
constexpr uint8_t kHomeScan = ScanCode(Key::Home);
constexpr uint8_t kUpScan = ScanCode(Key::Up);
constexpr uint8_t kPgUpScan = ScanCode(Key::PgUp);
constexpr uint8_t kLeftScan = ScanCode(Key::Left);
constexpr uint8_t kRightScan = ScanCode(Key::Right);
constexpr uint8_t kEndScan = ScanCode(Key::End);
constexpr uint8_t kDownScan = ScanCode(Key::Down);
constexpr uint8_t kPgDnScan = ScanCode(Key::PgDn);
constexpr uint8_t kInsScan = ScanCode(Key::Ins);
constexpr uint8_t kDelScan = ScanCode(Key::Del);
constexpr uint8_t kCtrlPgDnScan = ExtendedCode(Key::PgDn, Mod::Ctrl);
constexpr uint8_t kCtrlPgUpScan = ExtendedCode(Key::PgUp, Mod::Ctrl);
constexpr uint8_t kAltLeftScan = ExtendedCode(Key::Left, Mod::Alt);

constexpr uint16_t kEscWord = WordOf(Key::Esc);
constexpr uint16_t kAltEscWord = WordOf(Key::Esc, Mod::Alt);
constexpr uint16_t kBackspaceWord = WordOf(Key::Backspace);
// What Ctrl-Break leaves in the keyboard buffer.
constexpr uint16_t kBreakWord = KeyWord(0, 0);
// Not a key: the word a front end types for an event beyond the keyboard (a
// click, the browser's Back or Forward; machine.h), under a scan code that
// no key has, so that the event waits its turn among the keys.
constexpr uint8_t kEventScan = 0xFF;
constexpr uint16_t kEventWord = KeyWord(kEventScan, 0);
