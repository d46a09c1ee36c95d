// The PC itself, once for every machine: the text screen's memory, the video
// mode, the cursor's position and shape, what bit 7 of an attribute means,
// the video BIOS, the CGA's ports, the interrupt-vector word of the mouse
// driver, the BIOS keyboard buffer, the file-handle table and the Ctrl-Break
// flag. A front end (the simulated PC, the terminal PC, the web PC) derives
// from it and supplies only what differs between them: where keys come from,
// the time, where the screen goes, the printer, and how the program ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "machine/machine.h"
#include "machine/screen.h"
#include "machine/video_bios.h"

struct PcConfig {
  VideoAdapter adapter = VideoAdapter::Vga;
  // Which EGA/VGA probe answers: 1 (function 1Ch), 2 (12h/32h), 3 (12h/10h)
  // or 0 for none. Vga answers the first, Cga none; Mono is never probed.
  int answeringProbe = -1;  // -1: as the adapter says
  // Values that reads of port 3DAh return, in turn and then cycling.
  std::vector<uint8_t> statusPort = {0x09};
  uint16_t mouseVector = 0;   // the offset word of interrupt vector 33h; 0: no driver
  uint16_t mouseResetAx = 0;  // what the mouse reset returns in AX
  uint8_t startAttr = 0x07;   // the attribute of the screen cells at power-on
};

// The BIOS keyboard buffer holds this many key words; keys typed into a full
// buffer are lost.
constexpr size_t kKeyBufferSize = 256;
// Files open at once; the next open fails with kIoTooManyFiles.
constexpr int kFileHandles = 16;

class Pc : public Machine {
 public:
  explicit Pc(const PcConfig& config);

  // --- What the screen shows ---------------------------------------------
  VideoAdapter Adapter() const { return config_.adapter; }
  // In the header: every cell store asks for it.
  uint16_t Segment() const {
    return config_.adapter == VideoAdapter::Mono ? kMonoSegment : kColourSegment;
  }
  const uint8_t* Cells() const { return memory_; }  // the kScreenBytes of the screen
  uint8_t* Memory() { return memory_; }
  uint8_t CharAt(int col, int row) const;  // 1-based
  uint8_t AttrAt(int col, int row) const;
  int CursorColumn() const { return cursorCol_ + 1; }
  int CursorRowNumber() const { return cursorRow_ + 1; }
  uint8_t CursorStart() const { return cursorStart_; }
  uint8_t CursorEnd() const { return cursorEnd_; }
  // The cursor shows unless bit 5 of its start line is set or its start
  // line lies below its end line.
  bool CursorShown() const;
  // Bit 7 of an attribute brightens the background; else it blinks.
  bool BrightBackgrounds() const { return brightBackgrounds_; }
  uint8_t VideoMode() const { return mode_; }
  // All of the above that a picture of the screen needs, 0-based, blinking
  // text in its visible phase.
  ScreenState Screen() const;

  // --- The keyboard buffer, as the front end types into it ----------------
  void TypeKey(uint16_t word);
  // Ctrl-Break empties the buffer, leaves the word 0000h in it and raises
  // the flag, which stays set.
  void TypeBreak();
  size_t KeysBuffered() const { return keyCount_; }
  // The oldest key word; only when KeysBuffered() > 0. Taking kEventWord
  // makes the event that stands beside it LastEvent().
  uint16_t TakeKey();
  // Types kEventWord with the event beside it; false when the buffer (or
  // the events' own) is full and the event is lost.
  bool TypeEvent(const FrontEndEvent& event);

  // --- What the program told -----------------------------------------------
  const ScreenLayout& Layout() const { return layout_; }
  void SetStartLine(uint16_t line) { startLine_ = line; }
  const uint16_t* LinkCells() const { return linkCells_; }
  int LinkCellCount() const { return linkCellCount_; }
  uint16_t TopLine() const { return topLine_; }
  int LinksFollowed() const { return linksFollowed_; }
  StatusRowUse StatusRow() const { return statusRowUse_; }
  uint8_t StatusRowColumns() const { return statusRowColumns_; }

  // --- Machine: what every PC does alike ----------------------------------
  void VideoBios(Registers& r) override;
  void StoreVideoWord(uint16_t segment, uint16_t offset, uint16_t word) override;
  uint16_t LoadVideoWord(uint16_t segment, uint16_t offset) override;
  uint8_t PortIn(uint16_t port) override;
  void PortOut(uint16_t port, uint8_t value) override;
  void DisableInterrupts() override {}
  void EnableInterrupts() override {}
  uint16_t ReadMemoryWord(uint16_t segment, uint16_t offset) override;
  void MouseDriver(Registers& r) override;
  bool BreakPending() override { return breakPending_; }
  FrontEndEvent LastEvent() override { return lastEvent_; }
  int FileOpen(const char* name, bool forWriting, int& handle, bool& isDevice) override;
  int FileWrite(int handle, const uint8_t* bytes, uint16_t count) override;
  int FileClose(int handle) override;
  void SetScreenLayout(const ScreenLayout& layout) override { layout_ = layout; }
  uint16_t StartLine() override { return startLine_; }
  void LinkCellsShown(const uint16_t* cells, int count) override;
  void PlaceShown(uint16_t topLine) override { topLine_ = topLine; }
  void LinkFollowed(uint16_t topLine) override {
    topLine_ = topLine;
    ++linksFollowed_;
  }
  void StatusRowShows(StatusRowUse use, uint8_t columns) override {
    statusRowUse_ = use;
    statusRowColumns_ = columns;
  }

 protected:
  // The picture changed: cells, the cursor or bit 7's meaning. Not called
  // for a store of the word a cell already holds.
  virtual void ScreenChanged() {}
  // The video BIOS has just scrolled `area` (before ScreenChanged).
  virtual void RowsScrolled(const ScrollArea& area, bool up) {
    (void)area;
    (void)up;
  }
  // LPT1: what stands behind the device name. An open for reading has no
  // bytes to send and only needs to succeed.
  virtual int OpenPrinter(bool forWriting, int& fd) {
    (void)forWriting;
    fd = -1;
    return 0;
  }
  virtual int WritePrinter(int fd, const uint8_t* bytes, uint16_t count) = 0;
  virtual int ClosePrinter(int fd) {
    (void)fd;
    return 0;
  }

 private:
  struct OpenFile {
    bool open = false;
    bool printer = false;
    bool writing = false;
    int fd = -1;
  };

  bool AnswersEgaVga() const;
  void SetMode(uint8_t asked);
  OpenFile* FileFor(int handle);

  PcConfig config_;
  uint8_t memory_[kScreenBytes];
  uint8_t mode_;
  int cursorCol_ = 0, cursorRow_ = 0;  // 0-based
  uint8_t cursorStart_, cursorEnd_;
  bool brightBackgrounds_ = false;
  size_t statusRead_ = 0;

  uint16_t keys_[kKeyBufferSize];
  size_t keyHead_ = 0, keyCount_ = 0;
  bool breakPending_ = false;
  // The events whose words stand in keys_, oldest first.
  FrontEndEvent events_[kKeyBufferSize];
  size_t eventHead_ = 0, eventCount_ = 0;
  FrontEndEvent lastEvent_;

  ScreenLayout layout_;
  uint16_t startLine_ = 0;
  uint16_t linkCells_[kScreenBytes / 2];
  int linkCellCount_ = 0;
  uint16_t topLine_ = 0;
  int linksFollowed_ = 0;
  StatusRowUse statusRowUse_ = StatusRowUse::HelpBar;
  uint8_t statusRowColumns_ = 0;

  OpenFile files_[kFileHandles];
};
