#include "console/keyboard.h"

#include "console/console.h"
#include "machine/machine.h"

bool extendedKey = false;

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
  // The reset hides the driver's pointer; the viewer takes no mouse input,
  // so the status it answers is not kept.
  if (machine->ReadMemoryWord(0x0000, 0x00CC) == 0) return;
  Registers r;
  r.ax = 0x0000;  // reset driver and read status
  machine->MouseDriver(r);
}
