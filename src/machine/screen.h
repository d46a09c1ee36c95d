// The PC's text screen as every part of the program names it: its size, the
// rows that the viewer gives to its bars, the kinds of adapter, and what the
// screen holds at one moment (the PC hands it out; the terminal renderer,
// the pictures and the web page draw it).
#pragma once

#include <cstdint>

// 80 x 25 cells, each a character byte and an attribute byte, row after row.
constexpr int kScreenCols = 80;
constexpr int kScreenRows = 25;
constexpr int kScreenRowBytes = kScreenCols * 2;
constexpr uint16_t kScreenBytes = kScreenRowBytes * kScreenRows;

// The viewer's bars, as the console counts rows (from 1): the title row at
// the top and the status row at the bottom; the text rows lie between.
constexpr uint8_t kTitleRow = 1;
constexpr uint8_t kStatusRow = kScreenRows;

// The adapter that the PC has, each answering and showing text as that card
// does: a VGA in mode 3 (9 x 16 cells), a CGA (its text as a VGA shows it,
// 8 x 16 cells) or a monochrome adapter in mode 7 (9 x 16 cells).
enum class VideoAdapter : uint8_t { Vga, Cga, Mono };

// What the screen holds at one moment; rows and columns from 0.
struct ScreenState {
  const uint8_t* cells = nullptr;  // kScreenBytes: character, attribute, row after row
  int cursorCol = 0;
  int cursorRow = 0;
  uint8_t cursorStart = 0;  // the BIOS cursor shape (CH and CL of int 10h function 01h)
  uint8_t cursorEnd = 0;
  // The cursor shows (its shape does not hide it). A front end that blinks
  // it clears this in the cursor's off phase.
  bool cursorVisible = false;
  bool blinkEnabled = true;  // attribute bit 7 blinks; otherwise it brightens the background
  bool blinkOn = true;       // the blink phase: true draws blinking text (the visible phase)
};
