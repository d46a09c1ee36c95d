// Text files for output: a disk file written through a 128-byte buffer, or
// the printer device LPT1 written at each write. No operation aborts: each
// leaves an I/O result code that IOResultCode returns and clears, and while a
// failure is pending, writes do nothing.
#pragma once

#include <cstdint>

#include "console/short_string.h"

struct TextFile {
  char name[256] = {};
  int handle = -1;
  bool open = false;
  bool isDevice = false;
  uint16_t bufferUsed = 0;
  uint8_t buffer[128] = {};
};

void AssignFile(TextFile& f, const ShortString& name);
// Opens an existing file for reading (used to test that it exists).
void OpenExisting(TextFile& f);
// Creates the file or empties it for writing, or opens the device.
void CreateFile(TextFile& f);
void FileWriteByte(TextFile& f, uint8_t b);
void FileWrite(TextFile& f, const ShortString& text);
// A number right-aligned in `width` columns.
void FileWriteNumber(TextFile& f, int32_t n, int width);
// CR LF.
void FileWriteLine(TextFile& f);
void CloseFile(TextFile& f);
int IOResultCode();
