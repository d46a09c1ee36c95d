#include "console/keyboard.h"

#include "console/console.h"
#include "machine/machine.h"

bool extendedKey = false;
bool mousePresent = false;

uint8_t ReadKeyCode() {
  uint8_t c = ReadRawKey();
  if (c != 0) {
    extendedKey = false;
    return c;
  }
  c = ReadRawKey();
  extendedKey = true;
  return c;
}

void ResetMouse() {
  // The offset half of interrupt vector 33h; 0 means no driver is installed.
  if (machine->ReadMemoryWord(0x0000, 0x00CC) == 0) {
    mousePresent = false;
    return;
  }
  Registers r;
  r.ax = 0x0000;  // reset driver and read status
  machine->MouseDriver(r);
  mousePresent = r.ax != 0;
}
