#include "console/line_editor.h"

bool insertMode = true;

ShortString EditField(uint8_t, uint8_t, const ShortString& initialText, uint8_t,
                      int16_t& accepted) {
  accepted = 0;
  return initialText;
}
