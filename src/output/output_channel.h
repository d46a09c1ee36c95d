// The one output channel for the printer and the saved file, and the
// translation of document bytes for each: Epson ESC/P sequences and a paged
// header for the printer, plain text for a file.
#pragma once

#include <cstdint>

#include "console/text_file.h"

// The printer's sequence for one style code.
struct PrinterSequence {
  uint8_t styleCode;
  uint8_t length;
  uint8_t bytes[3];
};
constexpr int kPrinterSequenceCount = 6;
extern const PrinterSequence PrinterSequences[kPrinterSequenceCount];

// One document byte, translated for the destination that fileMode names;
// then outputError tells whether its output failed.
void EmitChar(uint8_t b);
// The header of page viewer.pageNumber: the number right-aligned in 73
// columns, a full stop, a line end, then five empty lines.
void PrintPageHeader();
// ESC "C" n: the printer's page length.
void SendPageLength(uint8_t n);
void SendFormFeed();
// CloseFile, then IOResultCode, which it returns: a failure while closing
// (the last part of a file not reaching the disk) is the caller's to report.
int CloseChannel();
