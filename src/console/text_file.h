// Text files for output: a disk file written through a 128-byte buffer, or
// the printer device LPT1 written at each write. No operation aborts: each
// leaves an I/O result code that IOResultCode returns and clears, and while a
// failure is pending, writes do nothing (the codes are those of
// machine/machine.h and the two below).
#pragma once

#include <cstdint>

#include "console/short_string.h"

// A write or a close on a file that is not open.
constexpr int kIoFileNotOpen = 103;
// A write on a file that was opened for reading.
constexpr int kIoNotOpenForOutput = 105;

constexpr uint16_t kTextFileBufferSize = 128;

struct TextFile {
  char name[256] = {};  // NUL-terminated, as assigned
  int handle = -1;
  bool open = false;
  bool writing = false;  // opened by CreateFile, not by OpenExisting
  bool isDevice = false;
  uint16_t bufferUsed = 0;
  uint8_t buffer[kTextFileBufferSize] = {};
};

// Sets the name that the next open uses; the file should be closed.
void AssignFile(TextFile& f, const ShortString& name);
// Opens an existing file for reading, to test that it exists: any entry of
// that name but a folder exists, also one that cannot be read (a file that
// only its owner may write to, a symlink that leads nowhere, a FIFO); its
// bytes are never read. An empty name is no file: it gives kIoFileNotFound.
void OpenExisting(TextFile& f);
// Creates the file or empties it for writing, or opens the device. An empty
// name gives kIoFileNotFound and creates nothing.
void CreateFile(TextFile& f);
void FileWriteByte(TextFile& f, uint8_t b);
void FileWrite(TextFile& f, const ShortString& text);
// A number right-aligned in `width` columns (no padding when it is longer).
void FileWriteNumber(TextFile& f, int32_t n, int width);
// CR LF.
void FileWriteLine(TextFile& f);
// Writes what the buffer holds (unless a failure is pending) and closes the
// file, also while a failure is pending.
void CloseFile(TextFile& f);
// The pending result code (0: none), which it clears.
int IOResultCode();
