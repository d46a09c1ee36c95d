// The viewer's key loop: the indicator, one key, its action, until Esc
// ends the viewer.
#pragma once

[[noreturn]] void KeyLoop();
// The end on Esc: blinking back on, the screen blanked in the attribute the
// program found, the cursor shown at the top left, exit code 0.
[[noreturn]] void ExitViewer();
