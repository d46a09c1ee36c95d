/*
 * Plays the PC for the program: its calls change the cell memory, the cursor and the counters
 * here, and keys are taken from the script in config_. RunPart starts the program's code, and
 * EndRun stops it from any depth by throwing SimRunEnd, after putting the outcome in result_.
 * Screen, log and script position carry over from one RunPart to the next. Reading or polling a
 * key is also what makes the script advance, including its dumps and waits for output.
 */
#include "machine/sim_machine.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "machine/cp437.h"
#include "machine/posix_files.h"
#include "machine/video_bios.h"

namespace {

// Thrown when a run ends; caught by RunPart. The core itself never throws.
struct SimRunEnd {};

// Disk handles are indexes into fds_ and start at 0, so a negative number cannot collide with one.
constexpr int kPrinterHandle = -1;
// About three prints of a full issue, and a timed message for every few keys
// of a long script.
constexpr size_t kPrintedRoom = 256 * 1024;
constexpr size_t kDelaysRoom = 4096;

std::string Hex2(uint8_t v) {
  char b[4];
  std::snprintf(b, sizeof b, "%02X", v);
  return b;
}

// A log entry made out of line: the calls that come thousands of times a page
// (stores, port reads, BIOS calls) then build no strings and set up no room
// for them when nothing is recorded.
[[gnu::noinline]] void LogEntry(std::vector<std::string>& log, const char* format, unsigned a = 0,
                                unsigned b = 0, unsigned c = 0, unsigned d = 0) {
  // The longest entry made here, the int10 line with four registers, has 37 characters and the end
  // mark. Arguments that a format does not use are ignored, so "cli" can pass none.
  char entry[48];
  std::snprintf(entry, sizeof entry, format, a, b, c, d);
  log.emplace_back(entry);
}

}  // namespace

SimMachine::SimMachine(SimConfig config) : config_(std::move(config)) {
  mode_ = config_.adapter == SimAdapter::Mono ? 7 : 3;
  // A negative answeringProbe asks for the adapter's default: probe 1 answers on a VGA, and none
  // on the others.
  if (config_.answeringProbe < 0)
    config_.answeringProbe = config_.adapter == SimAdapter::Vga ? 1 : 0;
  if (config_.adapter == SimAdapter::Mono) {
    cursorStart_ = 11;
    cursorEnd_ = 12;
  }
  // A cell is two bytes, the character and then its attribute, hence the step of 2.
  for (int i = 0; i < kScreenBytes; i += 2) {
    memory_[i] = ' ';
    memory_[i + 1] = config_.startAttr;
  }
  // The lists that the program adds to while it runs get their room now, so
  // that a run of many keys allocates nothing after start-up (a test counts
  // the allocations of the key loop); past this room they grow.
  delays_.reserve(kDelaysRoom);
  printed_.reserve(kPrintedRoom);
}

SimResult SimMachine::RunPart(const std::function<void()>& body) {
  machine = this;
  // Cleared for each run, so that an exit or refusal of an earlier run does not show in this one.
  // If `body` simply returns, the result stays like this: not exited, code 0, and no final dump is
  // sent.
  result_ = SimResult{};
  try {
    body();
  } catch (const SimRunEnd&) {
  }
  return result_;
}

// The thrown object carries nothing, so the outcome must be in result_ before the throw. The final
// dump is built only when there is an output to take it.
void SimMachine::EndRun(bool exited, int code) {
  result_.exited = exited;
  result_.code = code;
  if (config_.output) {
    Emit(Dump(config_.dumpFormat));
    Emit(exited ? "exit " + std::to_string(code) : std::string("waiting"));
  }
  throw SimRunEnd{};
}

void SimMachine::Record(const std::string& entry) {
  if (config_.record) log_.push_back(entry);
}

void SimMachine::Emit(const std::string& line) {
  if (config_.output) config_.output(line);
}

uint16_t SimMachine::Segment() const {
  return config_.adapter == SimAdapter::Mono ? kMonoSegment : kColourSegment;
}

// Columns and rows count from 1 and are not checked. A row has 80 cells of 2 bytes: column 3 of
// row 2 is at 160 + 4 = 164, and its attribute at 165.
uint8_t SimMachine::CharAt(int col, int row) const {
  return memory_[(row - 1) * 160 + (col - 1) * 2];
}

uint8_t SimMachine::AttrAt(int col, int row) const {
  return memory_[(row - 1) * 160 + (col - 1) * 2 + 1];
}

std::string SimMachine::RowText(int row) const {
  std::string s;
  for (int col = 1; col <= 80; ++col) {
    char utf8[4];
    // The converter returns the length in bytes, and exactly that many are appended; a row of 80
    // characters can therefore be longer than 80 bytes.
    int n = Cp437ToUtf8(CharAt(col, row), utf8);
    s.append(utf8, static_cast<size_t>(n));
  }
  return s;
}

bool SimMachine::CursorShown() const {
  return !(cursorStart_ & 0x20) && cursorStart_ <= cursorEnd_;
}

std::string SimMachine::Dump(DumpFormat format) const {
  std::string out;
  // Cells passes this test and the next one, so it prints the characters first and then the
  // attributes.
  if (format == DumpFormat::Text || format == DumpFormat::Cells) {
    for (int row = 1; row <= 25; ++row) out += RowText(row) + "\n";
  }
  if (format == DumpFormat::Attr || format == DumpFormat::Cells) {
    for (int row = 1; row <= 25; ++row) {
      for (int col = 1; col <= 80; ++col) out += Hex2(AttrAt(col, row));
      out += "\n";
    }
  }
  out += "cursor " + std::to_string(CursorColumn()) + " " + std::to_string(CursorRowNumber()) +
         (CursorShown() ? " shown\n" : " hidden\n");
  out += brightBackgrounds_ ? "bit7 bright\n" : "bit7 blink\n";
  // The closing line has no line end of its own, unlike the lines before it.
  out += "=====";
  return out;
}

// Adding at the end leaves nextKey_ valid, so a run that stopped for want of a key can be followed
// by another RunPart that finds the new ones.
void SimMachine::AddKeys(const std::vector<SimKey>& keys) {
  config_.keys.insert(config_.keys.end(), keys.begin(), keys.end());
}

void SimMachine::VideoBios(Registers& r) {
  if (config_.record)
    LogEntry(log_, "int10 ax=%04X bx=%04X cx=%04X dx=%04X", r.ax, r.bx, r.cx, r.dx);
  // Decides whether the blink switch of function 10h has any effect: not on a monochrome adapter,
  // nor when no probe answers.
  bool ega = config_.adapter != SimAdapter::Mono && config_.answeringProbe != 0;
  switch (r.Ah()) {
    case 0x00:
      // A monochrome adapter has only mode 7.
      mode_ = config_.adapter == SimAdapter::Mono ? 7 : static_cast<uint8_t>(r.Al() & 0x7F);
      // The screen is cleared even when bit 7 of AL is set: 83h gives mode 3 and blank cells. The
      // bright backgrounds are also switched off below, so a program that wants them must ask
      // again after a mode change.
      for (int i = 0; i < kScreenBytes; i += 2) {
        memory_[i] = ' ';
        memory_[i + 1] = 0x07;
      }
      cursorCol_ = cursorRow_ = 0;
      cursorStart_ = mode_ == 7 ? 11 : 6;
      cursorEnd_ = mode_ == 7 ? 12 : 7;
      brightBackgrounds_ = false;
      break;
    case 0x01:
      cursorStart_ = r.Ch();
      cursorEnd_ = r.Cl();
      break;
    case 0x02:
      // A position off the screen is ignored and the cursor stays. This keeps the cell index in
      // function 08h inside the memory.
      if (r.Dh() < 25 && r.Dl() < 80) {
        cursorRow_ = r.Dh();
        cursorCol_ = r.Dl();
      }
      break;
    case 0x03:
      r.dx = static_cast<uint16_t>((cursorRow_ << 8) | cursorCol_);
      r.cx = static_cast<uint16_t>((cursorStart_ << 8) | cursorEnd_);
      break;
    case 0x06:
    case 0x07: {
      ScrollArea area;
      ScrollCells(memory_, r, r.Ah() == 0x06, area);
      break;
    } break;
    case 0x08: {
      int at = cursorRow_ * 160 + cursorCol_ * 2;
      // The attribute goes to AH and the character to AL: an "A" in attribute 07h gives 0741h.
      r.ax = static_cast<uint16_t>((memory_[at + 1] << 8) | memory_[at]);
      break;
    }
    case 0x0F:
      // AH holds the 80 columns, so mode 3 gives 5003h. BH becomes 0 for the page, while BL is
      // kept.
      r.ax = static_cast<uint16_t>((80 << 8) | mode_);
      r.bx = r.bx & 0x00FF;
      break;
    case 0x10:
      if (ega && r.Al() == 0x03) brightBackgrounds_ = r.Bl() == 0;
      break;
    // answeringProbe picks the one adapter probe that gets an answer: 1 is function 1Ch, 2 is 12h
    // with BL 32h, 3 is 12h with BL 10h. The others leave the registers as they came, which tells
    // the program that nobody answered.
    case 0x12:
      if (r.Bl() == 0x32 && config_.answeringProbe == 2) r.SetAl(0x12);
      if (r.Bl() == 0x10 && config_.answeringProbe == 3) r.cx = 0x0009;
      break;
    case 0x1C:
      if (config_.answeringProbe == 1) r.SetAl(0x1C);
      break;
    default:
      break;
  }
}

void SimMachine::StoreVideoWord(uint16_t segment, uint16_t offset, uint16_t word) {
  if (config_.record) LogEntry(log_, "store %04X:%04X %04X", segment, offset, word);
  // A word needs two bytes, so the last offset accepted is kScreenBytes - 2. Stores elsewhere
  // change nothing, but they are already in the log.
  if (segment != Segment() || offset >= kScreenBytes - 1) return;
  memory_[offset] = static_cast<uint8_t>(word & 0xFF);
  memory_[offset + 1] = static_cast<uint8_t>(word >> 8);
}

uint16_t SimMachine::LoadVideoWord(uint16_t segment, uint16_t offset) {
  if (segment != Segment() || offset >= kScreenBytes - 1) return 0xFFFF;
  return static_cast<uint16_t>(memory_[offset] | (memory_[offset + 1] << 8));
}

uint8_t SimMachine::PortIn(uint16_t port) {
  uint8_t value = 0xFF;
  if (port == 0x3DA && !config_.statusPort.empty()) {
    // The configured bytes are handed out in turn and start over at the end: two bytes give first,
    // second, first. A polling loop thus sees the status change if the list has both states.
    value = config_.statusPort[statusRead_ % config_.statusPort.size()];
    ++statusRead_;
  }
  if (config_.record) LogEntry(log_, "in %04X %02X", port, value);
  return value;
}

void SimMachine::PortOut(uint16_t port, uint8_t value) {
  if (config_.record) LogEntry(log_, "out %04X %02X", port, value);
  // Only the CGA has its blink bit in this port: with 20h set bit 7 of an attribute blinks,
  // without it the background is bright.
  if (port == 0x3D8 && config_.adapter == SimAdapter::Cga) {
    modeControl_ = value;
    brightBackgrounds_ = !(value & 0x20);
  }
}

void SimMachine::DisableInterrupts() {
  if (config_.record) LogEntry(log_, "cli");
}

void SimMachine::EnableInterrupts() {
  if (config_.record) LogEntry(log_, "sti");
}

uint16_t SimMachine::ReadMemoryWord(uint16_t segment, uint16_t offset) {
  // Vector 33h of the mouse driver lies at 33h * 4 = CCh in segment 0; any other address reads as
  // 0.
  uint16_t value = (segment == 0 && offset == 0xCC) ? config_.mouseVector : 0;
  if (config_.record) LogEntry(log_, "mem %04X:%04X %04X", segment, offset, value);
  return value;
}

void SimMachine::MouseDriver(Registers& r) {
  if (config_.record) LogEntry(log_, "int33 ax=%04X", r.ax);
  if (r.ax == 0) r.ax = config_.mouseResetAx;
}

// Steps over dump and wait entries until nextKey_ stands on a key or a break. A mere poll can
// therefore print dumps, each one once, because its entry is passed.
bool SimMachine::HeadKeyAvailable() {
  while (nextKey_ < config_.keys.size()) {
    const SimKey& k = config_.keys[nextKey_];
    if (k.kind == SimKey::Dump) {
      Emit(Dump(config_.dumpFormat));
      ++nextKey_;
    } else if (k.kind == SimKey::WaitOutput) {
      // The entry is not consumed while it holds, so each poll tests it again: with an amount of
      // 100, 60 bytes written still hide the keys behind it.
      if (outputBytes_ < k.amount) return false;
      ++nextKey_;
    } else {
      return true;
    }
  }
  return false;
}

bool SimMachine::KeyWaiting() {
  if (!HeadKeyAvailable()) return false;
  if (config_.keys[nextKey_].kind == SimKey::Break) {
    // Ctrl-Break empties the buffer and leaves the word 0000h in it.
    breakPending_ = true;
    ++nextKey_;
    // The zero word takes the place after the consumed break entry, so the next poll finds an
    // ordinary key and does not handle the break twice. The insertion can move the list, so no
    // reference into it may be kept across this call.
    config_.keys.insert(config_.keys.begin() + static_cast<long>(nextKey_),
                        SimKey{SimKey::Key, 0, 0});
  }
  return true;
}

uint16_t SimMachine::ReadKey() {
  for (;;) {
    // Going through KeyWaiting matters: it turns a break entry into its zero word before the word
    // is read.
    if (KeyWaiting()) return config_.keys[nextKey_++].word;
    if (nextKey_ >= config_.keys.size()) EndRun(false, 0);
    // The program blocks on a read before the awaited output arrived: the
    // held keys become available now.
    ++nextKey_;
  }
}

bool SimMachine::BreakPending() {
  // Asking does not clear the flag.
  return breakPending_;
}

void SimMachine::Bell() {
  ++bells_;
  if (config_.record) Record("bell");
  Emit("bell");
}

void SimMachine::Sleep(uint16_t ms) {
  delays_.push_back(ms);
  if (config_.record) Record("delay " + std::to_string(ms));
  // Tested here as well as in Emit, to avoid building the text of row 25 for nobody.
  if (config_.output) {
    std::string row = RowText(25);
    Emit("delay " + std::to_string(ms) + ": " + row);
  }
}

uint8_t SimMachine::PrinterStatus(uint8_t printer) {
  if (config_.record) LogEntry(log_, "int17 ah=02 dx=%04X", printer);
  return printer == 0 ? config_.printerStatus : 0;
}

int SimMachine::FileOpen(const char* name, bool forWriting, int& handle, bool& isDevice) {
  if (config_.record) Record(std::string(forWriting ? "create " : "open ") + name);
  if (IsPrinterName(name)) {
    isDevice = true;
    handle = kPrinterHandle;
    // The count starts again with each opening for writing, so wait-output measures the current
    // print and not earlier ones.
    if (forWriting) outputBytes_ = 0;
    return 0;
  }
  isDevice = false;
  int fd;
  int code = OpenDiskFile(name, forWriting, fd);
  if (code != 0) return code;
  if (forWriting) outputBytes_ = 0;
  // Closed entries stay in the list as -1 and their numbers are not given out again, so an old
  // handle cannot reach a newer file.
  handle = static_cast<int>(fds_.size());
  fds_.push_back(fd);
  return 0;
}

void SimMachine::AppendToPrinterFile(const uint8_t* bytes, uint16_t count) {
  // Opened in append mode and closed again for each write, so earlier output in the file is kept.
  FILE* f = std::fopen(config_.printerFile.c_str(), "ab");
  bool ok = f != nullptr && std::fwrite(bytes, 1, count, f) == count;
  int error = errno;
  if (f != nullptr && std::fclose(f) != 0) ok = false;
  // The program goes on as a PC would with a printer that takes the bytes;
  // the lost output is told once.
  if (!ok && !printerFileFailed_) {
    printerFileFailed_ = true;
    std::fprintf(stderr, "zine80-sim: cannot append printer output to '%s': %s\n",
                 config_.printerFile.c_str(), std::strerror(error));
  }
}

int SimMachine::FileWrite(int handle, const uint8_t* bytes, uint16_t count) {
  if (handle == kPrinterHandle) {
    // Fails before anything is kept or counted, so a wait for output makes no progress on these
    // writes.
    if (config_.printerWritesFail) return kIoDeviceWriteFault;
    printed_.insert(printed_.end(), bytes, bytes + count);
    if (!config_.printerFile.empty()) AppendToPrinterFile(bytes, count);
    outputBytes_ += count;
    return 0;
  }
  if (handle < 0 || static_cast<size_t>(handle) >= fds_.size() || fds_[handle] < 0)
    return kIoAccessDenied;
  int code = WriteDiskFile(fds_[handle], bytes, count);
  // Only a write that succeeded counts towards wait-output.
  if (code == 0) outputBytes_ += count;
  return code;
}

int SimMachine::FileClose(int handle) {
  if (handle == kPrinterHandle) return 0;
  if (handle < 0 || static_cast<size_t>(handle) >= fds_.size() || fds_[handle] < 0)
    return kIoAccessDenied;
  int code = CloseDiskFile(fds_[handle]);
  // Marked closed even when closing reported an error; a second close of the handle then gets
  // kIoAccessDenied.
  fds_[handle] = -1;
  return code;
}

void SimMachine::Exit(int code) {
  EndRun(true, code);
}

void SimMachine::Refuse(const char* message) {
  std::fprintf(stderr, "zine80: %s\n", message);
  // Has to be set before EndRun, which does not return; EndRun fills in the other fields and
  // leaves this one alone.
  result_.refusal = message;
  EndRun(true, 1);
}
