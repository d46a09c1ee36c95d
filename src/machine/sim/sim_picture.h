// The simulated PC's screen as a PNG file, as its adapter would show it.
#pragma once

#include <string>

#include "machine/sim/sim_machine.h"
#include "pictures/screen_picture.h"

// Renders the screen and writes it to `path` whole or not at all. False with
// a message naming the path and the reason, also when this build has no
// glyphs.
bool WriteSimScreenPng(const SimMachine& sim, const std::string& path, std::string& error);
