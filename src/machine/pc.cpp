#include "machine/pc.h"

#include "machine/key_codes.h"
#include "machine/posix_files.h"

namespace {

constexpr uint16_t kCgaStatusPort = 0x3DA;
constexpr uint16_t kCgaModePort = 0x3D8;
constexpr uint8_t kCgaBlinkBit = 0x20;  // in the mode control register
// The low-memory word that holds the offset of interrupt vector 33h.
constexpr uint16_t kMouseVectorOffset = 0x33 * 4;
constexpr uint8_t kMonoMode = 7;
constexpr uint8_t kBlankAttr = 0x07;  // what a mode set fills the screen with

}  // namespace

Pc::Pc(const PcConfig& config) : config_(config) {
  if (config_.answeringProbe < 0) config_.answeringProbe = config_.adapter == VideoAdapter::Vga;
  mode_ = config_.adapter == VideoAdapter::Mono ? kMonoMode : 3;
  cursorStart_ = mode_ == kMonoMode ? 11 : 6;
  cursorEnd_ = mode_ == kMonoMode ? 12 : 7;
  for (int i = 0; i < kScreenBytes; i += 2) {
    memory_[i] = ' ';
    memory_[i + 1] = config_.startAttr;
  }
}

uint8_t Pc::CharAt(int col, int row) const {
  return memory_[(row - 1) * kScreenRowBytes + (col - 1) * 2];
}

uint8_t Pc::AttrAt(int col, int row) const {
  return memory_[(row - 1) * kScreenRowBytes + (col - 1) * 2 + 1];
}

bool Pc::CursorShown() const {
  return !(cursorStart_ & 0x20) && cursorStart_ <= cursorEnd_;
}

ScreenState Pc::Screen() const {
  ScreenState s;
  s.cells = memory_;
  s.cursorCol = cursorCol_;
  s.cursorRow = cursorRow_;
  s.cursorStart = cursorStart_;
  s.cursorEnd = cursorEnd_;
  s.cursorVisible = CursorShown();
  s.blinkEnabled = !brightBackgrounds_;
  s.blinkOn = true;
  return s;
}

bool Pc::AnswersEgaVga() const {
  return config_.adapter != VideoAdapter::Mono && config_.answeringProbe != 0;
}

// --- Video -------------------------------------------------------------------

void Pc::SetMode(uint8_t asked) {
  // A monochrome adapter has only mode 7. The screen is cleared and bit 7
  // blinks again.
  mode_ = config_.adapter == VideoAdapter::Mono ? kMonoMode : static_cast<uint8_t>(asked & 0x7F);
  for (int i = 0; i < kScreenBytes; i += 2) {
    memory_[i] = ' ';
    memory_[i + 1] = kBlankAttr;
  }
  cursorCol_ = cursorRow_ = 0;
  cursorStart_ = mode_ == kMonoMode ? 11 : 6;
  cursorEnd_ = mode_ == kMonoMode ? 12 : 7;
  brightBackgrounds_ = false;
  ScreenChanged();
}

void Pc::VideoBios(Registers& r) {
  switch (r.Ah()) {
    case 0x00:  // set mode
      SetMode(r.Al());
      break;
    case 0x01:  // cursor shape
      cursorStart_ = r.Ch();
      cursorEnd_ = r.Cl();
      ScreenChanged();
      break;
    case 0x02:  // cursor position, page 0; a place off the screen is ignored
      if (r.Dh() < kScreenRows && r.Dl() < kScreenCols) {
        cursorRow_ = r.Dh();
        cursorCol_ = r.Dl();
        ScreenChanged();
      }
      break;
    case 0x03:  // read cursor position and shape
      r.dx = static_cast<uint16_t>((cursorRow_ << 8) | cursorCol_);
      r.cx = static_cast<uint16_t>((cursorStart_ << 8) | cursorEnd_);
      break;
    case 0x06:  // scroll a window up
    case 0x07:  // ... or down
    {
      bool up = r.Ah() == 0x06;
      ScrollArea area;
      if (ScrollCells(memory_, r, up, area)) {
        RowsScrolled(area, up);
        ScreenChanged();
      }
      break;
    }
    case 0x08: {  // the character and attribute under the cursor
      int at = cursorRow_ * kScreenRowBytes + cursorCol_ * 2;
      r.ax = static_cast<uint16_t>((memory_[at + 1] << 8) | memory_[at]);
      break;
    }
    case 0x0F:  // read mode: 80 columns, page 0
      r.ax = static_cast<uint16_t>((kScreenCols << 8) | mode_);
      r.bx = r.bx & 0x00FF;
      break;
    case 0x10:  // 10h/03h: bit 7 blinks (BL 1) or brightens the background (BL 0)
      if (AnswersEgaVga() && r.Al() == 0x03) {
        brightBackgrounds_ = r.Bl() == 0;
        ScreenChanged();
      }
      break;
    case 0x12:  // the EGA's probes: video addressing (BL 32h), EGA information (BL 10h)
      if (r.Bl() == 0x32 && config_.answeringProbe == 2) r.SetAl(0x12);
      if (r.Bl() == 0x10 && config_.answeringProbe == 3) r.cx = 0x0009;
      break;
    case 0x1C:  // the VGA's probe: the size of its save/restore state
      if (config_.answeringProbe == 1) r.SetAl(0x1C);
      break;
    default:
      break;
  }
}

void Pc::StoreVideoWord(uint16_t segment, uint16_t offset, uint16_t word) {
  if (segment != Segment() || offset >= kScreenBytes - 1) return;
  uint8_t ch = static_cast<uint8_t>(word & 0xFF), attr = static_cast<uint8_t>(word >> 8);
  if (memory_[offset] == ch && memory_[offset + 1] == attr) return;
  memory_[offset] = ch;
  memory_[offset + 1] = attr;
  ScreenChanged();
}

uint16_t Pc::LoadVideoWord(uint16_t segment, uint16_t offset) {
  if (segment != Segment() || offset >= kScreenBytes - 1) return 0xFFFF;
  return static_cast<uint16_t>(memory_[offset] | (memory_[offset + 1] << 8));
}

uint8_t Pc::PortIn(uint16_t port) {
  if (port != kCgaStatusPort || config_.statusPort.empty()) return 0xFF;
  // Every cell store on a CGA reads the port: the index wraps without a
  // division.
  uint8_t value = config_.statusPort[statusRead_];
  if (++statusRead_ == config_.statusPort.size()) statusRead_ = 0;
  return value;
}

void Pc::PortOut(uint16_t port, uint8_t value) {
  // Only a CGA has the mode control register; its blink bit gives bit 7's
  // meaning.
  if (port == kCgaModePort && config_.adapter == VideoAdapter::Cga) {
    brightBackgrounds_ = !(value & kCgaBlinkBit);
    ScreenChanged();
  }
}

// --- Memory and mouse --------------------------------------------------------

uint16_t Pc::ReadMemoryWord(uint16_t segment, uint16_t offset) {
  return (segment == 0 && offset == kMouseVectorOffset) ? config_.mouseVector : 0;
}

void Pc::MouseDriver(Registers& r) {
  if (r.ax == 0) r.ax = config_.mouseResetAx;  // reset: AX 0 when no mouse answers
}

// --- Keyboard ----------------------------------------------------------------

void Pc::TypeKey(uint16_t word) {
  if (keyCount_ == kKeyBufferSize) return;
  keys_[(keyHead_ + keyCount_) % kKeyBufferSize] = word;
  ++keyCount_;
}

void Pc::TypeBreak() {
  keyHead_ = 0;
  keyCount_ = 0;
  eventHead_ = 0;
  eventCount_ = 0;
  TypeKey(kBreakWord);
  breakPending_ = true;
}

uint16_t Pc::TakeKey() {
  uint16_t word = keys_[keyHead_];
  keyHead_ = (keyHead_ + 1) % kKeyBufferSize;
  --keyCount_;
  if (word == kEventWord) {
    // The word may also have been typed as a key (the simulator's raw:0:255):
    // then no event stands beside it.
    lastEvent_ = FrontEndEvent{};
    if (eventCount_ > 0) {
      lastEvent_ = events_[eventHead_];
      eventHead_ = (eventHead_ + 1) % kKeyBufferSize;
      --eventCount_;
    }
  }
  return word;
}

bool Pc::TypeEvent(const FrontEndEvent& event) {
  if (keyCount_ == kKeyBufferSize || eventCount_ == kKeyBufferSize) return false;
  events_[(eventHead_ + eventCount_) % kKeyBufferSize] = event;
  ++eventCount_;
  TypeKey(kEventWord);
  return true;
}

void Pc::LinkCellsShown(const uint16_t* cells, int count) {
  linkCellCount_ = 0;
  for (int i = 0; i < count && i < static_cast<int>(kScreenBytes / 2); ++i) {
    linkCells_[linkCellCount_++] = cells[i];
  }
}

// --- Files -------------------------------------------------------------------

Pc::OpenFile* Pc::FileFor(int handle) {
  if (handle < 0 || handle >= kFileHandles || !files_[handle].open) return nullptr;
  return &files_[handle];
}

int Pc::FileOpen(const char* name, bool forWriting, int& handle, bool& isDevice) {
  int free = 0;
  while (free < kFileHandles && files_[free].open) ++free;
  if (free == kFileHandles) return kIoTooManyFiles;
  OpenFile file;
  file.writing = forWriting;
  if (IsPrinterName(name)) {
    isDevice = true;
    file.printer = true;
    int code = OpenPrinter(forWriting, file.fd);
    if (code != 0) return code;
  } else {
    isDevice = false;
    int code = OpenDiskFile(name, forWriting, file.fd);
    if (code != 0) return code;
  }
  file.open = true;
  files_[free] = file;
  handle = free;
  return 0;
}

int Pc::FileWrite(int handle, const uint8_t* bytes, uint16_t count) {
  OpenFile* file = FileFor(handle);
  if (file == nullptr) return kIoAccessDenied;
  if (!file->printer) return WriteDiskFile(file->fd, bytes, count);
  // LPT1 opened for reading takes no bytes.
  if (!file->writing) return kIoAccessDenied;
  return WritePrinter(file->fd, bytes, count);
}

int Pc::FileClose(int handle) {
  OpenFile* file = FileFor(handle);
  if (file == nullptr) return kIoAccessDenied;
  OpenFile closing = *file;
  *file = OpenFile{};
  return closing.printer ? ClosePrinter(closing.fd) : CloseDiskFile(closing.fd);
}
