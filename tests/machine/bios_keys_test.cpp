#include "machine/bios_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct NamedWord {
  const char* name;
  uint16_t ax;  // the PC BIOS word (scan code << 8 | ASCII), as the key table lists it
};

// The BIOS column of the key table, for every name the key script offers.
constexpr NamedWord kNamedWords[] = {
    {"Esc", 0x011B},       {"Enter", 0x1C0D},    {"Space", 0x3920},     {"Tab", 0x0F09},
    {"Backspace", 0x0E08}, {"Up", 0x4800},       {"Down", 0x5000},      {"Left", 0x4B00},
    {"Right", 0x4D00},     {"PgUp", 0x4900},     {"PgDn", 0x5100},      {"Home", 0x4700},
    {"End", 0x4F00},       {"Ins", 0x5200},      {"Del", 0x5300},       {"Ctrl-PgUp", 0x8400},
    {"Ctrl-PgDn", 0x7600}, {"F1", 0x3B00},       {"F2", 0x3C00},        {"F3", 0x3D00},
    {"F4", 0x3E00},        {"F5", 0x3F00},       {"F6", 0x4000},        {"F7", 0x4100},
    {"F8", 0x4200},        {"F9", 0x4300},       {"F10", 0x4400},       {"F11", 0x8500},
    {"F12", 0x8600},       {"Shift-F1", 0x5400}, {"Shift-F2", 0x5500},  {"Shift-F3", 0x5600},
    {"Shift-F4", 0x5700},  {"Shift-F5", 0x5800}, {"Shift-F6", 0x5900},  {"Shift-F7", 0x5A00},
    {"Shift-F8", 0x5B00},  {"Shift-F9", 0x5C00}, {"Shift-F10", 0x5D00}, {"Ctrl-F1", 0x5E00},
    {"Ctrl-F2", 0x5F00},   {"Ctrl-F3", 0x6000},  {"Ctrl-F4", 0x6100},   {"Ctrl-F5", 0x6200},
    {"Ctrl-F6", 0x6300},   {"Ctrl-F7", 0x6400},  {"Ctrl-F8", 0x6500},   {"Ctrl-F9", 0x6600},
    {"Ctrl-F10", 0x6700},  {"Alt-F1", 0x6800},   {"Alt-F2", 0x6900},    {"Alt-F3", 0x6A00},
    {"Alt-F4", 0x6B00},    {"Alt-F5", 0x6C00},   {"Alt-F6", 0x6D00},    {"Alt-F7", 0x6E00},
    {"Alt-F8", 0x6F00},    {"Alt-F9", 0x7000},   {"Alt-F10", 0x7100},   {"Alt-A", 0x1E00},
    {"Alt-B", 0x3000},     {"Alt-C", 0x2E00},    {"Alt-D", 0x2000},     {"Alt-E", 0x1200},
    {"Alt-F", 0x2100},     {"Alt-G", 0x2200},    {"Alt-H", 0x2300},     {"Alt-I", 0x1700},
    {"Alt-J", 0x2400},     {"Alt-K", 0x2500},    {"Alt-L", 0x2600},     {"Alt-M", 0x3200},
    {"Alt-N", 0x3100},     {"Alt-O", 0x1800},    {"Alt-P", 0x1900},     {"Alt-Q", 0x1000},
    {"Alt-R", 0x1300},     {"Alt-S", 0x1F00},    {"Alt-T", 0x1400},     {"Alt-U", 0x1600},
    {"Alt-V", 0x2F00},     {"Alt-W", 0x1100},    {"Alt-X", 0x2D00},     {"Alt-Y", 0x1500},
    {"Alt-Z", 0x2C00},
};

TEST(BiosWordForName, EveryNameGivesTheBiosWord) {
  for (const NamedWord& k : kNamedWords) {
    uint16_t word = 0;
    EXPECT_TRUE(BiosWordForName(k.name, word)) << k.name;
    EXPECT_EQ(word, k.ax) << k.name;
  }
}

TEST(BiosWordForName, UnknownNamesAreRefusedAndLeaveTheWord) {
  // Ctrl-Break has no key word: the BIOS raises a break instead.
  for (const char* name :
       {"", "esc", "PGDN", "F0", "F13", "F1x", "Shift-F11", "Ctrl-F12", "Alt-F11", "Alt-", "Alt-a",
        "Alt-1", "Alt-AB", "Shift-A", "Ctrl-Break", "Ctrl-", "Up "}) {
    uint16_t word = 0x1234;
    EXPECT_FALSE(BiosWordForName(name, word)) << "'" << name << "'";
    EXPECT_EQ(word, 0x1234) << "'" << name << "'";
  }
}

struct CharWord {
  uint8_t ascii;
  uint16_t ax;
};

// Typed characters: the key's scan code (the same with and without Shift)
// and the character; control codes as Ctrl and a letter or their own keys.
constexpr CharWord kCharWords[] = {
    {'a', 0x1E61},  {'A', 0x1E41}, {'z', 0x2C7A}, {'Z', 0x2C5A}, {'m', 0x326D},  {'q', 0x1071},
    {'p', 0x1970},  {'l', 0x266C}, {'1', 0x0231}, {'!', 0x0221}, {'9', 0x0A39},  {'(', 0x0A28},
    {'0', 0x0B30},  {')', 0x0B29}, {'-', 0x0C2D}, {'_', 0x0C5F}, {'=', 0x0D3D},  {'+', 0x0D2B},
    {'[', 0x1A5B},  {'{', 0x1A7B}, {']', 0x1B5D}, {'}', 0x1B7D}, {';', 0x273B},  {':', 0x273A},
    {'\'', 0x2827}, {'"', 0x2822}, {'`', 0x2960}, {'~', 0x297E}, {'\\', 0x2B5C}, {'|', 0x2B7C},
    {',', 0x332C},  {'<', 0x333C}, {'.', 0x342E}, {'>', 0x343E}, {'/', 0x352F},  {'?', 0x353F},
    {' ', 0x3920},  {13, 0x1C0D},  {9, 0x0F09},   {8, 0x0E08},   {27, 0x011B},   {127, 0x0E7F},
    {1, 0x1E01},    {3, 0x2E03},   {26, 0x2C1A},  {10, 0x240A},  {0, 0x0300},    {0x82, 0x0082},
    {28, 0x2B1C},   {29, 0x1B1D},  {30, 0x071E},  {31, 0x0C1F},  {0xCD, 0x00CD},
};

TEST(BiosWordForChar, TypedCharactersGiveTheirKeysWord) {
  for (const CharWord& k : kCharWords) {
    EXPECT_EQ(BiosWordForChar(k.ascii), k.ax) << "character " << int(k.ascii);
  }
}

TEST(BiosWordForChar, EveryPrintableCharacterHasAScanCodeAndItself) {
  for (int c = 0x20; c <= 0x7E; ++c) {
    uint16_t word = BiosWordForChar(static_cast<uint8_t>(c));
    EXPECT_EQ(word & 0xFF, c) << "character " << c;
    EXPECT_NE(word >> 8, 0) << "character " << c;
  }
}

}  // namespace
