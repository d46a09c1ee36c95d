#include "machine/terminal/raw_terminal.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "machine/terminal/terminal_sequences.h"
#include "machine/write_all.h"

namespace {

// Read by RestoreTerminal, which a fault's handler runs too.
int terminalIn = -1;
int terminalOut = -1;
termios savedSettings;
volatile sig_atomic_t rawMode = 0;
volatile sig_atomic_t screenEntered = 0;

volatile sig_atomic_t resizePending = 0;
volatile sig_atomic_t stopPending = 0;
volatile sig_atomic_t continued = 0;
volatile sig_atomic_t endSignal = 0;
int wakePipe[2] = {-1, -1};

// Signals that end the program when nothing catches them: each sets the end
// flag, and the program ends at its next look at the flags, through the exit
// that restores the terminal, with 128 + the signal's number.
constexpr int kEndSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGUSR1,
                               SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU};
// Faults, and signals that stand for them: the program cannot go on, so the
// handler restores the terminal itself and hands the signal on to whoever
// had it before (a sanitizer's report, the default core dump).
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
struct sigaction previousFault[std::size(kFaultSignals)];
bool faultHandlersSet = false;

// What leaving the screen sends, in reverse of the start: a frame cut short
// ends, then the attributes, the scroll region, the wheel, auto-wrap and the
// cursor as a shell expects them, the normal screen as the shell left it,
// and its window title. The look and the cursor once more on the normal
// screen: a terminal that keeps one cursor save for both screens brings
// back, on leaving the alternate one, the look and the hidden cursor of the
// renderer's last save. It goes out in one write, as the start does, and a
// failure is ignored: at the end there is nobody left to tell, and a
// terminal that went away (or takes nothing now) is not waited for.
constexpr const char* kRestoreParts[] = {
    seq::kSyncEnd,    seq::kResetLook,  seq::kWholeRegion,  seq::kWheelAsArrowsOff,
    seq::kAutoWrapOn, seq::kShowCursor, seq::kAltScreenOff, seq::kResetLook,
    seq::kShowCursor, seq::kPopTitle};

constexpr size_t RestoreLength() {
  size_t n = 0;
  for (const char* part : kRestoreParts) n += std::char_traits<char>::length(part);
  return n;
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

void OnFault(int sig, siginfo_t* info, void* context) {
  (void)context;
  RestoreTerminal();
  for (size_t i = 0; i < std::size(kFaultSignals); ++i) {
    if (kFaultSignals[i] == sig) sigaction(sig, &previousFault[i], nullptr);
  }
  // A fault of the processor comes again when its instruction runs again on
  // return, now to the previous handler and with its own address; one that
  // was sent (kill, abort) or that does not repeat (a breakpoint, a refused
  // system call) is raised anew, to be taken when this handler returns.
  const bool repeats = info != nullptr && info->si_code > 0 &&
                       (sig == SIGSEGV || sig == SIGBUS || sig == SIGFPE || sig == SIGILL);
  if (!repeats) raise(sig);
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
  rawMode = 1;
  static bool restoreAtExit = false;
  if (!restoreAtExit) {
    restoreAtExit = true;
    std::atexit(RestoreTerminal);
  }
  return true;
}

std::string_view EnterScreen() {
  if (!rawMode || screenEntered) return {};
  screenEntered = 1;
  // The window title is saved before the renderer sets its own, the
  // cursor hidden until the program shows it.
  static const std::string entry = std::string(seq::kPushTitle) + seq::kAltScreenOn +
                                   seq::kAutoWrapOff + seq::kWheelAsArrowsOn + seq::kHideCursor;
  return entry;
}

void RestoreTerminal() {
  // Only memcpy, write(2) and tcsetattr(3): a fault's handler runs this too.
  if (screenEntered) {
    screenEntered = 0;
    char out[RestoreLength()];
    size_t length = 0;
    for (const char* part : kRestoreParts) {
      const size_t n = std::strlen(part);
      std::memcpy(out + length, part, n);
      length += n;
    }
    WriteAll(terminalOut, out, length);
  }
  if (rawMode) {
    rawMode = 0;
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
  for (int sig : {SIGWINCH, SIGTSTP, SIGCONT}) sigaction(sig, &action, nullptr);
  for (int sig : kEndSignals) sigaction(sig, &action, nullptr);
  // Once: a second call would take its own handler for the previous one.
  if (!faultHandlersSet) {
    faultHandlersSet = true;
    struct sigaction fault;
    std::memset(&fault, 0, sizeof fault);
    fault.sa_sigaction = OnFault;
    sigemptyset(&fault.sa_mask);
    fault.sa_flags = SA_SIGINFO;
    for (size_t i = 0; i < std::size(kFaultSignals); ++i) {
      sigaction(kFaultSignals[i], &fault, &previousFault[i]);
    }
  }
  // A printer or terminal that went away gives a write error instead; so
  // does a file-size limit, which a save then reports as a full disk.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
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
