// Mirrors the PC's 80 x 25 cell memory onto a terminal. It keeps what the
// terminal shows (or "unknown") and, at each Present, sends only the cells
// that differ from the cell memory, in one write: the shortest cursor move
// per run of changed cells, attributes only when they change, glyphs as
// UTF-8, an erase where the terminal fills it with the right background, a
// frame of some size wrapped in synchronized output. One-line scrolls go
// out as the terminal's own scroll at the margin of a scroll region that
// stays set, and the rows they empty count as blank.
//
// Every cell is drawn in its own background colour: the PC's black is sent
// as black, never left to the terminal's default background. Which row is
// the title and which are bars, the program says (SetLayout): a terminal of
// exactly 24 rows shows the screen without a title on its first row (one
// without such a title needs 25 rows); a bigger terminal shows the screen
// centred, on the terminal's own background. The title row's text is also
// the window title.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "machine/screen.h"
#include "machine/terminal/terminal_colours.h"

class TerminalRenderer {
 public:
  // Receives each frame; a frame is one call.
  using Sink = std::function<void(const char* bytes, size_t count)>;

  // backColourErase: the terminal's erases and scrolls fill with the
  // current background colour (terminfo's bce); without it they fill with
  // the default background, and blanks in a colour go out as spaces.
  TerminalRenderer(ColourDepth depth, bool backColourErase, Sink sink);

  // The terminal's size in cells; 0 x 0 (size unknown) counts as 80 x 25. The
  // next Present repaints everything, or shows the notice that the terminal
  // is too small.
  void Resize(int cols, int rows);
  // The rows the program gives its title and its bars; until it says, none.
  void SetLayout(const ScreenLayout& layout);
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
  // Sends what changed since the last frame (the screen as the PC hands it
  // out); nothing at all when nothing did.
  void Present(const ScreenState& image);

  // Smaller than 80 x 24: the notice stands instead of the screen.
  bool TooSmall() const { return tooSmall_; }
  // The line that stands on a terminal smaller than 80 x 24.
  static std::string SmallNotice(int cols, int rows);
  // That line wrapped at spaces into rows of at most `cols` characters (a
  // word longer than that is cut), as the terminal shows it.
  static std::vector<std::string> SmallNoticeLines(int cols, int rows);

 private:
  // What shown_ holds besides cell words (char | attr << 8) and blanks left
  // by an erase (see ErasedIn): the terminal may show anything there; a row
  // emptied by a scroll not sent yet.
  static constexpr uint32_t kUnknown = 0xFFFFFFFF;
  static constexpr uint32_t kFreed = 0xFFFFFFFD;
  static constexpr int kMaxPendingScrolls = kScreenRows;

  struct Scroll {
    int top, bottom;  // 0-based rows of the screen
    bool up;
  };

  // --- The steps of a frame.
  // A repaint after a resize or Invalidate: the terminal erased in the one
  // background an erase can show right, every cell to be sent.
  void StartOver(const ScreenState& image);
  // Shown cells with bit 7 count as unknown once its meaning changed.
  void ForgetBlinkingCells();
  // A page that moved by some rows (PgDn, PgUp) is sent as that many scrolls
  // of the rows between, when the rows it brings back outweigh the scrolls.
  void FindMovedRows(const ScreenState& image);
  void DrawRows(const ScreenState& image);
  void PlaceCursor(const ScreenState& image);
  void SendTitle(const ScreenState& image);
  void DrawNotice();
  void Send();

  // --- Looks and what the terminal shows.
  // The look of attribute `attr` on screen row `row`.
  CellLook Look(uint8_t attr, int row) const;
  // An erase in this look shows what the cell would.
  bool EraseShows(const CellLook& look) const;
  // Whether the terminal's cell, as shown_ has it, looks like `cell`.
  bool Shows(uint32_t shown, const uint8_t* cell, int row) const;
  // The first column of `row` that differs, or -1.
  int FirstDifference(const ScreenState& image, int row) const;
  void SetLook(const CellLook& look);
  void ForgetCells(uint32_t as);

  // --- Finding a moved page.
  // What a row weighs: whether the terminal shows it right already, what it
  // costs to send, roughly (the bytes of its glyphs up to its last
  // non-blank cell; 0 for a blank row, which is left out), and its first
  // non-blank column.
  struct RowFacts {
    bool same[kScreenRows];
    int cost[kScreenRows];
    int first[kScreenRows];
  };
  // A move of the rows top..bottom by `rows`, and the bytes it saves.
  struct PageMove {
    int gain = 0;
    int top = 0, bottom = 0, rows = 0;
    bool up = true;
  };
  // Fills facts.same; returns how many shown rows differ.
  int MarkSameRows(const ScreenState& image, RowFacts& facts) const;
  // Fills facts.cost and facts.first.
  void WeighRows(const ScreenState& image, RowFacts& facts) const;
  // Whether screen row `row` is what the terminal shows on row `from`.
  bool ShowsRowAt(const ScreenState& image, const RowFacts& facts, int row, int from) const;
  // The rows that moving the page by `rows` brings back and what that
  // saves; a gain of 0 when it brings back none.
  PageMove WeighMove(const ScreenState& image, const RowFacts& facts, int rows, bool up) const;

  // --- Drawing a row.
  void DrawRow(const ScreenState& image, int row);
  // Erases from col to the row's end in `look`.
  void EraseToEnd(int col, int row, const CellLook& look);
  // Back to the saved cursor, when it stands on this row in this cell's
  // look and that is shorter than a move and a switch of look.
  void RestoreSavedIfShorter(int col, int row, const CellLook& look);
  // Takes the cursor to cell col: a cursor move, or writing again the equal
  // cells before it (from the cursor on this row, or from the row's start)
  // when that takes fewer bytes. Those cells must share a look: the one in
  // force, or the cell's own, which is switched to before them instead of
  // after.
  void ReachCell(const ScreenState& image, int row, int col, const CellLook& look);
  // The bytes of reaching col by writing again the cells from `start` (with
  // the move to the row's start when start is 0), in the cheaper of the two
  // looks; SIZE_MAX when neither can.
  size_t RewriteBytes(const ScreenState& image, int row, int start, int col,
                      const CellLook& look) const;
  // Writes cells col..end-1 of the row as glyphs in the current look.
  void WriteCells(const ScreenState& image, int row, int col, int end);
  // The bytes of those cells, or -1 when one of them has a look other than
  // `as` or is not shown as it should be.
  int RewriteCost(const ScreenState& image, int row, int col, int end, const CellLook& as) const;
  // The columns from the returned one to the row's end are blanks that an
  // erase to the end of the line shows right; kScreenCols when none are.
  int BlankTail(const ScreenState& image, int row) const;

  // --- The cursor and the scroll region.
  int TermRow(int row) const { return row - firstRow_ + originRow_; }
  void MoveTo(int col, int row);
  // The shortest bytes that take the cursor from where it is (or from
  // fromCol, fromRow) to col, row.
  std::string MoveSequence(int col, int row) const;
  std::string MoveSequenceFrom(int fromCol, int fromRow, int col, int row) const;
  void AppendCursorTo(std::string& out, int col, int row) const;
  void SetRegion(int top, int bottom);
  void EmitScrolls(const ScreenState& image);
  // Whether the blanks that a scroll brings in show as a cell in `look`.
  bool BlanksScrollIn(const CellLook& look) const;
  // Sets the look the scrolls go out in.
  void ChooseScrollLook(const ScreenState& image);

  ColourDepth depth_;
  bool backColourErase_;
  Sink sink_;
  CellLook looks_[2][256];  // LookOf for each attribute, with and without blink

  // The terminal's size and where the screen stands on it.
  int termCols_ = kScreenCols, termRows_ = kScreenRows;
  bool tooSmall_ = false;
  int firstRow_ = 0;                   // the first screen row shown
  int originCol_ = 0, originRow_ = 0;  // the terminal cell of that row's first column
  bool fullWidth_ = true;              // the screen's rows reach the terminal's right edge
  bool fillsTerminal_ = true;          // and its rows are all the terminal's rows

  // What Invalidate sets (the constructor calls it): nothing of the terminal
  // is known before the first frame.
  bool repaint_;  // clear the terminal and send every cell
  bool dirty_;
  bool bell_ = false;
  Scroll scrolls_[kMaxPendingScrolls];  // waiting for the next frame, in order
  int scrollCount_;
  uint32_t shown_[kScreenCols * kScreenRows];  // char | attr << 8, or one of the k values
  bool blink_ = true;                          // bit 7's meaning in the frame being drawn
  bool blinkShown_ = true;                     // ...and in the shown cells
  uint8_t textAttr_ = 0x07;                    // without colours: the text's attribute
  // The terminal's cursor and attributes as the frames so far left them.
  bool cursorKnown_;
  int cursorCol_ = 0, cursorRow_ = 0;  // screen coordinates
  int cursorVisible_;                  // -1 unknown, 0 hidden, 1 shown
  bool lookKnown_;
  CellLook look_;
  // The cursor and look that the terminal keeps saved (DECSC): where the
  // bottom row was last written, so that a frame comes back there in two
  // bytes instead of a cursor position and a switch of look.
  bool savedKnown_;
  int savedCol_ = 0, savedRow_ = 0;
  CellLook savedLook_;
  bool regionKnown_;  // the scroll region, 0-based terminal rows
  int regionTop_ = 0, regionBottom_ = kScreenRows - 1;
  int titleRow_ = -1;     // 0-based; -1: none
  uint32_t barRows_ = 0;  // bit r: row r (0-based) is a bar
  bool titleKnown_;       // the window title is titleSent_
  std::string titleSent_;
  std::string frame_;
};
