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

#include "machine/pc.h"

class SimMachine;

// One entry of the key script; each kind has its maker, which sets only the
// field that the kind has.
struct SimKey {
  enum Kind { Key, Dump, WaitOutput, Break, Event } kind = Key;
  uint16_t word = 0;    // Key: the BIOS word, scan code << 8 | ASCII
  uint32_t amount = 0;  // WaitOutput: bytes of output to wait for
  FrontEndEvent event;  // Event: a click, the browser's Back or Forward

  static SimKey Typed(uint16_t word) {
    SimKey k;
    k.word = word;
    return k;
  }
  static SimKey DumpScreen() { return Of(Dump); }
  static SimKey WaitForOutput(uint32_t bytes) {
    SimKey k = Of(WaitOutput);
    k.amount = bytes;
    return k;
  }
  static SimKey CtrlBreak() { return Of(Break); }
  static SimKey FrontEnd(const FrontEndEvent& event) {
    SimKey k = Of(Event);
    k.event = event;
    return k;
  }
  static SimKey Of(Kind kind) {
    SimKey k;
    k.kind = kind;
    return k;
  }
};

enum class DumpFormat { Text, Attr, Cells };

// The PC (adapter, probes, status port, mouse, power-on attribute) and what
// the simulator adds: the script, the printer, the command tail, the log and
// where its lines go.
struct SimConfig : PcConfig {
  std::vector<SimKey> keys;
  uint8_t printerStatus = 0x90;
  bool printerWritesFail = false;  // every write to LPT1 fails as a write fault
  std::string printerFile;         // empty: bytes sent to LPT1 are kept in printed only
  std::string commandTail;
  uint16_t startLine = 0;  // the body line to start on (0: the top)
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

class SimMachine : public Pc {
 public:
  explicit SimMachine(SimConfig config);

  // Runs `body` (the whole program, or single operations in a test) on this
  // machine until it returns, the program ends, or it waits for a key that the
  // script does not have. The machine stays the program's machine afterwards.
  SimResult RunPart(const std::function<void()>& body);

  // What the screen shows (the cells, cursor and mode are the Pc's).
  std::string RowText(int row) const;  // 80 characters as UTF-8
  std::string Dump(DumpFormat format) const;

  const std::vector<std::string>& Log() const { return log_; }
  void ClearLog() { log_.clear(); }
  int Bells() const { return bells_; }
  const std::vector<uint16_t>& Delays() const { return delays_; }
  const std::vector<uint8_t>& Printed() const { return printed_; }
  // The script's keys not read yet, those in the keyboard buffer included.
  size_t KeysLeft() const { return config_.keys.size() - nextKey_ + KeysBuffered(); }
  void AddKeys(const std::vector<SimKey>& keys);

  // Machine: the PC's calls, recorded, and what the simulator supplies.
  void VideoBios(Registers& r) override;
  void StoreVideoWord(uint16_t segment, uint16_t offset, uint16_t word) override;
  uint8_t PortIn(uint16_t port) override;
  void PortOut(uint16_t port, uint8_t value) override;
  void DisableInterrupts() override;
  void EnableInterrupts() override;
  uint16_t ReadMemoryWord(uint16_t segment, uint16_t offset) override;
  void MouseDriver(Registers& r) override;
  bool KeyWaiting() override;
  uint16_t ReadKey() override;
  void Bell() override;
  void Sleep(uint16_t ms) override;
  uint8_t PrinterStatus(uint8_t printer) override;
  int FileOpen(const char* name, bool forWriting, int& handle, bool& isDevice) override;
  int FileWrite(int handle, const uint8_t* bytes, uint16_t count) override;
  const char* CommandTail() override { return config_.commandTail.c_str(); }
  void ConsoleEcho(uint8_t) override {}
  [[noreturn]] void Exit(int code) override;
  [[noreturn]] void Refuse(const char* message) override;

 protected:
  int WritePrinter(int fd, const uint8_t* bytes, uint16_t count) override;

 private:
  void Record(const std::string& entry);
  void Emit(const std::string& line);
  // Moves the script's next key into the empty keyboard buffer, taking the
  // dump and wait-output entries before it; true when a key is then buffered.
  bool FillKeyBuffer();
  [[noreturn]] void EndRun(bool exited, int code);
  void AppendToPrinterFile(const uint8_t* bytes, uint16_t count);

  SimConfig config_;
  size_t nextKey_ = 0;
  uint32_t outputBytes_ = 0;  // bytes written to the printer or a file in this print run
  bool printerFileFailed_ = false;
  std::vector<std::string> log_;
  int bells_ = 0;
  std::vector<uint16_t> delays_;
  std::vector<uint8_t> printed_;
  SimResult result_;
};
