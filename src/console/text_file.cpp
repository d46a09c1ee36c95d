#include "console/text_file.h"

void AssignFile(TextFile&, const ShortString&) {}
void OpenExisting(TextFile&) {}
void CreateFile(TextFile&) {}
void FileWriteByte(TextFile&, uint8_t) {}
void FileWrite(TextFile&, const ShortString&) {}
void FileWriteNumber(TextFile&, int32_t, int) {}
void FileWriteLine(TextFile&) {}
void CloseFile(TextFile&) {}
int IOResultCode() {
  return 0;
}
