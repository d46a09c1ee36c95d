#include "machine/terminal/raw_terminal.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "machine/terminal/terminal_sequences.h"
#include "machine/write_all.h"

namespace {

int terminalIn = -1;
int terminalOut = -1;
termios savedSettings;
bool rawMode = false;
bool screenEntered = false;

volatile sig_atomic_t resizePending = 0;
volatile sig_atomic_t stopPending = 0;
volatile sig_atomic_t continued = 0;
volatile sig_atomic_t endSignal = 0;
int wakePipe[2] = {-1, -1};

// Writes all of `text`, ignoring failures: at the end there is nobody left to
// tell, and a terminal that went away (or takes nothing now) is not waited
// for. Never called from the signal handler, which only sets flags.
void WriteQuietly(const char* text) {
  WriteAll(terminalOut, text, std::strlen(text));
}

void OnSignal(int sig) {
  int savedErrno = errno;
  if (sig == SIGWINCH) {
    resizePending = 1;
  } else if (sig == SIGTSTP) {
    stopPending = 1;
  } else if (sig == SIGCONT) {
    continued = 1;
  } else if (endSignal == 0) {
    endSignal = sig;
  }
  if (wakePipe[1] >= 0) {
    char b = 0;
    ssize_t ignored = write(wakePipe[1], &b, 1);
    (void)ignored;
  }
  errno = savedErrno;
}

}  // namespace

bool EnterRawMode(int inFd, int outFd, std::string& error) {
  if (rawMode) return true;
  termios settings;
  if (tcgetattr(inFd, &settings) != 0) {
    error = std::string("cannot read the terminal settings: ") + std::strerror(errno);
    return false;
  }
  terminalIn = inFd;
  terminalOut = outFd;
  savedSettings = settings;
  // What cfmakeraw does: bytes arrive as typed (Ctrl-C, Ctrl-S and Ctrl-Z
  // too, Enter as CR), nothing is echoed, output is not translated.
  settings.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  settings.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  settings.c_cflag |= CS8;
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  if (tcsetattr(inFd, TCSANOW, &settings) != 0) {
    error = std::string("cannot switch the terminal to raw mode: ") + std::strerror(errno);
    return false;
  }
  rawMode = true;
  static bool restoreAtExit = false;
  if (!restoreAtExit) {
    restoreAtExit = true;
    std::atexit(RestoreTerminal);
  }
  return true;
}

void EnterScreen() {
  if (!rawMode || screenEntered) return;
  screenEntered = true;
  // The window title is saved before the renderer sets its own, the
  // cursor hidden until the program shows it.
  for (const char* part : {seq::kPushTitle, seq::kAltScreenOn, seq::kAutoWrapOff,
                           seq::kWheelAsArrowsOn, seq::kHideCursor}) {
    WriteQuietly(part);
  }
}

void RestoreTerminal() {
  if (screenEntered) {
    screenEntered = false;
    // In reverse: a frame cut short ends, then the attributes, the scroll
    // region, the wheel, auto-wrap and the cursor as a shell expects them,
    // the normal screen as the shell left it, and its window title.
    for (const char* part :
         {seq::kSyncEnd, seq::kResetLook, seq::kWholeRegion, seq::kWheelAsArrowsOff,
          seq::kAutoWrapOn, seq::kShowCursor, seq::kAltScreenOff, seq::kPopTitle}) {
      WriteQuietly(part);
    }
  }
  if (rawMode) {
    rawMode = false;
    // TCSADRAIN: what was sent is shown first; keys typed ahead stay for the
    // shell.
    tcsetattr(terminalIn, TCSADRAIN, &savedSettings);
  }
}

void InstallSignalHandlers() {
  // A process forked from one that had made the pipe, and that closed the
  // descriptors it inherited, makes its own: a closed descriptor would make
  // every wait return at once.
  if (wakePipe[0] >= 0 && (fcntl(wakePipe[0], F_GETFD) < 0 || fcntl(wakePipe[1], F_GETFD) < 0)) {
    wakePipe[0] = wakePipe[1] = -1;
  }
  if (wakePipe[0] < 0 && pipe(wakePipe) == 0) {
    for (int fd : wakePipe) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a wait is cut short and looks at the flags
  for (int sig : {SIGWINCH, SIGTERM, SIGHUP, SIGINT, SIGTSTP, SIGCONT}) {
    sigaction(sig, &action, nullptr);
  }
  std::signal(SIGPIPE, SIG_IGN);
}

int SignalWakeFd() {
  return wakePipe[0];
}

void DrainSignalWake() {
  char buffer[64];
  while (wakePipe[0] >= 0 && read(wakePipe[0], buffer, sizeof buffer) > 0) {
  }
}

bool TakeResize() {
  if (!resizePending) return false;
  resizePending = 0;
  return true;
}

int EndSignal() {
  return endSignal;
}

bool TakeStop() {
  if (!stopPending) return false;
  stopPending = 0;
  return true;
}

bool TakeContinue() {
  if (!continued) return false;
  continued = 0;
  return true;
}

void StopProcess() {
  // SIGSTOP cannot be caught: the process stops here until a SIGCONT, whose
  // flag the caller then takes.
  raise(SIGSTOP);
}
