// The web PC: a VGA in 80 x 25 colour text drawn on the page's canvas, a
// keyboard fed by the page's key events, the browser's clock, LPT1 as the
// browser's printing, and saved files as downloads. Built with emscripten;
// every wait yields to the browser (ASYNCIFY), so the viewer's blocking key
// loop runs unchanged.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "machine/machine.h"

class WebMachine : public Machine {
 public:
  WebMachine();

  void VideoBios(Registers& r) override;
  void StoreVideoWord(uint16_t segment, uint16_t offset, uint16_t word) override;
  uint16_t LoadVideoWord(uint16_t segment, uint16_t offset) override;
  uint8_t PortIn(uint16_t port) override;
  void PortOut(uint16_t, uint8_t) override {}
  void DisableInterrupts() override {}
  void EnableInterrupts() override {}
  uint16_t ReadMemoryWord(uint16_t, uint16_t) override { return 0; }  // no mouse driver
  void MouseDriver(Registers&) override {}
  bool KeyWaiting() override;
  uint16_t ReadKey() override;
  bool BreakPending() override { return false; }  // the browser keeps Ctrl+C for copying
  void Bell() override;
  void Sleep(uint16_t ms) override;
  uint8_t PrinterStatus(uint8_t printer) override;
  int FileOpen(const char* name, bool forWriting, int& handle, bool& isDevice) override;
  int FileWrite(int handle, const uint8_t* bytes, uint16_t count) override;
  int FileClose(int handle) override;
  const char* CommandTail() override { return commandTail_.c_str(); }
  void ConsoleEcho(uint8_t) override {}
  [[noreturn]] void Exit(int code) override;
  [[noreturn]] void Refuse(const char* message) override;

  // --- What the page calls ---------------------------------------------------
  // Queues a key word (up to the keyboard buffer's limit); false when full.
  bool QueueKey(uint16_t word);
  const uint8_t* Cells() const { return memory_; }
  int CursorCol() const { return cursorCol_; }
  int CursorRow() const { return cursorRow_; }
  uint8_t CursorStart() const { return cursorStart_; }
  uint8_t CursorEnd() const { return cursorEnd_; }
  bool CursorShown() const { return !(cursorStart_ & 0x20) && cursorStart_ <= cursorEnd_; }
  bool BlinkEnabled() const { return blinkEnabled_; }

 private:
  struct OpenFile {
    std::string name;
    std::vector<uint8_t> bytes;
    bool printer = false;
    bool open = false;
  };

  // Hands the screen to the page when a cell, the cursor or bit 7 changed.
  void Present();
  // Lets the browser run: key events, painting, timers.
  void Yield();

  std::string commandTail_;
  bool changed_ = true;
  uint8_t memory_[kScreenBytes];
  uint8_t mode_ = 3;
  int cursorCol_ = 0, cursorRow_ = 0;
  uint8_t cursorStart_ = 6, cursorEnd_ = 7;
  bool blinkEnabled_ = true;
  std::deque<uint16_t> keys_;
  double lastYieldMs_ = 0;
  std::vector<OpenFile> files_;
};
