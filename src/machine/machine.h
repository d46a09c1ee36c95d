// The PC as the console layer sees it: video memory, the BIOS services, two
// I/O ports, one word of low memory, the keyboard, the printer, the bell, a
// clock, files and the way the program ends. Everything above src/machine
// reaches the hardware through this interface only, so the same console code
// runs on every PC: the simulated one (tests, zine80-sim), the terminal's
// (zine80) and the browser's.
#pragma once

#include <cstdint>

#include "machine/screen.h"

// The four general registers of a BIOS call; only what our calls use.
struct Registers {
  uint16_t ax = 0;
  uint16_t bx = 0;
  uint16_t cx = 0;
  uint16_t dx = 0;

  uint8_t Ah() const { return static_cast<uint8_t>(ax >> 8); }
  uint8_t Al() const { return static_cast<uint8_t>(ax & 0xFF); }
  uint8_t Bh() const { return static_cast<uint8_t>(bx >> 8); }
  uint8_t Bl() const { return static_cast<uint8_t>(bx & 0xFF); }
  uint8_t Ch() const { return static_cast<uint8_t>(cx >> 8); }
  uint8_t Cl() const { return static_cast<uint8_t>(cx & 0xFF); }
  uint8_t Dh() const { return static_cast<uint8_t>(dx >> 8); }
  uint8_t Dl() const { return static_cast<uint8_t>(dx & 0xFF); }
  void SetAh(uint8_t v) { ax = static_cast<uint16_t>((ax & 0x00FF) | (v << 8)); }
  void SetAl(uint8_t v) { ax = static_cast<uint16_t>((ax & 0xFF00) | v); }
};

// Segments of the two kinds of text screen.
constexpr uint16_t kMonoSegment = 0xB000;
constexpr uint16_t kColourSegment = 0xB800;

// I/O result codes that file operations hand back (0 is success).
constexpr int kIoFileNotFound = 2;
constexpr int kIoPathNotFound = 3;
constexpr int kIoTooManyFiles = 4;
constexpr int kIoAccessDenied = 5;
constexpr int kIoDiskWrite = 101;  // a disk write that did not take every byte
// A device's critical error is 150 + its code.
constexpr int kIoDeviceWriteFault = 160;  // 150 + 10: write fault (printer off line)
constexpr int kIoDeviceNotReady = 152;    // 150 + 2: device not ready

// An event beyond the keyboard, which the front end puts in the keyboard
// buffer as kEventWord (key_codes.h): a click on a cell of the screen, or
// the browser's Back or Forward to the body line its address names.
enum class EventKind : uint8_t { None, Click, Back, Forward };
struct FrontEndEvent {
  EventKind kind = EventKind::None;
  uint8_t col = 0, row = 0;  // Click: the cell, 1-based
  uint16_t line = 0;         // Back, Forward: the line the address names (0: none)
};

// What the status row (row 25) is doing, for a front end that shows more
// than the cells: a soft keyboard while it asks, a screen reader's news.
enum class StatusRowUse : uint8_t { HelpBar, Message, Question, Field };

// The rows of the program's screen as a front end needs them: the row whose
// text names the screen (a window's title; the row a 24-row terminal leaves
// out) and the bars (rows of one colour across, reversed without colours).
// Rows 1..25; 0 for none.
struct ScreenLayout {
  uint8_t titleRow = 0;
  uint32_t barRows = 0;  // bit r - 1 for row r
};

class Machine {
 public:
  virtual ~Machine() = default;

  // --- Video -------------------------------------------------------------
  // BIOS video services, interrupt 10h. The functions used are 00h (set mode,
  // clears the screen), 01h (cursor shape), 02h (cursor position), 03h (read
  // cursor position and shape), 06h/07h (scroll a window up/down), 08h (read
  // the character and attribute under the cursor), 0Fh (read mode), 10h/03h
  // (bit 7: blink or bright background), 12h and 1Ch (EGA/VGA probes).
  // Registers not set by a function keep their values, as on a PC.
  virtual void VideoBios(Registers& r) = 0;
  // One 16-bit store into video memory: character in the low byte, attribute
  // in the high byte. A store outside the 4,000 bytes of the screen is dropped.
  virtual void StoreVideoWord(uint16_t segment, uint16_t offset, uint16_t word) = 0;
  virtual uint16_t LoadVideoWord(uint16_t segment, uint16_t offset) = 0;
  virtual uint8_t PortIn(uint16_t port) = 0;
  virtual void PortOut(uint16_t port, uint8_t value) = 0;
  // Masking of maskable interrupts (CLI / STI) around a retrace-timed store.
  virtual void DisableInterrupts() = 0;
  virtual void EnableInterrupts() = 0;

  // --- Memory and mouse ----------------------------------------------------
  // A 16-bit word of conventional memory; used for the interrupt vector table.
  virtual uint16_t ReadMemoryWord(uint16_t segment, uint16_t offset) = 0;
  // The mouse driver, interrupt 33h.
  virtual void MouseDriver(Registers& r) = 0;

  // --- Keyboard ------------------------------------------------------------
  // Interrupt 16h function 01h: true when a key word is waiting.
  virtual bool KeyWaiting() = 0;
  // Interrupt 16h function 00h: waits for a key and returns its BIOS word,
  // scan code in the high byte and ASCII code in the low byte.
  virtual uint16_t ReadKey() = 0;
  // True once Ctrl-Break has been pressed; the flag stays set.
  virtual bool BreakPending() = 0;
  // The event of the last kEventWord that ReadKey returned (kind None when
  // none stood beside it).
  virtual FrontEndEvent LastEvent() = 0;

  // --- Sound, time ---------------------------------------------------------
  virtual void Bell() = 0;
  // Waits ms milliseconds. Keys typed meanwhile stay queued.
  virtual void Sleep(uint16_t ms) = 0;

  // --- Printer -------------------------------------------------------------
  // Interrupt 17h function 02h: the status byte of printer `printer` (0 = LPT1).
  virtual uint8_t PrinterStatus(uint8_t printer) = 0;

  // --- Files ---------------------------------------------------------------
  // Opens `name` (NUL-terminated, as the user typed it) for reading when
  // forWriting is false (an entry of that name must exist, not a folder; it
  // is not read, and needs not be readable) or creates/empties it for
  // writing. The device name LPT1 (any case) is the printer. Returns an I/O
  // result code; on success sets handle and tells whether it is a device.
  virtual int FileOpen(const char* name, bool forWriting, int& handle, bool& isDevice) = 0;
  // Writes count bytes; returns an I/O result code (kIoDiskWrite when the disk
  // took fewer bytes, a device code when the printer failed).
  virtual int FileWrite(int handle, const uint8_t* bytes, uint16_t count) = 0;
  virtual int FileClose(int handle) = 0;

  // --- Program -------------------------------------------------------------
  // The command tail: the words of the command line joined by single spaces.
  virtual const char* CommandTail() = 0;
  // Each byte that the console writes as text output (not as direct cell
  // stores). A terminal keeps the output since the last key read so that the
  // program's last words can stand on the shell's screen after the end.
  virtual void ConsoleEcho(uint8_t byte) = 0;
  // Ends the program with the exit code. Does not return.
  [[noreturn]] virtual void Exit(int code) = 0;
  // Refuses to run: `message` (one line) goes to standard error, exit code 1.
  [[noreturn]] virtual void Refuse(const char* message) = 0;

  // --- What the program tells its front end --------------------------------
  // Once at start, before the screen is painted.
  virtual void SetScreenLayout(const ScreenLayout& layout) = 0;
  // The body line to start on, as the front end was asked (0: the top).
  virtual uint16_t StartLine() = 0;
  // After each repaint: the cells that show a link's digit, as
  // (row - 1) * 80 + col - 1, in reading order.
  virtual void LinkCellsShown(const uint16_t* cells, int count) = 0;
  // The body line on the top text row, after each key the program acted on.
  virtual void PlaceShown(uint16_t topLine) = 0;
  // A link was followed to the line now on the top text row.
  virtual void LinkFollowed(uint16_t topLine) = 0;
  // The status row's first `columns` cells now serve as `use`.
  virtual void StatusRowShows(StatusRowUse use, uint8_t columns) = 0;
};

// The machine the program runs on; set by each executable's main (or a test)
// before anything else runs.
extern Machine* machine;
