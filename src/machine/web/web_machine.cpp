#include "machine/web/web_machine.h"

#include <emscripten.h>

#include "machine/posix_files.h"

namespace {

// The longest the viewer may compute without letting the browser run (the
// print run polls for Esc after every byte).
constexpr double kLongestRunMs = 20;
// Download handles stand above the PC's own file handles.
constexpr int kFirstDownload = kFileHandles;

}  // namespace

// The page's side, in the page script (page.js): each call hands over what
// the page shows or does.
EM_JS(void, PageCommandTail, (char* buffer, int size),
      { stringToUTF8(Module.zine80CommandTail(), buffer, size); });
EM_JS(void, PagePresent, (), { Module.zine80Present(); });
EM_JS(int, PageStartLine, (), { return Module.zine80StartLine(); });
EM_JS(int, PageAdapter, (), { return Module.zine80Adapter(); });
EM_JS(void, PagePlace, (int line, int followed), { Module.zine80Place(line, followed); });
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
EM_ASYNC_JS(void, PageHalt, (), { await new Promise(function(){}); });

namespace {

// The adapter the page's address names: 1 a CGA, 2 the monochrome adapter,
// anything else a VGA.
PcConfig PageConfig() {
  PcConfig config;
  const int adapter = PageAdapter();
  config.adapter = adapter == 1   ? VideoAdapter::Cga
                   : adapter == 2 ? VideoAdapter::Mono
                                  : VideoAdapter::Vga;
  return config;
}

}  // namespace

WebMachine::WebMachine() : Pc(PageConfig()) {
  char tail[256];
  PageCommandTail(tail, sizeof tail);
  commandTail_ = tail;
  SetStartLine(static_cast<uint16_t>(PageStartLine()));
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

// --- What the viewer tells ---------------------------------------------------

void WebMachine::LinkCellsShown(const uint16_t* cells, int count) {
  bool same = count == LinkCellCount();
  for (int i = 0; same && i < count; ++i) same = cells[i] == LinkCells()[i];
  if (same) return;
  Pc::LinkCellsShown(cells, count);
  changed_ = true;
}

void WebMachine::PlaceShown(uint16_t topLine) {
  if (topLine == TopLine()) return;
  Pc::PlaceShown(topLine);
  PagePlace(topLine, 0);
}

void WebMachine::LinkFollowed(uint16_t topLine) {
  Pc::LinkFollowed(topLine);
  PagePlace(topLine, 1);
}

void WebMachine::StatusRowShows(StatusRowUse use, uint8_t columns) {
  if (use == StatusRow() && columns == StatusRowColumns()) return;
  Pc::StatusRowShows(use, columns);
  changed_ = true;
}

// --- Keyboard --------------------------------------------------------------

bool WebMachine::KeyWaiting() {
  Present();
  if (KeysBuffered() == 0 && emscripten_get_now() - lastYieldMs_ >= kLongestRunMs) Yield();
  return KeysBuffered() > 0;
}

uint16_t WebMachine::ReadKey() {
  for (;;) {
    Present();
    if (KeysBuffered() > 0) return TakeKey();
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

// --- Printer and files ---------------------------------------------------------

uint8_t WebMachine::PrinterStatus(uint8_t printer) {
  // LPT1 is the browser's printing, always ready: selected, not busy.
  return printer == 0 ? 0x90 : 0x29;
}

int WebMachine::WritePrinter(int, const uint8_t* bytes, uint16_t count) {
  printed_.insert(printed_.end(), bytes, bytes + count);
  return 0;
}

int WebMachine::ClosePrinter(int) {
  if (!printed_.empty()) PagePrint(printed_.data(), static_cast<int>(printed_.size()));
  std::vector<uint8_t>().swap(printed_);
  return 0;
}

WebMachine::Download* WebMachine::DownloadFor(int handle) {
  const int index = handle - kFirstDownload;
  if (index < 0 || static_cast<size_t>(index) >= downloads_.size()) return nullptr;
  return downloads_[index].open ? &downloads_[index] : nullptr;
}

int WebMachine::FileOpen(const char* name, bool forWriting, int& handle, bool& isDevice) {
  if (IsPrinterName(name)) return Pc::FileOpen(name, forWriting, handle, isDevice);
  // No folder of the browser's can be seen: no file exists to be read, and
  // a file written becomes a download of that name.
  isDevice = false;
  if (!forWriting || name[0] == '\0') return kIoFileNotFound;
  Download file;
  file.name = name;
  file.open = true;
  handle = kFirstDownload + static_cast<int>(downloads_.size());
  downloads_.push_back(std::move(file));
  return 0;
}

int WebMachine::FileWrite(int handle, const uint8_t* bytes, uint16_t count) {
  if (handle < kFirstDownload) return Pc::FileWrite(handle, bytes, count);
  Download* file = DownloadFor(handle);
  if (file == nullptr) return kIoAccessDenied;
  file->bytes.insert(file->bytes.end(), bytes, bytes + count);
  return 0;
}

int WebMachine::FileClose(int handle) {
  if (handle < kFirstDownload) return Pc::FileClose(handle);
  Download* file = DownloadFor(handle);
  if (file == nullptr) return kIoAccessDenied;
  file->open = false;
  PageSave(file->name.c_str(), file->bytes.data(), static_cast<int>(file->bytes.size()));
  std::vector<uint8_t>().swap(file->bytes);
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
