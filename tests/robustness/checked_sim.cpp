#include "robustness/checked_sim.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "console/console.h"
#include "console/keyboard.h"
#include "console/line_editor.h"
#include "console/text_file.h"
#include "machine/bios_keys.h"
#include "machine/posix_files.h"
#include "machine/terminal/key_decoder.h"
#include "output/output_channel.h"
#include "search/search.h"
#include "viewer/document_block.h"
#include "viewer/viewer.h"

namespace {

// A run that makes this many machine calls without asking for a key is
// looping: the longest honest stretch, a print of a full block with the
// keyboard tested before every byte, takes a few hundred thousand.
constexpr uint64_t kMostCallsWithoutKey = 20'000'000;

// Walks the decoder's table as a trie: every prefix that the lookup calls
// partial (or complete, in case a longer entry extends it) is extended by
// each byte in turn.
void CollectSequences(std::string& prefix, std::set<uint16_t>& words) {
  for (int b = 0; b < 256; ++b) {
    prefix.push_back(static_cast<char>(b));
    uint16_t word = 0, altWord = 0;
    SequenceMatch match = LookUpSequence(reinterpret_cast<const uint8_t*>(prefix.data()),
                                         prefix.size(), word, altWord);
    if (match == SequenceMatch::Complete) {
      words.insert(word);
      words.insert(altWord);
    }
    if (match != SequenceMatch::None) CollectSequences(prefix, words);
    prefix.pop_back();
  }
}

// The named keys that key scripts know, as bios_keys.h lists them.
std::vector<std::string> KeyNames() {
  std::vector<std::string> names = {"Esc",       "Enter",     "Space", "Tab",   "Backspace",
                                    "Up",        "Down",      "Left",  "Right", "PgUp",
                                    "PgDn",      "Home",      "End",   "Ins",   "Del",
                                    "Ctrl-PgUp", "Ctrl-PgDn", "F11",   "F12"};
  for (const char* prefix : {"", "Shift-", "Ctrl-", "Alt-"}) {
    for (int f = 1; f <= 10; ++f) names.push_back(std::string(prefix) + "F" + std::to_string(f));
  }
  for (char c = 'A'; c <= 'Z'; ++c) names.push_back(std::string("Alt-") + c);
  return names;
}

}  // namespace

const std::vector<uint16_t>& DecoderTableWords() {
  static const std::vector<uint16_t> words = [] {
    std::set<uint16_t> found;
    std::string prefix(1, '\x1b');
    CollectSequences(prefix, found);
    return std::vector<uint16_t>(found.begin(), found.end());
  }();
  return words;
}

const std::vector<uint16_t>& ViewerKeyWords() {
  static const std::vector<uint16_t> words = [] {
    std::vector<uint16_t> keys;
    for (const char* name :
         {"Down",  "Up",     "PgDn",      "PgUp",    "Home",   "End",      "Ctrl-PgUp", "Ctrl-PgDn",
          "Space", "Alt-F9", "Alt-F1",    "Alt-F10", "Alt-F2", "Ctrl-F10", "Alt-F8",    "Shift-F3",
          "Enter", "Esc",    "Backspace", "Tab",     "Left",   "Right",    "Ins",       "Del"}) {
      uint16_t word = 0;
      if (BiosWordForName(name, word)) keys.push_back(word);
    }
    for (char c : std::string_view("1234567890FfRrPpYyNnh$- ")) {
      keys.push_back(BiosWordForChar(static_cast<uint8_t>(c)));
    }
    return keys;
  }();
  return words;
}

const std::vector<uint16_t>& EveryKeyWord() {
  static const std::vector<uint16_t> words = [] {
    std::set<uint16_t> all(DecoderTableWords().begin(), DecoderTableWords().end());
    for (int b = 0; b < 256; ++b) all.insert(BiosWordForChar(static_cast<uint8_t>(b)));
    for (const std::string& name : KeyNames()) {
      uint16_t word = 0;
      if (BiosWordForName(name, word)) all.insert(word);
    }
    return std::vector<uint16_t>(all.begin(), all.end());
  }();
  return words;
}

void ResetProgramState() {
  viewer = ViewerState{};
  OutputChannel = TextFile{};
  IOResultCode();
  fileMode = false;
  outputError = false;
  extendedKey = false;
  SearchPattern = ShortString{};
  editAccepted = 0;
  insertMode = true;
  printAllowed = false;
  fileAllowed = false;
}

CheckedSim::CheckedSim(SimConfig config, KeyRefill refill)
    : SimMachine(std::move(config)), refill_(std::move(refill)) {}

CheckedSim::~CheckedSim() {
  // A run that ended inside a save (Ctrl-Break) leaves its file open; a
  // process would have it closed by its end.
  for (int handle : openHandles_) SimMachine::FileClose(handle);
}

void CheckedSim::Fault(const std::string& text) {
  faults_.push_back("after key " + std::to_string(keysRead_) + ": " + text);
}

void CheckedSim::TopUp() {
  if (KeysLeft() > 0 || !refill_) return;
  std::vector<SimKey> more;
  if (refill_(more)) AddKeys(more);
}

void CheckedSim::CheckPage() {
  // After the first page every way of painting leaves a whole page: its
  // last line is at least 23, and at most the last line of a page that
  // starts on the body's last line.
  const unsigned lowest = 23;
  const unsigned highest = std::max(23u, viewer.lineCount + 22u);
  if (viewer.lastLine < lowest || viewer.lastLine > highest) {
    Fault("lastLine is " + std::to_string(viewer.lastLine) + ", outside " + std::to_string(lowest) +
          ".." + std::to_string(highest) + " (lineCount " + std::to_string(viewer.lineCount) + ")");
  }
  // At the key loop's read the status row tells where the page is: End or
  // More.. in columns 1..7, the number of the line on row 24 in 76..79.
  // Compared in place, byte by byte, without strings: this runs at every
  // key, and the library's comparisons would each feed the fuzzer's hooks.
  const uint8_t* statusRow = Cells() + 24 * 160;  // characters at the even bytes
  auto reads = [statusRow](int col, const char* text) {
    for (int i = 0; text[i] != '\0'; ++i) {
      if (statusRow[(col - 1 + i) * 2] != static_cast<uint8_t>(text[i])) return false;
    }
    return true;
  };
  if (!reads(1, " End   ") && !reads(1, " More..")) return;  // a field or a question
  const char* wanted = viewer.lastLine >= viewer.lineCount ? " End   " : " More..";
  char wantedNumber[16];
  const int digits = std::snprintf(wantedNumber, sizeof wantedNumber, "%4u", viewer.lastLine);
  if (!reads(1, wanted) || digits != 4 || !reads(76, wantedNumber)) StatusRowWrong();
}

void CheckedSim::StatusRowWrong() {
  char indicator[8] = {}, number[5] = {};
  for (int col = 1; col <= 7; ++col) indicator[col - 1] = static_cast<char>(CharAt(col, 25));
  for (int col = 76; col <= 79; ++col) number[col - 76] = static_cast<char>(CharAt(col, 25));
  Fault(std::string("the status row reads '") + indicator + "' and '" + number + "' for lastLine " +
        std::to_string(viewer.lastLine) + " of " + std::to_string(viewer.lineCount));
}

void CheckedSim::Busy() {
  if (++callsSinceKey_ > kMostCallsWithoutKey) Looping();
}

void CheckedSim::Looping() {
  Fault("the program made " + std::to_string(kMostCallsWithoutKey) +
        " machine calls without reading a key: it loops");
  SimMachine::Exit(-1);
}

uint16_t CheckedSim::ReadKey() {
  CheckPage();
  TopUp();
  uint16_t word = SimMachine::ReadKey();
  ++keysRead_;
  lastWord_ = word;
  callsSinceKey_ = 0;
  return word;
}

bool CheckedSim::KeyWaiting() {
  Busy();
  TopUp();
  return SimMachine::KeyWaiting();
}

void CheckedSim::StoreVideoWord(uint16_t segment, uint16_t offset, uint16_t word) {
  Busy();
  if (segment != Segment() || offset >= kScreenBytes - 1 || offset % 2 != 0) {
    StoreOutside(segment, offset);
  }
  SimMachine::StoreVideoWord(segment, offset, word);
}

void CheckedSim::StoreOutside(uint16_t segment, uint16_t offset) {
  char text[96];
  std::snprintf(text, sizeof text, "a store at %04X:%04X, outside the screen's cells at %04X",
                segment, offset, Segment());
  Fault(text);
}

int CheckedSim::FileOpen(const char* name, bool forWriting, int& handle, bool& isDevice) {
  // Names are typed at random: every file stays in the one folder.
  if (std::strchr(name, '/') != nullptr) return kIoPathNotFound;
  std::string path = name;
  if (!fileFolder_.empty() && !IsPrinterName(name) && name[0] != '\0') {
    path = fileFolder_ + "/" + name;
  }
  int code = SimMachine::FileOpen(path.c_str(), forWriting, handle, isDevice);
  if (code == 0 && handle >= 0) openHandles_.insert(handle);
  if (forWriting && !IsPrinterName(name)) ++filesMade_;  // tried, whether it worked or not
  return code;
}

int CheckedSim::FileWrite(int handle, const uint8_t* bytes, uint16_t count) {
  Busy();
  return SimMachine::FileWrite(handle, bytes, count);
}

int CheckedSim::FileClose(int handle) {
  openHandles_.erase(handle);
  return SimMachine::FileClose(handle);
}

void CheckedSim::Exit(int code) {
  if (code == 255 && BreakPending()) {
    ending_ = "break";
  } else if (code == 0 && keysRead_ == 0) {
    // Before the first key only a refused colour word ends the program.
    int32_t value = 0;
    uint16_t errorPos = 0;
    if (ArgumentCount() == 1) ParseNumber(ArgumentText(1), value, errorPos);
    if (ArgumentCount() != 1 || (errorPos == 0 && value >= 0 && value <= 18)) {
      Fault("the program ended with 0 before any key, and the colour word '" +
            std::string(CommandTail()) + "' is not a refused one");
    }
    ending_ = "colour word";
  } else if (code == 0 && (lastWord_ & 0xFF) == kEsc) {
    ending_ = "esc";
    // Esc leaves a blank screen and a visible cursor at the top left.
    for (int row = 1; row <= 25; ++row) {
      for (int col = 1; col <= 80; ++col) {
        if (CharAt(col, row) != ' ' || AttrAt(col, row) != viewer.savedAttr) {
          Fault("after Esc the cell at column " + std::to_string(col) + ", row " +
                std::to_string(row) + " is not a blank in the start attribute");
          row = 26;
          break;
        }
      }
    }
    if (!CursorShown() || CursorColumn() != 1 || CursorRowNumber() != 1) {
      Fault("after Esc the cursor is not shown at column 1, row 1");
    }
  } else {
    char word[8];
    std::snprintf(word, sizeof word, "%04X", lastWord_);
    Fault("the program ended with exit code " + std::to_string(code) + " after the key word " +
          word + ": not by Esc, a refused colour word or Ctrl-Break");
  }
  SimMachine::Exit(code);
}

void CheckedSim::Refuse(const char* message) {
  Fault(std::string("the program refused a document that the check accepts: ") + message);
  SimMachine::Refuse(message);
}
