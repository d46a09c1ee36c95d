// The screen's cells and the text cursor: adapter detection, direct cell
// writes with the CGA retrace wait, bright backgrounds or blinking, cursor
// position and shape.
#pragma once

#include <cstdint>

#include "console/short_string.h"

using Attribute = uint8_t;

// The kinds of adapter that the program tells apart, each with its own way
// to give bit 7 its meaning.
constexpr uint8_t kMonoAdapter = 1;    // monochrome: bit 7 always blinks
constexpr uint8_t kCgaAdapter = 2;     // colour without EGA or VGA: the mode port
constexpr uint8_t kEgaVgaAdapter = 3;  // EGA or VGA: the video BIOS

extern uint16_t videoSegment;   // B000h or B800h
extern uint16_t targetSegment;  // where WriteAt writes: the real screen
extern uint16_t targetOffset;   // added to every cell offset: 0
extern uint8_t snowCheck;       // bit 0: wait for a retrace before each store
extern uint8_t showStartLine;   // first scan line of the visible cursor

void DetectVideo();
// Cursor start-up: showStartLine from videoSegment.
void StartCursor();
bool IsEgaVga();
bool IsColourScreen();
constexpr Attribute MakeAttr(uint8_t fg, uint8_t bg) {
  return static_cast<Attribute>(((bg << 4) | fg) & 0xFF);
}
// The fixed looks of the status row, whatever the colour scheme: a prompt
// (yellow on blue), the field typed into after it and the notice of a
// search under way (bright white on blue), a timed message (black on bright
// white).
constexpr Attribute kPromptAttr = MakeAttr(14, 1);
constexpr Attribute kFieldAttr = MakeAttr(15, 1);
constexpr Attribute kMessageAttr = MakeAttr(0, 15);

// Writes Length(text) cells from (col, row) on, row after row, with no
// clipping; the cursor does not move.
void WriteAt(uint8_t col, uint8_t row, Attribute attr, const ShortString& text);
// A prompt at the start of the status row, in kPromptAttr.
void WritePrompt(const ShortString& text);
void SetBrightBackgrounds(uint8_t adapterType);
void SetBlinking(uint8_t adapterType);
void SetCursorShape(uint8_t startLine, uint8_t endLine);
void ShowCursor();
void HideCursor();
ShortString Replicate(uint8_t ch, uint8_t n);
