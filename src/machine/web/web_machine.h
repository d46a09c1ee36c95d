// The web PC: a front end of the PC model. A VGA, a CGA or the monochrome
// adapter (as the page's address names it) in 80 x 25 text drawn on the
// page's canvas, a keyboard fed by the page's key events, the
// browser's clock, LPT1 as the browser's printing, and saved files as
// downloads. Built with emscripten; every wait yields to the browser
// (ASYNCIFY), so the viewer's blocking key loop runs unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/pc.h"

class WebMachine : public Pc {
 public:
  WebMachine();

  bool KeyWaiting() override;
  uint16_t ReadKey() override;
  void Bell() override;
  void Sleep(uint16_t ms) override;
  uint8_t PrinterStatus(uint8_t printer) override;
  // Files other than LPT1 are downloads, kept here until they are closed;
  // LPT1 is the PC's device.
  int FileOpen(const char* name, bool forWriting, int& handle, bool& isDevice) override;
  int FileWrite(int handle, const uint8_t* bytes, uint16_t count) override;
  int FileClose(int handle) override;
  const char* CommandTail() override { return commandTail_.c_str(); }
  void ConsoleEcho(uint8_t) override {}
  [[noreturn]] void Exit(int code) override;
  [[noreturn]] void Refuse(const char* message) override;
  // What the viewer tells: the page hears of a new place at once (its
  // address and history), of new link cells and status row with the screen.
  void LinkCellsShown(const uint16_t* cells, int count) override;
  void PlaceShown(uint16_t topLine) override;
  void LinkFollowed(uint16_t topLine) override;
  void StatusRowShows(StatusRowUse use, uint8_t columns) override;

  // --- What the page calls -------------------------------------------------
  // Types a key word into the keyboard buffer (a full buffer loses it).
  void QueueKey(uint16_t word) { TypeKey(word); }

 protected:
  void ScreenChanged() override { changed_ = true; }
  int WritePrinter(int fd, const uint8_t* bytes, uint16_t count) override;
  int ClosePrinter(int fd) override;

 private:
  struct Download {
    std::string name;
    std::vector<uint8_t> bytes;
    bool open = false;
  };

  // Hands the screen to the page when a cell, the cursor or bit 7 changed.
  void Present();
  // Lets the browser run: key events, painting, timers.
  void Yield();
  Download* DownloadFor(int handle);

  std::string commandTail_;
  bool changed_ = true;
  double lastYieldMs_ = 0;
  std::vector<uint8_t> printed_;  // this print run's bytes to LPT1
  std::vector<Download> downloads_;
};
