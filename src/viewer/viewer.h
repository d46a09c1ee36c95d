// The viewer's start-up, the line index and the title row.
#pragma once

#include "viewer/viewer_state.h"

// Start-up, then the key loop; ends the program.
[[noreturn]] void ViewDocument();
void BuildLineIndex();
void PaintTitle();
