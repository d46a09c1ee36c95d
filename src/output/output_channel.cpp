/*
 * Sends document bytes, page headers and printer controls to OutputChannel. EmitChar and
 * CloseChannel collect the I/O result; the other functions leave it to their caller.
 */
#include "output/output_channel.h"

#include "console/screen_cells.h"
#include "viewer/document_block.h"
#include "viewer/viewer_state.h"

// Underline takes the byte 1 or 0 as its argument; italic uses the digit
// characters "4" and "5".
const PrinterSequence PrinterSequences[kPrinterSequenceCount] = {
    {kUnderlineOn, 3, {0x1B, '-', 0x01}}, {kUnderlineOff, 3, {0x1B, '-', 0x00}},
    {kBoldOff, 2, {0x1B, 'F'}},           {kBoldOn, 2, {0x1B, 'E'}},
    {kItalicOn, 2, {0x1B, '4'}},          {kItalicOff, 2, {0x1B, '5'}},
};

namespace {

// A code without a row in the table sends nothing.
void SendStyle(uint8_t code) {
  for (const PrinterSequence& s : PrinterSequences) {
    if (s.styleCode == code) {
      FileWrite(OutputChannel, Str(s.bytes, s.length));
      return;
    }
  }
}

}  // namespace

void EmitChar(uint8_t b) {
  if (b == kCR) {
    FileWriteLine(OutputChannel);
  } else if (fileMode && b == kTab) {
    // Eight spaces wherever the tab stands: no tab stops in a saved file.
    FileWrite(OutputChannel, Replicate(' ', 8));
  } else if (!fileMode && IsStyleCode(b)) {
    SendStyle(b);
  } else {
    FileWriteByte(OutputChannel, b);
  }
  // Set anew for each byte, so a later success hides an earlier failure unless the caller tests it
  // every time.
  outputError = IOResultCode() != 0;
}

void PrintPageHeader() {
  // Page 12 goes out as 71 spaces and two digits, with the full stop in column 74.
  FileWriteNumber(OutputChannel, viewer.pageNumber, 73);
  FileWriteByte(OutputChannel, '.');
  FileWriteLine(OutputChannel);
  for (int i = 0; i < 5; ++i) FileWriteLine(OutputChannel);
}

void SendPageLength(uint8_t n) {
  // n goes out as one raw byte, not as digits: 66 is sent as 0x42.
  const uint8_t bytes[] = {0x1B, 'C', n};
  FileWrite(OutputChannel, Str(bytes, sizeof bytes));
}

void SendFormFeed() {
  FileWriteByte(OutputChannel, 0x0C);
}

int CloseChannel() {
  CloseFile(OutputChannel);
  return IOResultCode();
}
