// Console services: text mode, the window and its line operations, the
// cursor, text output at the cursor, the bell, delays, raw key reads, the
// command line, number conversion and the program's end.
#pragma once

#include <cstdint>

#include "console/short_string.h"

// The console's current attribute: text output, inserted and deleted lines
// and the painter's colour. At start: the attribute under the cursor with bit
// 7 cleared.
extern uint8_t drawAttr;

// Starts the console services; the first thing the program does.
void StartConsole();

// 80 x 25 colour text, cleared; the window is the whole screen, the cursor at
// (1, 1), drawAttr back to its start value.
void SetTextMode();
// Positions and line operations count inside the window; an impossible
// window is ignored.
void SetWindow(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom);
// Opens a row of spaces in drawAttr at the cursor row (the last row of the
// window is lost), or removes the cursor row (the last row becomes spaces).
void InsertLine();
void DeleteLine();
// Moves the cursor within the window; a target outside it is ignored.
void GotoCell(uint8_t col, uint8_t row);
uint8_t WhereColumn();
uint8_t WhereRow();
// The same under the names the screen code uses.
void SetCursorPos(uint8_t col, uint8_t row);
uint8_t CursorCol();
uint8_t CursorRow();

// Text at the cursor in drawAttr. CR, LF, BEL and BS act as on a teletype;
// the text wraps at the window's right edge and scrolls the window at its
// bottom.
void ConsoleWrite(const ShortString& text);
void ConsoleWriteText(const char* text);
// A number right-aligned in `width` columns (no padding when it is longer).
void ConsoleWriteNumber(int32_t n, int width);
// CR LF.
void ConsoleWriteLine();
// ConsoleWrite of byte 7: a beep only.
void SoundBell();

void Delay(uint16_t ms);
// LPT1 can print: its status byte (interrupt 17h function 02h) says not
// busy and selected, with paper and without an I/O error.
bool PrinterReady();
// True when ReadRawKey would return at once.
bool KeyPressed();
// Waits for a key: its character, or 0 for an extended key and then, at the
// next call, its scan code.
uint8_t ReadRawKey();

// Command-line words, split at bytes up to 20h.
int ArgumentCount();
ShortString ArgumentText(int n);

// Leading spaces, an optional sign, then decimal digits or "$" and hex
// digits. errorPos is 0 when all is taken, else the 1-based position of the
// first byte not taken (1 for an empty text); the value is then 0.
void ParseNumber(const ShortString& text, int32_t& value, uint16_t& errorPos);
ShortString FormatNumber(int32_t n);
uint8_t UpperCaseChar(uint8_t ch);

[[noreturn]] void Halt(int code);
// Refuses to run: `message` (one line) to the user, exit code 1.
[[noreturn]] void RefuseToRun(const char* message);
