// One key with extended keys told apart, and the mouse reset at start-up.
#pragma once

#include <cstdint>

// Set by every ReadKeyCode: the key just read was an extended key, and its
// code is the scan code.
extern bool extendedKey;

uint8_t ReadKeyCode();
void ResetMouse();
