#include "machine/sim/sim_machine.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "machine/cp437.h"

namespace {

// Thrown when a run ends; caught by RunPart. The core itself never throws.
struct SimRunEnd {};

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
  char entry[48];
  std::snprintf(entry, sizeof entry, format, a, b, c, d);
  log.emplace_back(entry);
}

}  // namespace

SimMachine::SimMachine(SimConfig config) : Pc(config), config_(std::move(config)) {
  // The lists that the program adds to while it runs get their room now, so
  // that a run of many keys allocates nothing after start-up (a test counts
  // the allocations of the key loop); past this room they grow.
  delays_.reserve(kDelaysRoom);
  printed_.reserve(kPrintedRoom);
  SetStartLine(config_.startLine);
}

SimResult SimMachine::RunPart(const std::function<void()>& body) {
  machine = this;
  result_ = SimResult{};
  try {
    body();
  } catch (const SimRunEnd&) {
  }
  return result_;
}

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

std::string SimMachine::RowText(int row) const {
  std::string s;
  for (int col = 1; col <= 80; ++col) {
    char utf8[4];
    int n = Cp437ToUtf8(CharAt(col, row), utf8);
    s.append(utf8, static_cast<size_t>(n));
  }
  return s;
}

std::string SimMachine::Dump(DumpFormat format) const {
  std::string out;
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
  out += BrightBackgrounds() ? "bit7 bright\n" : "bit7 blink\n";
  out += "=====";
  return out;
}

void SimMachine::AddKeys(const std::vector<SimKey>& keys) {
  config_.keys.insert(config_.keys.end(), keys.begin(), keys.end());
}

void SimMachine::VideoBios(Registers& r) {
  if (config_.record)
    LogEntry(log_, "int10 ax=%04X bx=%04X cx=%04X dx=%04X", r.ax, r.bx, r.cx, r.dx);
  Pc::VideoBios(r);
}

void SimMachine::StoreVideoWord(uint16_t segment, uint16_t offset, uint16_t word) {
  if (config_.record) LogEntry(log_, "store %04X:%04X %04X", segment, offset, word);
  Pc::StoreVideoWord(segment, offset, word);
}

uint8_t SimMachine::PortIn(uint16_t port) {
  uint8_t value = Pc::PortIn(port);
  if (config_.record) LogEntry(log_, "in %04X %02X", port, value);
  return value;
}

void SimMachine::PortOut(uint16_t port, uint8_t value) {
  if (config_.record) LogEntry(log_, "out %04X %02X", port, value);
  Pc::PortOut(port, value);
}

void SimMachine::DisableInterrupts() {
  if (config_.record) LogEntry(log_, "cli");
}

void SimMachine::EnableInterrupts() {
  if (config_.record) LogEntry(log_, "sti");
}

uint16_t SimMachine::ReadMemoryWord(uint16_t segment, uint16_t offset) {
  uint16_t value = Pc::ReadMemoryWord(segment, offset);
  if (config_.record) LogEntry(log_, "mem %04X:%04X %04X", segment, offset, value);
  return value;
}

void SimMachine::MouseDriver(Registers& r) {
  if (config_.record) LogEntry(log_, "int33 ax=%04X", r.ax);
  Pc::MouseDriver(r);
}

bool SimMachine::FillKeyBuffer() {
  // A key of the script is typed when the program asks for one, so the
  // buffer holds at most that key.
  if (KeysBuffered() > 0) return true;
  while (nextKey_ < config_.keys.size()) {
    const SimKey& k = config_.keys[nextKey_];
    if (k.kind == SimKey::Dump) {
      Emit(Dump(config_.dumpFormat));
      if (config_.dumped) config_.dumped(*this);
      ++nextKey_;
    } else if (k.kind == SimKey::WaitOutput) {
      if (outputBytes_ < k.amount) return false;
      ++nextKey_;
    } else {
      ++nextKey_;
      if (k.kind == SimKey::Break) {
        TypeBreak();
      } else if (k.kind == SimKey::Event) {
        TypeEvent(k.event);
      } else {
        TypeKey(k.word);
      }
      return true;
    }
  }
  return false;
}

bool SimMachine::KeyWaiting() {
  return FillKeyBuffer();
}

uint16_t SimMachine::ReadKey() {
  for (;;) {
    // Through KeyWaiting, which a derived machine may watch.
    if (KeyWaiting()) return TakeKey();
    if (nextKey_ >= config_.keys.size()) EndRun(false, 0);
    // The program blocks on a read before the awaited output arrived: the
    // held keys become available now.
    ++nextKey_;
  }
}

void SimMachine::Bell() {
  ++bells_;
  if (config_.record) Record("bell");
  Emit("bell");
}

void SimMachine::Sleep(uint16_t ms) {
  delays_.push_back(ms);
  if (config_.record) Record("delay " + std::to_string(ms));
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
  int code = Pc::FileOpen(name, forWriting, handle, isDevice);
  // A file or the printer opened for writing starts a print run.
  if (code == 0 && forWriting) outputBytes_ = 0;
  return code;
}

void SimMachine::AppendToPrinterFile(const uint8_t* bytes, uint16_t count) {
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

int SimMachine::WritePrinter(int, const uint8_t* bytes, uint16_t count) {
  if (config_.printerWritesFail) return kIoDeviceWriteFault;
  printed_.insert(printed_.end(), bytes, bytes + count);
  if (!config_.printerFile.empty()) AppendToPrinterFile(bytes, count);
  return 0;
}

int SimMachine::FileWrite(int handle, const uint8_t* bytes, uint16_t count) {
  int code = Pc::FileWrite(handle, bytes, count);
  if (code == 0) outputBytes_ += count;
  return code;
}

void SimMachine::Exit(int code) {
  EndRun(true, code);
}

void SimMachine::Refuse(const char* message) {
  std::fprintf(stderr, "zine80: %s\n", message);
  result_.refusal = message;
  EndRun(true, 1);
}
