#include "output/output_channel.h"

TextFile OutputChannel;
bool fileMode = false;
bool outputError = false;

void EmitChar(uint8_t) {}
void PrintPageHeader() {}
void SendPageLength(uint8_t) {}
void SendFormFeed() {}
void CloseChannel() {}
