#include "machine/terminal/terminal_machine.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "machine/cp437.h"
#include "machine/terminal/printer_port.h"
#include "machine/terminal/raw_terminal.h"
#include "machine/terminal/terminfo.h"
#include "machine/write_all.h"

namespace {

constexpr size_t kEchoLimit = 4096;

class MonotonicClock : public TerminalClock {
 public:
  int64_t NowUs() override {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
  }
  int Wait(pollfd* fds, nfds_t count, int timeoutMs) override {
    return poll(fds, count, timeoutMs);
  }
};

int TimeoutFromEnvironment(const char* text, int fallback) {
  if (text == nullptr || text[0] == '\0') return fallback;
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (*end != '\0' || value < 0 || value > 600000) return fallback;
  return static_cast<int>(value);
}

}  // namespace

TerminalClock& RealClock() {
  static MonotonicClock clock;
  return clock;
}

TerminalOptions OptionsFromEnvironment(int argc, char** argv) {
  TerminalOptions options;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) options.commandTail += ' ';
    options.commandTail += argv[i];
  }
  const char* term = std::getenv("TERM");
  TerminalFacts facts = LookUpTerminfo(term, std::getenv("TERMINFO"), std::getenv("HOME"),
                                       std::getenv("TERMINFO_DIRS"));
  options.depth = ChooseColourDepth(std::getenv("COLORTERM"), term, std::getenv("NO_COLOR"),
                                    facts.known, facts.colours);
  options.backColourErase = facts.backColourErase;
  options.printerPath = PrinterPath(std::getenv("ZINE80_PRINTER"));
  options.printerTimeoutMs =
      TimeoutFromEnvironment(std::getenv("ZINE80_PRINTER_TIMEOUT_MS"), options.printerTimeoutMs);
  return options;
}

// Whatever the terminal can show, the PC is a VGA in colour text (the
// default configuration); only the renderer's looks change without colours.
TerminalMachine::TerminalMachine(TerminalOptions options)
    : Pc(PcConfig{}),
      options_(std::move(options)),
      renderer_(options_.depth, options_.backColourErase,
                [this](const char* bytes, size_t count) { SendFrame(bytes, count); }) {}

TerminalMachine::~TerminalMachine() {
  RestoreTerminal();
}

// --- The terminal ----------------------------------------------------------

void TerminalMachine::Start() {
  if (started_) return;
  started_ = true;
  if (!isatty(options_.inFd) || !isatty(options_.outFd)) {
    Refuse(
        "standard input and output must be a terminal; run zine80 in a terminal window, "
        "without redirecting it");
  }
  InstallSignalHandlers();
  std::string error;
  if (!EnterRawMode(options_.inFd, options_.outFd, error)) Refuse(error.c_str());
  ReadTerminalSize();
}

void TerminalMachine::ReadTerminalSize() {
  winsize size;
  std::memset(&size, 0, sizeof size);
  // A failing query, or 0 x 0, means the size is unknown: draw as 80 x 25.
  if (ioctl(options_.outFd, TIOCGWINSZ, &size) != 0) size.ws_col = size.ws_row = 0;
  renderer_.Resize(size.ws_col, size.ws_row);
}

void TerminalMachine::SendFrame(const char* bytes, size_t count) {
  if (terminalLost_) return;
  std::string withEntry;
  if (!entry_.empty()) {
    // The screen is taken in the same write as the first frame: one system
    // call at the start, and the terminal reads both at once.
    withEntry.reserve(entry_.size() + count);
    withEntry.append(entry_).append(bytes, count);
    entry_ = {};
    bytes = withEntry.data();
    count = withEntry.size();
  }
  auto waitForRoom = [](void* context) {
    const TerminalOptions& options = *static_cast<const TerminalOptions*>(context);
    pollfd p = {options.outFd, POLLOUT, 0};
    options.clock->Wait(&p, 1, 100);
    return true;
  };
  // A terminal that fails a write went away; the next wait ends the program.
  if (WriteAll(options_.outFd, bytes, count, nullptr, waitForRoom, &options_) != WriteEnd::Done) {
    terminalLost_ = true;
  }
}

void TerminalMachine::Present() {
  Start();
  if (!screenShown_) {
    screenShown_ = true;
    entry_ = EnterScreen();
  }
  renderer_.Present(Screen());
  // Nothing changed on the screen: the screen is taken all the same.
  if (!entry_.empty()) SendFrame("", 0);
}

void TerminalMachine::HandleEvents() {
  if (int sig = EndSignal(); sig != 0) End(128 + sig);
  if (terminalLost_) End(128 + SIGHUP);
  if (TakeStop()) {
    // Job control: the shell gets its terminal back while the program is
    // stopped.
    RestoreTerminal();
    StopProcess();
  }
  if (TakeContinue()) {
    // After any stop the terminal may have been changed under us: borrow it
    // again and draw everything anew.
    std::string error;
    if (!EnterRawMode(options_.inFd, options_.outFd, error)) End(128 + SIGHUP);
    screenShown_ = false;
    renderer_.Invalidate();
    ReadTerminalSize();
  }
  if (TakeResize()) ReadTerminalSize();
}

void TerminalMachine::End(int code) {
  // The exit gives the terminal back (EnterRawMode registered the restore).
  std::exit(code);
}

// --- Keyboard --------------------------------------------------------------

void TerminalMachine::QueueKeys() {
  for (uint16_t word : decoded_) {
    if (word == kRedrawWord) {
      // Another program wrote to the terminal: all of it anew.
      renderer_.Invalidate();
    } else if (renderer_.TooSmall() && word == kEscWord) {
      // Esc leaves from the notice at once, wherever the program stands.
      End(0);
    } else if (renderer_.TooSmall() && word != kBreakWord) {
      // Nobody can see what a key would do.
    } else if (word == kBreakWord) {
      TypeBreak();
    } else {
      TypeKey(word);
    }
  }
  decoded_.clear();
}

void TerminalMachine::ReadInput() {
  uint8_t buffer[256];
  for (;;) {
    ssize_t n = read(options_.inFd, buffer, sizeof buffer);
    if (n > 0) {
      decoder_.Feed(buffer, static_cast<size_t>(n), decoded_);
      lastInputMs_ = NowMs();
      if (static_cast<size_t>(n) < sizeof buffer) break;
      // A full buffer: more may be waiting, but only read it if it is.
      pollfd p = {options_.inFd, POLLIN, 0};
      if (options_.clock->Wait(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) break;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      break;
    } else {
      // End of input or EIO: the terminal has closed.
      terminalLost_ = true;
      break;
    }
  }
  QueueKeys();
}

void TerminalMachine::WaitForInput(int timeoutMs, int extraFd) {
  // A terminal that went away is not waited for: the caller's next look at
  // the events ends the program.
  if (terminalLost_) return;
  if (decoder_.Waiting()) {
    int64_t left = lastInputMs_ + kEscapeTimeoutMs - NowMs();
    if (left < 0) left = 0;
    if (timeoutMs < 0 || left < timeoutMs) timeoutMs = static_cast<int>(left);
  }
  pollfd fds[3];
  nfds_t count = 0;
  fds[count++] = {options_.inFd, POLLIN, 0};
  if (SignalWakeFd() >= 0) fds[count++] = {SignalWakeFd(), POLLIN, 0};
  if (extraFd >= 0) fds[count++] = {extraFd, POLLOUT, 0};
  int ready = options_.clock->Wait(fds, count, timeoutMs);
  if (ready > 0) {
    if (fds[0].revents & POLLIN) {
      ReadInput();
    } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      terminalLost_ = true;
    }
    if (count > 1 && fds[1].fd == SignalWakeFd() && (fds[1].revents & POLLIN)) {
      DrainSignalWake();
    }
  }
  if (decoder_.Waiting() && NowMs() - lastInputMs_ >= kEscapeTimeoutMs) {
    decoder_.TimePassed(decoded_);
    QueueKeys();
  }
}

bool TerminalMachine::KeyWaiting() {
  HandleEvents();
  Present();
  WaitForInput(0);
  return KeysBuffered() > 0;
}

uint16_t TerminalMachine::ReadKey() {
  for (;;) {
    HandleEvents();
    Present();
    if (KeysBuffered() > 0) {
      uint16_t word = TakeKey();
      echo_.clear();
      return word;
    }
    WaitForInput(-1);
  }
}

// --- Sound and time ------------------------------------------------------------

void TerminalMachine::Bell() {
  renderer_.Bell();
}

void TerminalMachine::Sleep(uint16_t ms) {
  // In microseconds, and rounded up: never shorter than asked.
  int64_t until = options_.clock->NowUs() + static_cast<int64_t>(ms) * 1000;
  for (;;) {
    HandleEvents();
    Present();
    int64_t left = until - options_.clock->NowUs();
    if (left <= 0) return;
    WaitForInput(static_cast<int>((left + 999) / 1000));
  }
}

// --- Video -----------------------------------------------------------------

void TerminalMachine::VideoBios(Registers& r) {
  Start();
  // What the console wrote before a mode set is off the screen.
  if (r.Ah() == 0x00) echo_.clear();
  Pc::VideoBios(r);
}

void TerminalMachine::RowsScrolled(const ScrollArea& area, bool up) {
  // A one-line scroll of whole rows is what the terminal can do itself.
  if (area.lines == 1 && area.left == 0 && area.right == kScreenCols - 1) {
    renderer_.ScrollRows(area.top, area.bottom, up);
  }
}

// --- Printer -----------------------------------------------------------------

uint8_t TerminalMachine::PrinterStatus(uint8_t printer) {
  if (printer != 0) return kPrinterError;
  return PrinterStatusAt(options_.printerPath);
}

int TerminalMachine::OpenPrinter(bool forWriting, int& fd) {
  fd = -1;
  if (!forWriting) return 0;
  fd = ::OpenPrinter(options_.printerPath);
  return fd < 0 ? kIoDeviceNotReady : 0;
}

int TerminalMachine::WritePrinter(int fd, const uint8_t* bytes, uint16_t count) {
  // Like the BIOS printer timeout: a printer that takes nothing for this long
  // is off line, and the bytes not sent are lost.
  struct Wait {
    TerminalMachine* pc;
    int fd;
    int64_t until;
  } wait = {this, fd, NowMs() + options_.printerTimeoutMs};
  auto waitForRoom = [](void* context) {
    const Wait& w = *static_cast<const Wait*>(context);
    int64_t left = w.until - w.pc->NowMs();
    // Keys typed meanwhile are queued, for the print run to take; one typed
    // before the time is up is queued before the write gives up, also an
    // Esc that is still being told from the start of a sequence (-1: only
    // for as long as that takes).
    if (left <= 0 && !w.pc->decoder_.Waiting()) return false;
    w.pc->HandleEvents();
    w.pc->Present();
    w.pc->WaitForInput(left > 0 ? static_cast<int>(left) : -1, w.fd);
    return true;
  };
  return WriteAll(fd, bytes, count, nullptr, waitForRoom, &wait) == WriteEnd::Done
             ? 0
             : kIoDeviceWriteFault;
}

int TerminalMachine::ClosePrinter(int fd) {
  if (fd < 0) return 0;
  return close(fd) == 0 ? 0 : kIoDeviceWriteFault;
}

// --- Program ---------------------------------------------------------------

void TerminalMachine::ConsoleEcho(uint8_t byte) {
  if (echo_.size() >= kEchoLimit) echo_.erase(0, echo_.size() - kEchoLimit / 2);
  echo_ += static_cast<char>(byte);
}

void TerminalMachine::Exit(int code) {
  RestoreTerminal();
  // The program's last words (the refused colour number, ^C) stand on the
  // normal screen, where the shell goes on.
  std::string text;
  for (char c : echo_) {
    uint8_t b = static_cast<uint8_t>(c);
    if (b == 13 || b == 10 || b == 8) {
      text += c;
    } else {
      char utf8[4];
      int n = Cp437ToUtf8(b, utf8);
      text.append(utf8, static_cast<size_t>(n));
    }
  }
  echo_.clear();
  if (!text.empty() && !terminalLost_) {
    WriteAll(started_ ? options_.outFd : STDOUT_FILENO, text.data(), text.size());
  }
  std::exit(code);
}

void TerminalMachine::Refuse(const char* message) {
  RestoreTerminal();
  std::fprintf(stderr, "zine80: %s\n", message);
  std::exit(1);
}
