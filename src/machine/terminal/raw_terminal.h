// The terminal as the terminal PC borrows it: raw mode, the alternate screen
// without auto-wrap, and their undoing, reached from every way out; and the
// signals that arrive meanwhile, which set flags (or, for a fault, restore
// the terminal before the process ends).
#pragma once

#include <string>
#include <string_view>

// Saves the terminal settings of inFd and switches it to raw mode; output
// goes to outFd. False with `error` set when inFd is no terminal.
bool EnterRawMode(int inFd, int outFd, std::string& error);
// The window title saved, the alternate screen, auto-wrap off, the wheel
// as Up and Down, the cursor hidden: marks the screen as taken, so that
// every way out from here on gives it back, and returns these sequences for
// the caller to send ahead of its first frame, in the same write (empty
// when there is nothing to take). After EnterRawMode; done at the first
// frame, so that a program that ends before it shows anything leaves the
// terminal's screen alone.
std::string_view EnterScreen();
// Undoes what the two above did, in reverse: attributes and scroll region
// reset, the wheel, auto-wrap and the cursor back as they were, the normal
// screen (the look and the cursor reset once more there), the saved title
// and settings. Idempotent, and safe from an exit handler and from a signal
// handler (only write and tcsetattr).
void RestoreTerminal();

// SIGWINCH, SIGTSTP, SIGCONT and the signals that ask the program to end
// (SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
// SIGPROF, SIGXCPU) set flags and wake the wait loops through a pipe. The
// faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS) restore
// the terminal, put the handler they had before back and come again to it.
// SIGPIPE and SIGXFSZ are ignored, so that a printer or terminal that went
// away, or a file-size limit, gives a write error instead.
void InstallSignalHandlers();
// The read end of the pipe that a signal makes readable.
int SignalWakeFd();
// Empties that pipe.
void DrainSignalWake();
// True once after each terminal resize.
bool TakeResize();
// The number of the signal that asks the program to end, or 0.
int EndSignal();
// True once after each SIGTSTP (a stop asked for by job control), and once
// after each SIGCONT (the program runs again after any stop).
bool TakeStop();
bool TakeContinue();
// Stops the process as SIGTSTP would have; returns when it is continued.
void StopProcess();
