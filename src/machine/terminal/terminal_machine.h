// The terminal PC: a VGA in 80 x 25 colour text whose cell memory is
// mirrored onto the Linux terminal the program runs in (in colour, or
// without: the renderer's choice), a keyboard fed by the terminal's key
// sequences, real time, LPT1 as a device or file, and disk files. The
// terminal is borrowed in raw mode on the alternate screen and given back
// on every way out. Ctrl-L is the terminal's own key: it repaints the
// screen and never reaches the program.
#pragma once

#include <poll.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "machine/pc.h"
#include "machine/terminal/key_decoder.h"
#include "machine/terminal/terminal_renderer.h"

// The terminal PC's time and its waits: the machine reads the time and
// waits for its descriptors only through this, so that a test can give it a
// clock of its own, whose time passes when the test says.
class TerminalClock {
 public:
  virtual ~TerminalClock() = default;
  // Microseconds on a clock that never goes back.
  virtual int64_t NowUs() = 0;
  // As poll(2): until one of the descriptors is ready, a signal comes, or
  // timeoutMs have passed (-1: no limit, 0: only a look).
  virtual int Wait(pollfd* fds, nfds_t count, int timeoutMs) = 0;
};

// The monotonic clock and poll(2).
TerminalClock& RealClock();

struct TerminalOptions {
  std::string commandTail;  // the program's arguments joined by single spaces
  ColourDepth depth = ColourDepth::Ansi16;
  bool backColourErase = false;  // terminfo's bce for TERM
  std::string printerPath;
  int printerTimeoutMs = 3000;  // the longest one printer write may wait
  int inFd = 0;
  int outFd = 1;
  TerminalClock* clock = &RealClock();  // never null; lives as long as the machine
};

// Options from the command line and the environment: COLORTERM, TERM and
// its terminfo description, NO_COLOR (colour depth, back-colour-erase),
// ZINE80_PRINTER (the printer's path) and ZINE80_PRINTER_TIMEOUT_MS.
TerminalOptions OptionsFromEnvironment(int argc, char** argv);

class TerminalMachine : public Pc {
 public:
  explicit TerminalMachine(TerminalOptions options);
  ~TerminalMachine() override;

  void VideoBios(Registers& r) override;
  bool KeyWaiting() override;
  uint16_t ReadKey() override;
  void Bell() override;
  void Sleep(uint16_t ms) override;
  uint8_t PrinterStatus(uint8_t printer) override;
  const char* CommandTail() override { return options_.commandTail.c_str(); }
  void ConsoleEcho(uint8_t byte) override;
  [[noreturn]] void Exit(int code) override;
  [[noreturn]] void Refuse(const char* message) override;
  void SetScreenLayout(const ScreenLayout& layout) override {
    Pc::SetScreenLayout(layout);
    renderer_.SetLayout(layout);
  }

 protected:
  void ScreenChanged() override { renderer_.MarkChanged(); }
  void RowsScrolled(const ScrollArea& area, bool up) override;
  int OpenPrinter(bool forWriting, int& fd) override;
  int WritePrinter(int fd, const uint8_t* bytes, uint16_t count) override;
  int ClosePrinter(int fd) override;

 private:
  // Borrows the terminal on first use (raw mode, signals, size).
  void Start();
  // Sends what changed to the terminal.
  void Present();
  void SendFrame(const char* bytes, size_t count);
  void ReadTerminalSize();
  // Acts on the flags that signals and a lost terminal left: a resize
  // repaints, an end request ends the program.
  void HandleEvents();
  // Waits until input, a signal or `timeoutMs` (-1: no limit; the Esc
  // timeout shortens it while a sequence is held), then reads what the
  // terminal sent into the key queue. With extraFd >= 0 also wakes when that
  // descriptor takes output.
  void WaitForInput(int timeoutMs, int extraFd = -1);
  void ReadInput();
  void QueueKeys();
  [[noreturn]] void End(int code);

  int64_t NowMs() { return options_.clock->NowUs() / 1000; }

  TerminalOptions options_;
  TerminalRenderer renderer_;
  bool started_ = false;
  bool screenShown_ = false;
  std::string_view entry_;  // the screen taken, still to go out with the next frame
  bool terminalLost_ = false;

  KeyDecoder decoder_;
  std::vector<uint16_t> decoded_;
  int64_t lastInputMs_ = 0;

  std::string echo_;  // console text since the last key read or mode set
};
