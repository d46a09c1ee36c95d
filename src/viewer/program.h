// The program's start: the document check, then the console, the video
// adapter, the mouse and the cursor, then the viewer. Never returns: the
// program ends through Halt.
#pragma once

[[noreturn]] void RunProgram();
