#include "console/text_file.h"

#include <cstring>

#include "console/console.h"
#include "machine/machine.h"

namespace {

// The result of the text-file operations since IOResultCode last read it.
int ioResult = 0;

// Keeps the first failure: later ones are consequences of it.
void Fail(int code) {
  if (ioResult == 0) ioResult = code;
}

// Whether a write may go ahead; leaves the code when the file cannot take it.
bool WritableNow(const TextFile& f) {
  if (ioResult != 0) return false;
  if (!f.open) {
    Fail(kIoFileNotOpen);
    return false;
  }
  if (!f.writing) {
    Fail(kIoNotOpenForOutput);
    return false;
  }
  return true;
}

// Hands the buffer to the disk. The bytes are gone afterwards either way:
// a failed write is not retried.
void FlushBuffer(TextFile& f) {
  if (f.bufferUsed == 0) return;
  int code = machine->FileWrite(f.handle, f.buffer, f.bufferUsed);
  f.bufferUsed = 0;
  if (code != 0) Fail(code);
}

// Bytes of one write operation: a device takes them at once, a disk file
// through the buffer, which goes to the disk whenever it fills up.
void WriteBytes(TextFile& f, const uint8_t* bytes, uint16_t count) {
  if (!WritableNow(f) || count == 0) return;
  if (f.isDevice) {
    int code = machine->FileWrite(f.handle, bytes, count);
    if (code != 0) Fail(code);
    return;
  }
  for (uint16_t i = 0; i < count; ++i) {
    f.buffer[f.bufferUsed++] = bytes[i];
    if (f.bufferUsed == kTextFileBufferSize) {
      FlushBuffer(f);
      // The rest of this write is dropped with the failure pending.
      if (ioResult != 0) return;
    }
  }
}

void Open(TextFile& f, bool forWriting) {
  if (f.open) CloseFile(f);
  if (f.name[0] == '\0') {
    // An empty name is not a file here: on a PC it would be the standard
    // input or output, which on this system is the screen the viewer draws.
    Fail(kIoFileNotFound);
    return;
  }
  int handle = -1;
  bool isDevice = false;
  int code = machine->FileOpen(f.name, forWriting, handle, isDevice);
  if (code != 0) {
    Fail(code);
    return;
  }
  f.handle = handle;
  f.isDevice = isDevice;
  f.open = true;
  f.writing = forWriting;
  f.bufferUsed = 0;
}

}  // namespace

void AssignFile(TextFile& f, const ShortString& name) {
  std::memcpy(f.name, name.bytes, name.length);
  f.name[name.length] = '\0';
}

void OpenExisting(TextFile& f) {
  Open(f, false);
}

void CreateFile(TextFile& f) {
  Open(f, true);
}

void FileWriteByte(TextFile& f, uint8_t b) {
  WriteBytes(f, &b, 1);
}

void FileWrite(TextFile& f, const ShortString& text) {
  WriteBytes(f, text.bytes, text.length);
}

void FileWriteNumber(TextFile& f, int32_t n, int width) {
  ShortString digits = FormatNumber(n);
  ShortString text;
  for (int i = digits.length; i < width && text.length < 255; ++i) AppendChar(text, ' ');
  Append(text, digits);
  FileWrite(f, text);
}

void FileWriteLine(TextFile& f) {
  static const uint8_t kCrLf[] = {13, 10};
  WriteBytes(f, kCrLf, 2);
}

void CloseFile(TextFile& f) {
  if (!f.open) {
    Fail(kIoFileNotOpen);
    return;
  }
  if (ioResult == 0 && f.writing && !f.isDevice) FlushBuffer(f);
  f.bufferUsed = 0;
  int code = machine->FileClose(f.handle);
  if (code != 0) Fail(code);
  f.open = false;
  f.writing = false;
  f.handle = -1;
}

int IOResultCode() {
  int code = ioResult;
  ioResult = 0;
  return code;
}
