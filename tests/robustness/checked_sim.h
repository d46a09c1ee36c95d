// A simulated PC that watches the whole program while it runs: at every key
// read it checks the viewer's page against its line index (and the status
// row against the page, when the key loop reads the key), it counts the
// stores that fall outside the screen's 4,000 bytes, it keeps every file the
// program writes inside one folder, and it checks that the program
// ends only in one of its three ways (Esc, a refused colour word, Ctrl-Break).
// Shared by the random-walk test and the viewer's fuzz target, which both
// report what it found instead of stopping at the first fault.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "machine/sim/sim_machine.h"

// Every BIOS word the terminal key decoder can give for a sequence of its
// table, with and without the Meta prefix, found through LookUpSequence.
const std::vector<uint16_t>& DecoderTableWords();
// The keys that mean something to the viewer, its fields and its questions:
// first the kMovementKeys movement keys and their function-key twins, then
// Enter, Esc, Backspace, Tab, the field's editing keys, the digits, and F,
// R, P, Y, N in both cases.
constexpr int kMovementKeys = 16;
const std::vector<uint16_t>& ViewerKeyWords();
// The keys a reader can press: the decoder's table, every typed byte
// (BiosWordForChar 0..255) and the named keys of the key scripts.
const std::vector<uint16_t>& EveryKeyWord();

// Puts the program's globals back as a fresh process has them, so that one
// run does not inherit the state another one ended in (an open output
// channel, a pending I/O result, the last key).
void ResetProgramState();

// Gives more keys when the script has run out; false when there are no more.
using KeyRefill = std::function<bool(std::vector<SimKey>& more)>;

class CheckedSim : public SimMachine {
 public:
  explicit CheckedSim(SimConfig config, KeyRefill refill = nullptr);
  ~CheckedSim() override;

  // Files are made in `folder` instead of the working folder.
  void SetFileFolder(const std::string& folder) { fileFolder_ = folder; }

  // Everything found wrong so far, one line each.
  const std::vector<std::string>& Faults() const { return faults_; }
  uint64_t KeysRead() const { return keysRead_; }
  // How many times the program asked to create a file (the printer not
  // counted), made or not.
  int FilesMade() const { return filesMade_; }
  // How the run ended: "esc", "colour word", "break", or "" while it runs or
  // after it stopped waiting for a key.
  const std::string& Ending() const { return ending_; }

  uint16_t ReadKey() override;
  bool KeyWaiting() override;
  void StoreVideoWord(uint16_t segment, uint16_t offset, uint16_t word) override;
  int FileOpen(const char* name, bool forWriting, int& handle, bool& isDevice) override;
  int FileWrite(int handle, const uint8_t* bytes, uint16_t count) override;
  int FileClose(int handle) override;
  [[noreturn]] void Exit(int code) override;
  [[noreturn]] void Refuse(const char* message) override;

 private:
  void Fault(const std::string& text);
  void TopUp();
  void CheckPage();
  // Counts one machine call since the last key read; ends a run that goes
  // on without ever asking for a key.
  void Busy();
  // The faults of the calls that come thousands of times a page, out of
  // line so that those calls stay cheap while nothing is wrong.
  [[gnu::noinline, noreturn]] void Looping();
  [[gnu::noinline]] void StoreOutside(uint16_t segment, uint16_t offset);
  [[gnu::noinline]] void StatusRowWrong();

  KeyRefill refill_;
  std::vector<std::string> faults_;
  uint64_t keysRead_ = 0;
  uint16_t lastWord_ = 0xFFFF;
  uint64_t callsSinceKey_ = 0;
  std::string ending_;
  std::set<int> openHandles_;
  int filesMade_ = 0;
  std::string fileFolder_;
};
