#include "console/screen_cells.h"

#include "machine/machine.h"
#include "machine/screen.h"

uint16_t videoSegment = kColourSegment;
uint16_t targetSegment = kColourSegment;
uint16_t targetOffset = 0;
uint8_t snowCheck = 0;
uint8_t showStartLine = 6;

namespace {

constexpr uint16_t kCgaStatusPort = 0x3DA;
constexpr uint16_t kCgaModePort = 0x3D8;

// Waits for a moment in which a store does not disturb a CGA's picture: at
// once during a vertical retrace, else at the start of the next horizontal
// retrace after any blanking already under way.
void StoreInRetrace(uint16_t offset, uint16_t word) {
  machine->DisableInterrupts();
  for (;;) {
    uint8_t status = machine->PortIn(kCgaStatusPort);
    if (status & 0x08) break;
    if (status & 0x01) continue;
    while (!(machine->PortIn(kCgaStatusPort) & 0x01)) {
    }
    break;
  }
  machine->StoreVideoWord(targetSegment, offset, word);
  machine->EnableInterrupts();
}

}  // namespace

void DetectVideo() {
  Registers r;
  r.ax = 0x0F00;  // read the current video mode
  machine->VideoBios(r);
  if (r.Al() == 7) {
    videoSegment = kMonoSegment;
    snowCheck = 0;
  } else {
    videoSegment = kColourSegment;
    snowCheck = IsEgaVga() ? 0 : 1;
  }
  targetSegment = videoSegment;
  targetOffset = 0;
}

void StartCursor() {
  showStartLine = videoSegment == kMonoSegment ? 12 : 6;
}

bool IsEgaVga() {
  Registers r;
  r.ax = 0x1C00;  // size of the video save/restore state buffer
  r.cx = 0x0007;
  machine->VideoBios(r);
  if (r.Al() == 0x1C) return true;
  r.ax = 0x1200;  // video addressing enable
  r.bx = (r.bx & 0xFF00) | 0x32;
  machine->VideoBios(r);
  if (r.Al() == 0x12) return true;
  r.SetAh(0x12);  // return EGA information; AL as the last call left it
  r.bx = (r.bx & 0xFF00) | 0x10;
  r.cx = 0xFFFF;
  machine->VideoBios(r);
  return r.cx != 0xFFFF;
}

bool IsColourScreen() {
  return videoSegment == kColourSegment;
}

void WriteAt(uint8_t col, uint8_t row, Attribute attr, const ShortString& text) {
  int n = text.length;
  if (n == 0) return;
  uint16_t offset =
      static_cast<uint16_t>((row - 1) * kScreenRowBytes + (col - 1) * 2 + targetOffset);
  bool wait = (snowCheck & 1) != 0;
  for (int i = 0; i < n; ++i) {
    uint16_t word = static_cast<uint16_t>((attr << 8) | text.bytes[i]);
    if (wait) {
      StoreInRetrace(offset, word);
    } else {
      machine->StoreVideoWord(targetSegment, offset, word);
    }
    offset = static_cast<uint16_t>(offset + 2);
  }
}

void WritePrompt(const ShortString& text) {
  WriteAt(1, kStatusRow, kPromptAttr, text);
}

void SetBrightBackgrounds(uint8_t adapterType) {
  if (adapterType == kCgaAdapter) {
    machine->PortOut(kCgaModePort, 0x09);  // 80 x 25 text, video on, blinking off
  } else if (adapterType == kEgaVgaAdapter) {
    Registers r;
    r.ax = 0x1003;
    r.bx = 0x0000;  // bit 7: background intensity
    machine->VideoBios(r);
  }
}

void SetBlinking(uint8_t adapterType) {
  if (adapterType == kCgaAdapter) {
    machine->PortOut(kCgaModePort, 0x29);  // the same with blinking on
  } else if (adapterType == kEgaVgaAdapter) {
    Registers r;
    r.ax = 0x1003;
    r.bx = 0x0001;  // bit 7: blinking
    machine->VideoBios(r);
  }
}

void SetCursorShape(uint8_t startLine, uint8_t endLine) {
  Registers r;
  r.ax = 0x0100;
  r.cx = static_cast<uint16_t>((startLine << 8) | endLine);
  machine->VideoBios(r);
}

void ShowCursor() {
  SetCursorShape(showStartLine, videoSegment == kMonoSegment ? 13 : 7);
}

void HideCursor() {
  SetCursorShape(14, 0);
}

ShortString Replicate(uint8_t ch, uint8_t n) {
  ShortString s;
  s.length = n;
  for (int i = 0; i < n; ++i) s.bytes[i] = ch;
  return s;
}
