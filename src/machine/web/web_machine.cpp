#include "machine/web/web_machine.h"

#include <emscripten.h>

#include <cstring>

#include "machine/video_bios.h"

namespace {

// The keyboard buffer holds as many words as the terminal PC's.
constexpr size_t kKeyQueueLimit = 256;
constexpr uint16_t kBlankCell = 0x0720;
// The longest the viewer may compute without letting the browser run (the
// print run polls for Esc after every byte).
constexpr double kLongestRunMs = 20;

bool IsPrinterName(const char* name) {
  static const char kName[] = "LPT1";
  for (int i = 0; i < 5; ++i) {
    char c = name[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != kName[i]) return false;
  }
  return true;
}

}  // namespace

// The page's side, in the page script (page.js): each call hands over what
// the page shows or does.
EM_JS(void, PageCommandTail, (char* buffer, int size),
      { stringToUTF8(Module.zine80CommandTail(), buffer, size); });
EM_JS(void, PagePresent, (), { Module.zine80Present(); });
EM_JS(void, PageBell, (), { Module.zine80Bell(); });
EM_JS(void, PageSave, (const char* name, const uint8_t* bytes, int count),
      { Module.zine80Save(UTF8ToString(name), HEAPU8.slice(bytes, bytes + count)); });
EM_JS(void, PagePrint, (const uint8_t* bytes, int count),
      { Module.zine80Print(HEAPU8.slice(bytes, bytes + count)); });
EM_JS(void, PageEnded, (int code), { Module.zine80Ended(code); });
EM_JS(void, PageRefused, (const char* message), { Module.zine80Refused(UTF8ToString(message)); });
// Resolves at the next key or after `ms` (-1: only at a key); 0 only lets
// the browser run once, through a message rather than a timer, which a
// background tab would slow down.
EM_ASYNC_JS(void, PageWait, (double ms), { await Module.zine80Wait(ms); });
// A wait that never resumes: the run is over.
EM_ASYNC_JS(void, PageHalt, (), { await new Promise(function() {}); });

WebMachine::WebMachine() {
  char tail[256];
  PageCommandTail(tail, sizeof tail);
  commandTail_ = tail;
  for (int i = 0; i < kScreenBytes; i += 2) {
    memory_[i] = static_cast<uint8_t>(kBlankCell & 0xFF);
    memory_[i + 1] = static_cast<uint8_t>(kBlankCell >> 8);
  }
  lastYieldMs_ = emscripten_get_now();
}

void WebMachine::Present() {
  if (!changed_) return;
  changed_ = false;
  PagePresent();
}

void WebMachine::Yield() {
  PageWait(0);
  lastYieldMs_ = emscripten_get_now();
}

// --- Keyboard --------------------------------------------------------------

bool WebMachine::QueueKey(uint16_t word) {
  if (keys_.size() >= kKeyQueueLimit) return false;
  keys_.push_back(word);
  return true;
}

bool WebMachine::KeyWaiting() {
  Present();
  if (keys_.empty() && emscripten_get_now() - lastYieldMs_ >= kLongestRunMs) Yield();
  return !keys_.empty();
}

uint16_t WebMachine::ReadKey() {
  for (;;) {
    Present();
    if (!keys_.empty()) {
      uint16_t word = keys_.front();
      keys_.pop_front();
      return word;
    }
    PageWait(-1);
    lastYieldMs_ = emscripten_get_now();
  }
}

// --- Sound and time ----------------------------------------------------------

void WebMachine::Bell() {
  PageBell();
}

void WebMachine::Sleep(uint16_t ms) {
  const double until = emscripten_get_now() + ms;
  for (;;) {
    Present();
    const double left = until - emscripten_get_now();
    if (left <= 0) return;
    PageWait(left);
    lastYieldMs_ = emscripten_get_now();
  }
}

// --- Video -------------------------------------------------------------------

void WebMachine::VideoBios(Registers& r) {
  switch (r.Ah()) {
    case 0x00:  // set mode: the screen is cleared, bit 7 blinks again
      mode_ = 3;
      for (int i = 0; i < kScreenBytes; i += 2) {
        memory_[i] = static_cast<uint8_t>(kBlankCell & 0xFF);
        memory_[i + 1] = static_cast<uint8_t>(kBlankCell >> 8);
      }
      cursorCol_ = cursorRow_ = 0;
      cursorStart_ = 6;
      cursorEnd_ = 7;
      blinkEnabled_ = true;
      changed_ = true;
      break;
    case 0x01:
      cursorStart_ = r.Ch();
      cursorEnd_ = r.Cl();
      changed_ = true;
      break;
    case 0x02:
      if (r.Dh() < 25 && r.Dl() < 80) {
        cursorRow_ = r.Dh();
        cursorCol_ = r.Dl();
        changed_ = true;
      }
      break;
    case 0x03:
      r.dx = static_cast<uint16_t>((cursorRow_ << 8) | cursorCol_);
      r.cx = static_cast<uint16_t>((cursorStart_ << 8) | cursorEnd_);
      break;
    case 0x06:
    case 0x07: {
      ScrollArea area;
      if (ScrollCells(memory_, r, r.Ah() == 0x06, area)) changed_ = true;
      break;
    }
    case 0x08: {
      const int at = (cursorRow_ * 80 + cursorCol_) * 2;
      r.ax = static_cast<uint16_t>(memory_[at] | (memory_[at + 1] << 8));
      break;
    }
    case 0x0F:
      r.ax = static_cast<uint16_t>((80 << 8) | mode_);
      r.bx = r.bx & 0x00FF;
      break;
    case 0x10:
      if (r.Al() == 0x03) {
        blinkEnabled_ = r.Bl() != 0;
        changed_ = true;
      }
      break;
    case 0x12:
      if (r.Bl() == 0x32) r.SetAl(0x12);
      if (r.Bl() == 0x10) {
        r.bx = 0x0003;
        r.cx = 0x0009;
      }
      break;
    case 0x1C:
      r.SetAl(0x1C);
      break;
    default:
      break;
  }
}

void WebMachine::StoreVideoWord(uint16_t segment, uint16_t offset, uint16_t word) {
  if (segment != kColourSegment || offset >= kScreenBytes - 1) return;
  const auto ch = static_cast<uint8_t>(word & 0xFF), attr = static_cast<uint8_t>(word >> 8);
  if (memory_[offset] == ch && memory_[offset + 1] == attr) return;
  memory_[offset] = ch;
  memory_[offset + 1] = attr;
  changed_ = true;
}

uint16_t WebMachine::LoadVideoWord(uint16_t segment, uint16_t offset) {
  if (segment != kColourSegment || offset >= kScreenBytes - 1) return 0xFFFF;
  return static_cast<uint16_t>(memory_[offset] | (memory_[offset + 1] << 8));
}

uint8_t WebMachine::PortIn(uint16_t port) {
  // Display enable and vertical retrace at every read: nothing waits.
  if (port == 0x3DA) return 0x09;
  return 0xFF;
}

// --- Printer and files ---------------------------------------------------------

uint8_t WebMachine::PrinterStatus(uint8_t printer) {
  // LPT1 is the browser's printing, always ready: selected, not busy.
  return printer == 0 ? 0x90 : 0x29;
}

int WebMachine::FileOpen(const char* name, bool forWriting, int& handle, bool& isDevice) {
  OpenFile file;
  isDevice = IsPrinterName(name);
  file.printer = isDevice;
  if (!isDevice) {
    // No folder of the browser's can be seen: no file exists to be read,
    // and a file written becomes a download of that name.
    if (!forWriting || name[0] == '\0') return kIoFileNotFound;
    file.name = name;
  }
  file.open = true;
  handle = static_cast<int>(files_.size());
  files_.push_back(std::move(file));
  return 0;
}

int WebMachine::FileWrite(int handle, const uint8_t* bytes, uint16_t count) {
  if (handle < 0 || static_cast<size_t>(handle) >= files_.size() || !files_[handle].open) {
    return kIoAccessDenied;
  }
  files_[handle].bytes.insert(files_[handle].bytes.end(), bytes, bytes + count);
  return 0;
}

int WebMachine::FileClose(int handle) {
  if (handle < 0 || static_cast<size_t>(handle) >= files_.size() || !files_[handle].open) {
    return kIoAccessDenied;
  }
  OpenFile& file = files_[handle];
  file.open = false;
  if (file.printer) {
    PagePrint(file.bytes.data(), static_cast<int>(file.bytes.size()));
  } else {
    PageSave(file.name.c_str(), file.bytes.data(), static_cast<int>(file.bytes.size()));
  }
  std::vector<uint8_t>().swap(file.bytes);
  return 0;
}

// --- Program -------------------------------------------------------------------

void WebMachine::Exit(int code) {
  changed_ = true;
  Present();
  PageEnded(code);
  for (;;) PageHalt();
}

void WebMachine::Refuse(const char* message) {
  PageRefused(message);
  for (;;) PageHalt();
}
