// Mirrors the PC's 80 x 25 cell memory onto a terminal. It keeps what the
// terminal shows (or "unknown") and, at each Present, sends only the cells
// that differ from the cell memory, in one write: one cursor move per run of
// changed cells, attributes only when they change, glyphs as UTF-8, an
// erase to the end of the line for a blank tail, the whole frame wrapped in
// synchronized output. One-line scrolls go out as the terminal's own scroll.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "machine/terminal/terminal_colours.h"

constexpr int kScreenCols = 80;
constexpr int kScreenRows = 25;

// What the terminal should show.
struct ScreenImage {
  const uint8_t* cells = nullptr;  // 4,000 bytes: character, attribute, row after row
  int cursorCol = 0;               // 0-based
  int cursorRow = 0;
  bool cursorVisible = false;
  bool blinkEnabled = true;  // attribute bit 7 blinks; else it brightens the background
};

class TerminalRenderer {
 public:
  // Receives each frame; a frame is one call.
  using Sink = std::function<void(const char* bytes, size_t count)>;

  TerminalRenderer(ColourDepth depth, Sink sink);

  ColourDepth Depth() const { return depth_; }

  // The terminal's size in cells; 0 (size unknown) counts as 80 x 25. The
  // next Present repaints everything, or shows the notice that the terminal
  // is too small.
  void Resize(int cols, int rows);
  // The terminal may show anything now: the next Present repaints all.
  void Invalidate();
  // Something changed in the image (cells, cursor, bit 7's meaning).
  void MarkChanged() { dirty_ = true; }
  // Rows top..bottom (0-based, whole rows) of the cell memory have just
  // moved by one row, up or down. The terminal is told to do the same at the
  // next Present, so that only the freed row needs to be sent.
  void ScrollRows(int top, int bottom, bool up);
  // A beep, sent with the next Present.
  void Bell();
  // Sends what changed since the last frame; nothing at all when nothing did.
  void Present(const ScreenImage& image);

  bool TooSmall() const { return tooSmall_; }
  // The line that stands on a terminal smaller than 80 x 25.
  static std::string SmallNotice(int cols, int rows);

 private:
  static constexpr uint32_t kUnknown = 0xFFFFFFFF;

  void DrawNotice();
  void DrawRow(const ScreenImage& image, int row);
  void MoveTo(int col, int row);
  void SetLook(const CellLook& look);
  void ForgetCells();

  ColourDepth depth_;
  Sink sink_;
  int termCols_ = kScreenCols, termRows_ = kScreenRows;
  bool tooSmall_ = false;
  bool repaint_ = true;  // clear the terminal and send every cell
  bool dirty_ = true;
  bool bell_ = false;
  std::string scrolls_;  // scroll commands waiting for the next frame
  int scrollCount_ = 0;
  uint32_t shown_[kScreenCols * kScreenRows];  // char | attr << 8, or kUnknown
  bool blinkShown_ = true;                     // the bit 7 meaning the shown cells were drawn with
  // The terminal's cursor and attributes as the frames so far left them.
  bool cursorKnown_ = false;
  int cursorCol_ = 0, cursorRow_ = 0;
  int cursorVisible_ = -1;  // -1 unknown, 0 hidden, 1 shown
  bool lookKnown_ = false;
  CellLook look_;
  std::string frame_;
};
