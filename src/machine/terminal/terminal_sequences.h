// The control sequences the terminal PC sends (ECMA-48, DEC private modes
// and xterm's additions), in one place. Sequences that carry numbers are
// built from kCsi (see terminal_renderer.cpp and terminal_colours.cpp).
#pragma once

namespace seq {

constexpr char kCsi[] = "\x1b[";            // Control Sequence Introducer
constexpr char kResetLook[] = "\x1b[0m";    // SGR 0: default colours, no attributes
constexpr char kHome[] = "\x1b[H";          // CUP: the top left corner
constexpr char kEraseScreen[] = "\x1b[2J";  // ED 2: every cell blank (the cursor stays)
constexpr char kEraseToEnd[] = "\x1b[K";    // EL 0: the row blank from the cursor on
constexpr char kWholeRegion[] = "\x1b[r";   // DECSTBM: the scroll region is the screen
constexpr char kReverseIndex[] = "\x1bM";   // RI: up a row; on the top margin, scroll down
constexpr char kLineFeed[] = "\n";          // down a row; on the bottom margin, scroll up
constexpr char kSaveCursor[] =
    "\x1b"
    "7";  // DECSC: the cursor and look, kept
constexpr char kRestoreCursor[] =
    "\x1b"
    "8";                                     // DECRC: back to them
constexpr char kShowCursor[] = "\x1b[?25h";  // DECTCEM
constexpr char kHideCursor[] = "\x1b[?25l";
constexpr char kSyncBegin[] = "\x1b[?2026h";    // synchronized output: hold the frame...
constexpr char kSyncEnd[] = "\x1b[?2026l";      // ...and show it whole
constexpr char kAltScreenOn[] = "\x1b[?1049h";  // the alternate screen, the shell's kept
constexpr char kAltScreenOff[] = "\x1b[?1049l";
constexpr char kAutoWrapOff[] = "\x1b[?7l";  // DECAWM: writing the last cell does not scroll
constexpr char kAutoWrapOn[] = "\x1b[?7h";
// Alternate scroll: in the alternate screen the wheel sends Up and Down,
// and the mouse is not captured (selecting text keeps working).
constexpr char kWheelAsArrowsOn[] = "\x1b[?1007h";
constexpr char kWheelAsArrowsOff[] = "\x1b[?1007l";
constexpr char kPushTitle[] = "\x1b[22;0t";  // xterm: save the window title on a stack
constexpr char kPopTitle[] = "\x1b[23;0t";   // xterm: and take it back
constexpr char kTitleBegin[] = "\x1b]2;";    // OSC 2: the window title is...
constexpr char kTitleEnd[] = "\x1b\\";       // ...up to this String Terminator

}  // namespace seq
