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
#include "machine/posix_files.h"
#include "machine/terminal/printer_port.h"
#include "machine/terminal/raw_terminal.h"
#include "machine/video_bios.h"

namespace {

constexpr size_t kKeyQueueLimit = 256;
constexpr size_t kEchoLimit = 4096;
constexpr uint16_t kBlankCell = 0x0720;

int64_t NowUs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

int64_t NowMs() {
  return NowUs() / 1000;
}

int TimeoutFromEnvironment(const char* text, int fallback) {
  if (text == nullptr || text[0] == '\0') return fallback;
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (*end != '\0' || value < 0 || value > 600000) return fallback;
  return static_cast<int>(value);
}

}  // namespace

TerminalOptions OptionsFromEnvironment(int argc, char** argv) {
  TerminalOptions options;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) options.commandTail += ' ';
    options.commandTail += argv[i];
  }
  options.depth =
      ChooseColourDepth(std::getenv("COLORTERM"), std::getenv("TERM"), std::getenv("NO_COLOR"));
  options.printerPath = PrinterPath(std::getenv("ZINE80_PRINTER"));
  options.printerTimeoutMs =
      TimeoutFromEnvironment(std::getenv("ZINE80_PRINTER_TIMEOUT_MS"), options.printerTimeoutMs);
  return options;
}

TerminalMachine::TerminalMachine(TerminalOptions options)
    : options_(std::move(options)),
      renderer_(options_.depth,
                [this](const char* bytes, size_t count) { SendFrame(bytes, count); }) {
  // A monochrome adapter has mode 7 only, and its own cursor lines.
  mode_ = Mono() ? 7 : 3;
  cursorStart_ = Mono() ? 11 : 6;
  cursorEnd_ = Mono() ? 12 : 7;
  for (int i = 0; i < kScreenBytes; i += 2) {
    memory_[i] = ' ';
    memory_[i + 1] = 0x07;
  }
}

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
  while (count > 0 && !terminalLost_) {
    ssize_t n = write(options_.outFd, bytes, count);
    if (n > 0) {
      bytes += n;
      count -= static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p = {options_.outFd, POLLOUT, 0};
      poll(&p, 1, 100);
    } else {
      // The terminal went away; the next wait ends the program.
      terminalLost_ = true;
    }
  }
}

void TerminalMachine::Present() {
  Start();
  if (!screenShown_) {
    screenShown_ = true;
    EnterScreen();
  }
  ScreenImage image;
  image.cells = memory_;
  image.cursorCol = cursorCol_;
  image.cursorRow = cursorRow_;
  image.cursorVisible = !(cursorStart_ & 0x20) && cursorStart_ <= cursorEnd_;
  image.blinkEnabled = blinkEnabled_;
  renderer_.Present(image);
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
  RestoreTerminal();
  std::exit(code);
}

// --- Keyboard --------------------------------------------------------------

void TerminalMachine::QueueKeys() {
  for (uint16_t word : decoded_) {
    if (word == kBreakWord) {
      // Ctrl-Break empties the keyboard buffer and leaves 0000h in it.
      keys_.clear();
      keys_.push_back(kBreakWord);
      breakPending_ = true;
    } else if (keys_.size() < kKeyQueueLimit) {
      keys_.push_back(word);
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
      if (poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) break;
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
  int ready = poll(fds, count, timeoutMs);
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
  return !keys_.empty();
}

uint16_t TerminalMachine::ReadKey() {
  for (;;) {
    HandleEvents();
    Present();
    if (!keys_.empty()) {
      uint16_t word = keys_.front();
      keys_.pop_front();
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
  int64_t until = NowUs() + static_cast<int64_t>(ms) * 1000;
  for (;;) {
    HandleEvents();
    Present();
    int64_t left = until - NowUs();
    if (left <= 0) return;
    WaitForInput(static_cast<int>((left + 999) / 1000));
  }
}

// --- Video -----------------------------------------------------------------

void TerminalMachine::ScrollWindow(const Registers& r, bool up) {
  ScrollArea area;
  if (!ScrollCells(memory_, r, up, area)) return;
  // A one-line scroll of whole rows is what the terminal can do itself.
  if (area.lines == 1 && area.left == 0 && area.right == 79) {
    renderer_.ScrollRows(area.top, area.bottom, up);
  }
  renderer_.MarkChanged();
}

void TerminalMachine::VideoBios(Registers& r) {
  Start();
  switch (r.Ah()) {
    case 0x00:  // set mode: the screen is cleared, bit 7 blinks again
      mode_ = Mono() ? 7 : 3;
      for (int i = 0; i < kScreenBytes; i += 2) {
        memory_[i] = static_cast<uint8_t>(kBlankCell & 0xFF);
        memory_[i + 1] = static_cast<uint8_t>(kBlankCell >> 8);
      }
      cursorCol_ = cursorRow_ = 0;
      cursorStart_ = Mono() ? 11 : 6;
      cursorEnd_ = Mono() ? 12 : 7;
      blinkEnabled_ = true;
      echo_.clear();
      renderer_.MarkChanged();
      break;
    case 0x01:  // cursor shape
      cursorStart_ = r.Ch();
      cursorEnd_ = r.Cl();
      renderer_.MarkChanged();
      break;
    case 0x02:  // cursor position
      if (r.Dh() < 25 && r.Dl() < 80) {
        cursorRow_ = r.Dh();
        cursorCol_ = r.Dl();
        renderer_.MarkChanged();
      }
      break;
    case 0x03:  // read cursor position and shape
      r.dx = static_cast<uint16_t>((cursorRow_ << 8) | cursorCol_);
      r.cx = static_cast<uint16_t>((cursorStart_ << 8) | cursorEnd_);
      break;
    case 0x06:
    case 0x07:
      ScrollWindow(r, r.Ah() == 0x06);
      break;
    case 0x08:
      // A terminal cannot be read back: the BIOS answer of a fresh screen.
      r.ax = kBlankCell;
      break;
    case 0x0F:
      r.ax = static_cast<uint16_t>((80 << 8) | mode_);
      r.bx = r.bx & 0x00FF;  // page 0
      break;
    case 0x10:
      if (!Mono() && r.Al() == 0x03) {
        blinkEnabled_ = r.Bl() != 0;
        renderer_.MarkChanged();
      }
      break;
    case 0x12:
      // A VGA answers the EGA/VGA functions; a monochrome adapter does not.
      if (Mono()) break;
      if (r.Bl() == 0x32) r.SetAl(0x12);
      if (r.Bl() == 0x10) {
        r.bx = 0x0003;  // colour monitor, 256 KB
        r.cx = 0x0009;
      }
      break;
    case 0x1C:
      if (!Mono()) r.SetAl(0x1C);
      break;
    default:
      break;
  }
}

void TerminalMachine::StoreVideoWord(uint16_t segment, uint16_t offset, uint16_t word) {
  if (segment != Segment() || offset >= kScreenBytes - 1) return;
  uint8_t ch = static_cast<uint8_t>(word & 0xFF), attr = static_cast<uint8_t>(word >> 8);
  if (memory_[offset] == ch && memory_[offset + 1] == attr) return;
  memory_[offset] = ch;
  memory_[offset + 1] = attr;
  renderer_.MarkChanged();
}

uint16_t TerminalMachine::LoadVideoWord(uint16_t segment, uint16_t offset) {
  if (segment != Segment() || offset >= kScreenBytes - 1) return 0xFFFF;
  return static_cast<uint16_t>(memory_[offset] | (memory_[offset + 1] << 8));
}

uint8_t TerminalMachine::PortIn(uint16_t port) {
  // The CGA status port as a VGA answers it: display enable and vertical
  // retrace, so that nothing ever waits.
  if (port == 0x3DA) return 0x09;
  return 0xFF;
}

void TerminalMachine::PortOut(uint16_t, uint8_t) {}

uint16_t TerminalMachine::ReadMemoryWord(uint16_t, uint16_t) {
  // No mouse driver: interrupt vector 33h is empty.
  return 0;
}

void TerminalMachine::MouseDriver(Registers&) {}

// --- Printer and files -----------------------------------------------------

uint8_t TerminalMachine::PrinterStatus(uint8_t printer) {
  if (printer != 0) return kPrinterError;
  return PrinterStatusAt(options_.printerPath);
}

int TerminalMachine::FileOpen(const char* name, bool forWriting, int& handle, bool& isDevice) {
  OpenFile file;
  if (IsPrinterName(name)) {
    isDevice = true;
    file.printer = true;
    if (forWriting) {
      file.fd = OpenPrinter(options_.printerPath);
      if (file.fd < 0) return kIoDeviceNotReady;
    }
  } else {
    isDevice = false;
    int code = OpenDiskFile(name, forWriting, file.fd);
    if (code != 0) return code;
  }
  file.open = true;
  handle = static_cast<int>(files_.size());
  files_.push_back(file);
  return 0;
}

int TerminalMachine::PrinterWrite(int fd, const uint8_t* bytes, uint16_t count) {
  // Like the BIOS printer timeout: a printer that takes nothing for this long
  // is off line, and the bytes not sent are lost.
  int64_t until = NowMs() + options_.printerTimeoutMs;
  size_t done = 0;
  while (done < count) {
    ssize_t n = write(fd, bytes + done, count - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      int64_t left = until - NowMs();
      if (left <= 0) return kIoDeviceWriteFault;
      // Keys typed meanwhile are queued, so that Esc cancels at the next
      // keyboard test.
      HandleEvents();
      WaitForInput(static_cast<int>(left), fd);
      continue;
    }
    return kIoDeviceWriteFault;
  }
  return 0;
}

int TerminalMachine::FileWrite(int handle, const uint8_t* bytes, uint16_t count) {
  if (handle < 0 || static_cast<size_t>(handle) >= files_.size() || !files_[handle].open ||
      files_[handle].fd < 0) {
    return kIoAccessDenied;
  }
  const OpenFile& file = files_[handle];
  if (file.printer) return PrinterWrite(file.fd, bytes, count);
  return WriteDiskFile(file.fd, bytes, count);
}

int TerminalMachine::FileClose(int handle) {
  if (handle < 0 || static_cast<size_t>(handle) >= files_.size() || !files_[handle].open) {
    return kIoAccessDenied;
  }
  OpenFile& file = files_[handle];
  file.open = false;
  if (file.fd < 0) return 0;
  int fd = file.fd;
  file.fd = -1;
  if (file.printer) return close(fd) == 0 ? 0 : kIoDeviceWriteFault;
  return CloseDiskFile(fd);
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
    int fd = started_ ? options_.outFd : STDOUT_FILENO;
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
      ssize_t n = write(fd, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      p += n;
      left -= static_cast<size_t>(n);
    }
  }
  std::exit(code);
}

void TerminalMachine::Refuse(const char* message) {
  RestoreTerminal();
  std::fprintf(stderr, "zine80: %s\n", message);
  std::exit(1);
}
