// The simulated PC: in memory and deterministic. Keys come from a script,
// time is virtual, and every BIOS call, port access, interrupt mask and
// video-memory store is recorded in order (when config.record is set) so that
// tests can check decisions and their order. A
// run of the program ends in Exit, or when it waits for a key and the script
// has none left; RunPart() then returns instead of ending the process.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "machine/machine.h"

enum class SimAdapter { Vga, Cga, Mono };

class SimMachine;

// One entry of the key script.
struct SimKey {
  enum Kind { Key, Dump, WaitOutput, Break } kind = Key;
  uint16_t word = 0;    // Key: the BIOS word, scan code << 8 | ASCII
  uint32_t amount = 0;  // WaitOutput: bytes of output to wait for
};

enum class DumpFormat { Text, Attr, Cells };

struct SimConfig {
  SimAdapter adapter = SimAdapter::Vga;
  // Which EGA/VGA probe answers: 1 (function 1Ch), 2 (12h/32h), 3 (12h/10h)
  // or 0 for none. Vga answers the first, Cga none; Mono is never probed.
  int answeringProbe = -1;  // -1: as the adapter says
  std::vector<SimKey> keys;
  uint8_t printerStatus = 0x90;
  bool printerWritesFail = false;  // every write to LPT1 fails as a write fault
  std::string printerFile;         // empty: bytes sent to LPT1 are kept in printed only
  std::string commandTail;
  // Values that reads of port 3DAh return, in turn and then cycling.
  std::vector<uint8_t> statusPort = {0x09};
  uint16_t mouseVector = 0;   // the offset word of interrupt vector 33h
  uint16_t mouseResetAx = 0;  // what the mouse reset returns in AX
  uint8_t startAttr = 0x07;   // the attribute of the screen cells at power-on
  // Keep the log of calls (tests that check it). Entries: "int10 ax=.. bx=..
  // cx=.. dx=.." (registers on entry), "in PPPP VV", "out PPPP VV", "cli",
  // "sti", "store SSSS:OOOO WORD", "mem SSSS:OOOO WORD", "int33 ax=..",
  // "int17 ah=02 dx=..", "bell", "delay MS", "open NAME", "create NAME".
  bool record = false;
  DumpFormat dumpFormat = DumpFormat::Text;
  // Where bell, delay and dump lines go (nothing when empty).
  std::function<void(const std::string&)> output;
  // Called at each dump of the script, after its lines went to `output`.
  std::function<void(const SimMachine&)> dumped;
};

struct SimResult {
  bool exited = false;  // the program ended; else it waits for a key
  int code = 0;
  std::string refusal;  // the message of Refuse, if it ended that way
};

class SimMachine : public Machine {
 public:
  explicit SimMachine(SimConfig config);

  // Runs `body` (the whole program, or single operations in a test) on this
  // machine until it returns, the program ends, or it waits for a key that the
  // script does not have. The machine stays the program's machine afterwards.
  SimResult RunPart(const std::function<void()>& body);

  // What the screen shows.
  uint16_t Segment() const;
  uint8_t CharAt(int col, int row) const;  // 1-based
  uint8_t AttrAt(int col, int row) const;
  std::string RowText(int row) const;  // 80 characters as UTF-8
  std::string Dump(DumpFormat format) const;
  int CursorColumn() const { return cursorCol_ + 1; }
  int CursorRowNumber() const { return cursorRow_ + 1; }
  bool CursorShown() const;
  bool BrightBackgrounds() const { return brightBackgrounds_; }
  uint8_t VideoMode() const { return mode_; }
  uint8_t CursorStart() const { return cursorStart_; }
  uint8_t CursorEnd() const { return cursorEnd_; }

  const std::vector<std::string>& Log() const { return log_; }
  void ClearLog() { log_.clear(); }
  int Bells() const { return bells_; }
  const std::vector<uint16_t>& Delays() const { return delays_; }
  const std::vector<uint8_t>& Printed() const { return printed_; }
  size_t KeysLeft() const { return config_.keys.size() - nextKey_; }
  void AddKeys(const std::vector<SimKey>& keys);
  uint8_t* Memory() { return memory_; }  // the 4,000 bytes of the screen
  const uint8_t* Cells() const { return memory_; }
  SimAdapter Adapter() const { return config_.adapter; }

  // Machine
  void VideoBios(Registers& r) override;
  void StoreVideoWord(uint16_t segment, uint16_t offset, uint16_t word) override;
  uint16_t LoadVideoWord(uint16_t segment, uint16_t offset) override;
  uint8_t PortIn(uint16_t port) override;
  void PortOut(uint16_t port, uint8_t value) override;
  void DisableInterrupts() override;
  void EnableInterrupts() override;
  uint16_t ReadMemoryWord(uint16_t segment, uint16_t offset) override;
  void MouseDriver(Registers& r) override;
  bool KeyWaiting() override;
  uint16_t ReadKey() override;
  bool BreakPending() override;
  void Bell() override;
  void Sleep(uint16_t ms) override;
  uint8_t PrinterStatus(uint8_t printer) override;
  int FileOpen(const char* name, bool forWriting, int& handle, bool& isDevice) override;
  int FileWrite(int handle, const uint8_t* bytes, uint16_t count) override;
  int FileClose(int handle) override;
  const char* CommandTail() override { return config_.commandTail.c_str(); }
  void ConsoleEcho(uint8_t) override {}
  [[noreturn]] void Exit(int code) override;
  [[noreturn]] void Refuse(const char* message) override;

 private:
  void Record(const std::string& entry);
  void Emit(const std::string& line);
  // Takes the dump and wait-output entries at the head of the script; true
  // when a key is then available.
  bool HeadKeyAvailable();
  [[noreturn]] void EndRun(bool exited, int code);
  void AppendToPrinterFile(const uint8_t* bytes, uint16_t count);

  SimConfig config_;
  uint8_t memory_[kScreenBytes];
  uint8_t mode_;
  int cursorCol_ = 0, cursorRow_ = 0;  // 0-based
  uint8_t cursorStart_ = 6, cursorEnd_ = 7;
  bool brightBackgrounds_ = false;
  uint8_t modeControl_ = 0x29;
  size_t nextKey_ = 0;
  size_t statusRead_ = 0;
  uint32_t outputBytes_ = 0;  // bytes written to the printer or a file in this print run
  bool breakPending_ = false;
  bool printerFileFailed_ = false;
  std::vector<std::string> log_;
  int bells_ = 0;
  std::vector<uint16_t> delays_;
  std::vector<uint8_t> printed_;
  std::vector<int> fds_;  // open file descriptors by handle; -1 = printer
  SimResult result_;
};
