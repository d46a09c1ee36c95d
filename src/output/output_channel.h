// The one output channel for the printer and the saved file, and the
// translation of document bytes for each.
#pragma once

#include <cstdint>

#include "console/text_file.h"

extern TextFile OutputChannel;
// True while the channel is open on a file, false on the printer.
extern bool fileMode;
// After every EmitChar: the output of that byte failed.
extern bool outputError;

void EmitChar(uint8_t b);
void PrintPageHeader();
// ESC "C" n: the printer's page length.
void SendPageLength(uint8_t n);
void SendFormFeed();
// CloseFile, then IOResultCode.
void CloseChannel();
