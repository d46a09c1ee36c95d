#include "machine/terminal/terminal_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "machine/blank_cells.h"
#include "machine/terminal/terminal_colours.h"
#include "support/viewer_layout.h"
#include "viewer/colour_schemes.h"

namespace {

constexpr const char* kSyncOn = "\x1b[?2026h";
constexpr const char* kSyncOff = "\x1b[?2026l";

// A renderer whose frames land in `frames`, over a cell memory of spaces in
// attribute 07h, already shown once.
class RendererTest : public ::testing::Test {
 protected:
  explicit RendererTest(ColourDepth depth = ColourDepth::Ansi16, bool backColourErase = true)
      : renderer(depth, backColourErase,
                 [this](const char* bytes, size_t count) { frames.emplace_back(bytes, count); }) {
    renderer.SetLayout(ViewerLayout());
    BlankCells(cells);
    image.cells = cells;
    renderer.Present(image);
    frames.clear();
  }

  // Text at (col, row), 0-based, in attr.
  void Put(int col, int row, const std::string& text, uint8_t attr) {
    for (size_t i = 0; i < text.size(); ++i) {
      cells[row * 160 + (col + static_cast<int>(i)) * 2] = static_cast<uint8_t>(text[i]);
      cells[row * 160 + (col + static_cast<int>(i)) * 2 + 1] = attr;
    }
    renderer.MarkChanged();
  }

  // The one frame that Present sends, without the synchronized-output
  // brackets; "" when it sends nothing. Fails when it sends more than one.
  std::string Frame() {
    frames.clear();
    renderer.Present(image);
    if (frames.empty()) return "";
    EXPECT_EQ(frames.size(), 1u) << "one Present, one write";
    std::string f = frames[0];
    if (f.rfind(kSyncOn, 0) == 0 && f.size() >= 16 && f.compare(f.size() - 8, 8, kSyncOff) == 0) {
      return f.substr(8, f.size() - 16);
    }
    return f;
  }

  // Moves the rows top..bottom of the cell memory as the video BIOS scroll
  // does (the freed row blank in attr 07h) and tells the renderer.
  void ScrollCells(int top, int bottom, bool up) {
    if (up) {
      std::memmove(cells + top * 160, cells + (top + 1) * 160,
                   static_cast<size_t>((bottom - top) * 160));
    } else {
      std::memmove(cells + (top + 1) * 160, cells + top * 160,
                   static_cast<size_t>((bottom - top) * 160));
    }
    Put(0, up ? bottom : top, std::string(80, ' '), 0x07);
    renderer.ScrollRows(top, bottom, up);
  }

  static int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }

  uint8_t cells[4000];
  ScreenState image;
  std::vector<std::string> frames;
  TerminalRenderer renderer;
};

TEST_F(RendererTest, NothingChangedSendsNothing) {
  EXPECT_EQ(Frame(), "");
  // A store of the same values marks the image changed but changes nothing.
  Put(0, 0, " ", 0x07);
  EXPECT_TRUE(Frame().empty());
  EXPECT_TRUE(frames.empty()) << "not even the synchronized-output brackets";
}

TEST_F(RendererTest, OnlyChangedCellsWithOneMovePerRun) {
  // The blanks of the cleared screen need no writing, and the screen was
  // erased in the text's look, which stays in force.
  Put(9, 4, "abc", 0x07);
  EXPECT_EQ(Frame(), "\x1b[5;10Habc");
  // Two runs on one row: the second is reached by moving right; the start of
  // the next row by a line feed and a carriage return; a row further away
  // needs a cursor position.
  Put(2, 6, "xy", 0x07);
  Put(40, 6, "z", 0x07);
  Put(0, 7, "w", 0x07);
  Put(5, 12, "v", 0x07);
  EXPECT_EQ(Frame(), "\x1b[7;3Hxy\x1b[36Cz\n\rw\x1b[13;6Hv");
}

TEST_F(RendererTest, AFrameStartsOnARowInTheLookItLeftOff) {
  // A change in another look above one in the current look: the rows are
  // drawn from the second, so that the look is switched once, not twice.
  Put(10, 2, "a", 0x4F);
  Put(0, 5, "b", 0x07);
  EXPECT_EQ(Frame(), "\x1b[6Hb\x1b[3;11H\x1b[97;41ma");
}

TEST_F(RendererTest, OnlyTheTextRowsChooseTheEraseLook) {
  // The text rows' cells half in 1Fh, half in 07h: a tie, which goes to the
  // lower attribute. The bars, all 1Fh, take no part, not even one cell.
  for (int row = 1; row <= 11; ++row) Put(0, row, std::string(80, ' '), 0x1F);
  Put(0, 12, std::string(40, ' '), 0x1F);
  Put(0, 0, std::string(80, ' '), 0x1F);
  Put(0, 24, std::string(80, ' '), 0x1F);
  renderer.Invalidate();
  const std::string f = Frame();
  EXPECT_EQ(f.rfind("\x1b[0m\x1b[r\x1b[37;40m\x1b[H\x1b[2J", 0), 0u) << f;
}

TEST_F(RendererTest, AShortGapOfEqualCellsIsWrittenOver) {
  Put(0, 3, "ab cd", 0x07);
  Frame();
  // Two equal cells between two changes are written again (two bytes, where
  // a move takes four); eleven are passed with a move.
  Put(0, 3, "xb yd", 0x07);
  Put(15, 3, "z", 0x07);
  EXPECT_EQ(Frame(), "\rxb y\x1b[11Cz");
  // Four equal cells cost what the move costs: they are written again.
  Put(20, 5, "abcdefgh", 0x07);
  Frame();
  Put(20, 5, "Abcde", 0x07);
  Put(25, 5, "F", 0x07);
  EXPECT_EQ(Frame(), "\x1b[8DAbcdeF");
}

TEST_F(RendererTest, AttributesAreSentOnlyWhenTheyChange) {
  Put(0, 2, "ab", 0x1F);
  Put(2, 2, "c", 0x4E);
  Put(3, 2, "d", 0x4E);
  std::string f = Frame();
  EXPECT_EQ(f, "\x1b[3H\x1b[97;44mab\x1b[93;41mcd");
  // The next frame starts from the attribute the last one left.
  Put(10, 2, "e", 0x4E);
  EXPECT_EQ(Frame(), "\x1b[6Ce");
}

TEST_F(RendererTest, ALastColumnWriteLeavesTheCursorUnknown) {
  // Without auto-wrap the cursor stays on column 80: the next row's first
  // cell needs a cursor position even though it follows in memory.
  Put(79, 3, "a", 0x07);
  Put(0, 4, "b", 0x07);
  EXPECT_EQ(Frame(), "\x1b[4;80Ha\x1b[5Hb");
}

TEST_F(RendererTest, GlyphsGoOutAsUtf8) {
  Put(0, 1, std::string("\xC9\x01\x00\xDB\xE1", 5), 0x07);
  EXPECT_EQ(Frame(), "\n\xE2\x95\x94\xE2\x98\xBA \xE2\x96\x88\xC3\x9F");
}

TEST_F(RendererTest, ABlankTailIsErased) {
  Put(0, 5, "Hello, a line of text that reaches far to the right", 0x07);
  Frame();
  Put(0, 5, "Hi" + std::string(78, ' '), 0x07);
  // Back to the row's start, the equal H again (shorter than a move), then
  // the new cell and the erase.
  EXPECT_EQ(Frame(), "\rHi\x1b[K");
  // Over a blue background an erase could show the terminal's own
  // background: the blanks are written.
  Put(0, 7, std::string(20, 'x'), 0x1F);
  Frame();
  Put(0, 7, std::string(20, ' '), 0x1F);
  std::string f = Frame();
  EXPECT_EQ(Count(f, "\x1b[K"), 0) << f;
  EXPECT_EQ(Count(f, " "), 20) << f;
  // A row whose blank tail is in its own look, not the next row's, is erased
  // in that look.
  const std::string line = "Hello, a line of text that reaches far to the right";
  Put(0, 9, line + std::string(80 - line.size(), ' '), 0x1F);
  Frame();
  Put(0, 9, "Hi" + std::string(78, ' '), 0x1F);
  f = Frame();
  EXPECT_EQ(Count(f, "\x1b[K"), 1) << f;
  EXPECT_EQ(Count(f, " "), 0) << f;
}

TEST_F(RendererTest, AWiderTerminalGetsNoErase) {
  renderer.Resize(100, 30);
  Put(0, 5, "Hello, a line of text", 0x07);
  Frame();
  Put(0, 5, std::string(80, ' '), 0x07);
  EXPECT_EQ(Count(Frame(), "\x1b[K"), 0);
}

TEST_F(RendererTest, AOneLineScrollGoesOutAsTheTerminalsScroll) {
  std::string f;
  for (int row = 1; row <= 23; ++row) {
    Put(0, row, "Line " + std::to_string(row) + " of the document", 0x0F);
  }
  Frame();
  // Line down: rows 2..24 up by one, the new line painted on row 24. The
  // scroll region is set once and stays; a line feed on its bottom margin
  // moves it up, and the row it brings in is blank already: only the new
  // line's text follows, without an erase.
  ScrollCells(1, 23, true);
  Put(0, 23, "Line 24 of the document", 0x0F);
  EXPECT_EQ(Frame(), "\x1b[2;24r\x1b[24H\nLine 24 of the document");
  ScrollCells(1, 23, true);
  Put(0, 23, "Line 25 of the document", 0x0F);
  EXPECT_EQ(Frame(), "\n\rLine 25 of the document");
  // Line up: rows move down by a reverse index on the top margin, the new
  // line on row 2.
  ScrollCells(1, 23, false);
  Put(0, 1, "Line 2 of the document", 0x0F);
  EXPECT_EQ(Frame(), "\x1b[22A\x1bM\rLine 2 of the document");
  // With the cursor in the last column the scroll goes out from the row's
  // start, where a line feed cannot be taken for a wrap.
  image.cursorVisible = true;
  image.cursorCol = 79;
  image.cursorRow = 5;
  renderer.MarkChanged();
  Frame();
  ScrollCells(1, 23, true);
  Put(0, 23, "Line 26 of the document", 0x0F);
  f = Frame();
  EXPECT_EQ(f.rfind("\x1b[24H\n", 0), 0u) << f;
  image.cursorVisible = false;
  // A screen that may show anything gets the whole screen as its region
  // again before it is painted anew.
  renderer.Invalidate();
  f = Frame();
  // The erase is in the look of the attribute most cells carry (the blanks
  // of 07h), which the terminal fills with.
  EXPECT_EQ(f.rfind("\x1b[0m\x1b[r\x1b[37;40m\x1b[H\x1b[2J", 0), 0u) << f;
}

TEST_F(RendererTest, AScrollBringsItsRowInTheFreedRowsLook) {
  // Text rows in blue, and the last cell drawn in grey: the look in force is
  // grey when the page scrolls, but the freed row is blank in blue. The look
  // is switched to blue before the line feed, so that the row comes in blank
  // in blue without a single space or erase.
  for (int row = 1; row <= 23; ++row) Put(0, row, "Line " + std::to_string(row), 0x1F);
  Put(0, 24, "status", 0x07);
  Frame();
  Put(10, 24, "x", 0x07);
  Frame();
  std::memmove(cells + 160, cells + 320, 22 * 160);
  Put(0, 23, std::string(80, ' '), 0x1F);
  renderer.ScrollRows(1, 23, true);
  const std::string f = Frame();
  EXPECT_NE(f.find("\x1b[97;44m"), std::string::npos) << f;
  EXPECT_LT(f.find("\x1b[97;44m"), f.find('\n')) << f;
  EXPECT_EQ(Count(f, " "), 0) << f;
  EXPECT_EQ(Count(f, "\x1b[K"), 0) << f;
}

TEST_F(RendererTest, MoreScrollsThanAFrameHoldsRepaintTheScreen) {
  for (int row = 1; row <= 23; ++row) Put(0, row, "Line " + std::to_string(row), 0x0F);
  Frame();
  // Key repeat outran the frames: 26 lines down before the next one.
  for (int n = 24; n < 24 + 26; ++n) {
    ScrollCells(1, 23, true);
    Put(0, 23, "Line " + std::to_string(n), 0x0F);
  }
  std::string f = Frame();
  EXPECT_NE(f.find("\x1b[2J"), std::string::npos) << f;
  EXPECT_EQ(f.find("\x1b[2;24r"), std::string::npos) << "no scroll region: " << f;
  for (int n = 27; n < 50; ++n) EXPECT_NE(f.find("Line " + std::to_string(n)), std::string::npos);
}

TEST_F(RendererTest, APageMovedByMostOfItsRowsGoesOutAsScrolls) {
  // Lines as wide as an issue's, each told apart by its number.
  auto text = [](int line) {
    return "#" + std::to_string(line) + std::string(64, static_cast<char>('a' + line % 26));
  };
  for (int row = 1; row <= 23; ++row) Put(0, row, text(row), 0x0F);
  Frame();
  // A page down as the viewer paints it: row 2 gets what row 24 showed, the
  // other rows new lines. The terminal moves rows 2..24 up by 22 line feeds
  // and gets the 22 new lines only, on blank rows: no erase.
  for (int row = 1; row <= 23; ++row) Put(0, row, text(row + 22) + std::string(10, ' '), 0x0F);
  std::string f = Frame();
  EXPECT_EQ(Count(f, "\n"), 22 + 21) << f;  // the scrolls, then a line feed between rows
  EXPECT_EQ(Count(f, "#"), 22) << f;
  EXPECT_EQ(f.find(text(23)), std::string::npos) << f;
  EXPECT_EQ(Count(f, "\x1b[K"), 0) << f;
  // And back up: row 24 gets what row 2 showed, by 22 reverse indexes.
  for (int row = 1; row <= 23; ++row) Put(0, row, text(row) + std::string(10, ' '), 0x0F);
  f = Frame();
  EXPECT_EQ(Count(f, "\x1bM"), 22) << f;
  EXPECT_EQ(Count(f, "#"), 22) << f;
  EXPECT_EQ(f.find(text(23)), std::string::npos) << f;
  // Fewer than half the rows changed: drawn in place even where they moved.
  for (int row = 1; row <= 23; ++row) Put(0, row, text(row), 0x0F);
  Frame();
  for (int row = 1; row <= 11; ++row) Put(0, row, text(row + 1), 0x0F);
  f = Frame();
  EXPECT_EQ(f.find("\x1b[2;"), std::string::npos) << "no scroll region: " << f;
  EXPECT_EQ(Count(f, "#"), 11) << f;
  // A page that keeps no row is painted over in place: a line feed between
  // rows at most, no reverse index.
  for (int row = 1; row <= 23; ++row) Put(0, row, text(row + 100), 0x0F);
  f = Frame();
  EXPECT_LE(Count(f, "\n"), 22) << f;
  EXPECT_EQ(Count(f, "\x1bM"), 0) << f;
}

TEST_F(RendererTest, APageIsMovedOnlyWhereThatSavesBytes) {
  // Rows of one byte each, moved up by one: the move costs the region, a
  // cursor move and a line feed, about 17 bytes, and saves a byte per row it
  // keeps. At 17 rows it saves nothing and the rows are drawn in place; at
  // 18 they are moved.
  for (int kept : {17, 18}) {
    for (int row = 1; row <= 23; ++row) Put(0, row, " ", 0x07);
    for (int row = 1; row <= kept + 1; ++row) Put(0, row, std::string(1, 'A' + row), 0x07);
    Frame();
    for (int row = 1; row <= kept; ++row) Put(0, row, std::string(1, 'A' + row + 1), 0x07);
    Put(0, kept + 1, " ", 0x07);
    const std::string f = Frame();
    EXPECT_EQ(f.find("\x1b[2;") != std::string::npos, kept == 18) << kept << " rows: " << f;
  }
}

TEST_F(RendererTest, TheBottomRowIsReachedAgainThroughTheSavedCursor) {
  Put(0, 10, "text", 0x0F);
  Put(70, 24, "12", 0x4F);
  // Where the bottom row was written, with its look, is saved (ESC 7) ...
  std::string f = Frame();
  EXPECT_NE(f.find("12\x1b"
                   "7"),
            std::string::npos)
      << f;
  Put(0, 10, "more", 0x0F);
  Frame();
  // ... and a later change there is reached by restoring it (ESC 8), not by
  // a cursor position and a switch of look.
  Put(71, 24, "3", 0x4F);
  EXPECT_EQ(Frame(),
            "\x1b"
            "8\b3");
}

TEST_F(RendererTest, TheCursorShowsWhereItIsOnlyWhileVisible) {
  image.cursorVisible = true;
  image.cursorCol = 23;
  image.cursorRow = 24;
  renderer.MarkChanged();
  EXPECT_EQ(Frame(), "\x1b[25;24H\x1b[?25h");
  image.cursorCol = 24;
  renderer.MarkChanged();
  EXPECT_EQ(Frame(), "\x1b[C");
  image.cursorVisible = false;
  image.cursorCol = 3;
  renderer.MarkChanged();
  EXPECT_EQ(Frame(), "\x1b[?25l");
  // After a repaint (another program may have shown it) the hidden cursor
  // is hidden again, and a visible one shown again.
  renderer.Invalidate();
  EXPECT_EQ(Count(Frame(), "\x1b[?25l"), 1);
  image.cursorVisible = true;
  renderer.MarkChanged();
  EXPECT_EQ(Frame(), "\x1b[25;4H\x1b[?25h");
  renderer.Invalidate();
  EXPECT_EQ(Count(Frame(), "\x1b[?25h"), 1);
}

TEST_F(RendererTest, SwitchingBitSevenRedrawsOnlyTheCellsWithIt) {
  Put(0, 1, "a", 0x9F);
  Put(1, 1, "b", 0x1F);
  EXPECT_EQ(Frame(), "\n\x1b[5;97;44ma\x1b[25mb");
  image.blinkEnabled = false;
  renderer.MarkChanged();
  EXPECT_EQ(Frame(), "\r\x1b[104ma");
}

TEST_F(RendererTest, TheBellGoesOutEvenWithoutChanges) {
  renderer.Bell();
  ASSERT_EQ(Frame(), "\a");
  EXPECT_EQ(frames[0], "\a") << "no frame brackets around a bell alone";
}

TEST_F(RendererTest, OnlyAFrameOfMoreThan512BytesIsSynchronized) {
  // Runs of growing length, each in a new glyph so that every cell changes,
  // make frames of every size around the limit, one of exactly 512 bytes.
  bool sawTheLimit = false;
  for (int n = 440; n <= 560; ++n) {
    Put(0, 1, std::string(static_cast<size_t>(n), static_cast<char>('a' + n % 2)), 0x07);
    std::string inner = Frame();
    ASSERT_EQ(frames.size(), 1u);
    const bool bracketed = frames[0] != inner;
    EXPECT_EQ(bracketed, inner.size() > 512) << n << " cells, a frame of " << inner.size();
    sawTheLimit = sawTheLimit || inner.size() == 512;
  }
  EXPECT_TRUE(sawTheLimit) << "no frame of exactly 512 bytes was made";
}

TEST_F(RendererTest, TheSmallNoticeWrapsAtSpacesWithinTheTerminal) {
  struct Case {
    int cols, rows;
    std::vector<std::string> lines;  // the rows drawn, from the top
  };
  const Case cases[] = {
      {60, 20, {"zine80 needs a terminal of at least 80 x 24; this one is", "60x20. Esc leaves."}},
      // The size asked for stays whole.
      {40, 10, {"zine80 needs a terminal of at least", "80 x 24; this one is 40x10. Esc leaves."}},
      {20,
       5,
       {"zine80 needs a", "terminal of at least", "80 x 24; this one is", "20x5. Esc leaves."}},
      // Fewer rows than lines: the rows there are.
      {20, 3, {"zine80 needs a", "terminal of at least", "80 x 24; this one is"}},
      // A word longer than the terminal is cut.
      {5, 4, {"zine8", "0", "needs", "a"}},
  };
  for (const Case& c : cases) {
    renderer.Resize(c.cols, c.rows);
    const std::string f = Frame();
    std::string drawn;
    for (size_t row = 0; row < c.lines.size(); ++row) {
      drawn += "\x1b[" + std::to_string(row + 1) + "H" + c.lines[row];
    }
    EXPECT_NE(f.find(drawn + "\x1b[?25l"), std::string::npos)
        << c.cols << "x" << c.rows << ": " << f;
  }
}

TEST_F(RendererTest, ASmallTerminalShowsTheNoticeUntilItGrows) {
  Put(0, 3, "Page text", 0x07);
  renderer.Resize(60, 20);
  std::string f = Frame();
  EXPECT_NE(f.find("\x1b[2H60x20. Esc leaves."), std::string::npos) << f;
  EXPECT_EQ(f.find("Page text"), std::string::npos);
  // Changes while it is too small show nothing new.
  Put(0, 4, "More", 0x07);
  EXPECT_EQ(Frame(), "");
  renderer.Resize(80, 25);
  f = Frame();
  EXPECT_NE(f.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(f.find("Page text"), std::string::npos);
  EXPECT_NE(f.find("More"), std::string::npos);
}

TEST_F(RendererTest, AnUnknownSizeIsDrawnAs80By25) {
  renderer.Resize(0, 0);
  EXPECT_FALSE(renderer.TooSmall());
  Put(0, 0, "x", 0x07);
  EXPECT_EQ(Frame().find("needs a terminal"), std::string::npos);
}

TEST(RendererBackgrounds, BlackIsSentAsBlackAndErasesOnlyWhereTheyFillWithIt) {
  // A blank row in the PC's black after text: with back-colour-erase an
  // erase in black; without it, spaces in black, and the first frame's
  // erase in the default colours counts for nothing.
  for (bool bce : {true, false}) {
    std::vector<std::string> frames;
    TerminalRenderer renderer(ColourDepth::Indexed256, bce,
                              [&](const char* b, size_t n) { frames.emplace_back(b, n); });
    renderer.SetLayout(ViewerLayout());
    uint8_t cells[4000];
    BlankCells(cells);
    ScreenState image;
    image.cells = cells;
    renderer.Present(image);
    std::string first = frames.at(0);
    EXPECT_NE(first.find("\x1b[2J"), std::string::npos) << first;
    EXPECT_EQ(first.find("\x1b[K"), std::string::npos) << first;
    if (bce) {
      EXPECT_NE(first.find("\x1b[38;5;248;48;5;16m\x1b[H\x1b[2J"), std::string::npos) << first;
      EXPECT_LT(first.size(), 100u) << "the erase shows the blanks";
    } else {
      // Every cell written, as spaces in black.
      EXPECT_NE(first.find("48;5;16m"), std::string::npos) << first;
      size_t spaces = static_cast<size_t>(std::count(first.begin(), first.end(), ' '));
      EXPECT_GE(spaces, 2000u - 25 * 4) << "a space per cell, a few passed by moves";
    }
    frames.clear();
    cells[5 * 160] = 'x';
    renderer.MarkChanged();
    renderer.Present(image);
    cells[5 * 160] = ' ';
    renderer.MarkChanged();
    frames.clear();
    renderer.Present(image);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], bce ? "\r\x1b[K" : "\r ") << (bce ? "with" : "without") << " bce";
  }
}

TEST(RendererPlacement, TwentyFourRowsDropTheTitleRowAndABigTerminalCentres) {
  struct Case {
    int cols, rows;
    const char* titleAt;  // where the title row's first cell goes, or ""
    const char* textAt;   // where a change on screen row 13, column 41 goes
  };
  const Case cases[] = {
      {80, 25, "", "\x1b[13;41H"},  // the title written from home, where the erase left the cursor
      {80, 24, "", "\x1b[12;41H"},
      {120, 40, "\x1b[8;21H", "\x1b[20;61H"},
      {81, 24, "", "\x1b[12;41H"},  // 24 rows, whatever the width
  };
  for (const Case& c : cases) {
    std::vector<std::string> frames;
    TerminalRenderer renderer(ColourDepth::Ansi16, true,
                              [&](const char* b, size_t n) { frames.emplace_back(b, n); });
    renderer.SetLayout(ViewerLayout());
    renderer.Resize(c.cols, c.rows);
    uint8_t cells[4000];
    BlankCells(cells);
    cells[0] = 'T';
    ScreenState image;
    image.cells = cells;
    renderer.Present(image);
    std::string first = frames.at(0);
    std::string where = std::to_string(c.cols) + " x " + std::to_string(c.rows);
    EXPECT_FALSE(renderer.TooSmall()) << where;
    size_t title = first.find("\x1b]2;T\x1b\\");
    ASSERT_NE(title, std::string::npos) << where << ": the window title";
    first.erase(title);
    bool titleRowShown = c.rows != 24;
    EXPECT_EQ(first.find('T') != std::string::npos, titleRowShown) << where << ": " << first;
    if (titleRowShown) {
      EXPECT_NE(first.find(std::string(c.titleAt)), std::string::npos) << first;
    }
    frames.clear();
    cells[12 * 160 + 40 * 2] = 'x';
    renderer.MarkChanged();
    renderer.Present(image);
    ASSERT_EQ(frames.size(), 1u) << where;
    EXPECT_EQ(frames[0].rfind(c.textAt, 0), 0u) << where << ": " << frames[0];
  }
  TerminalRenderer small(ColourDepth::Ansi16, true, [](const char*, size_t) {});
  small.SetLayout(ViewerLayout());
  small.Resize(80, 23);
  EXPECT_TRUE(small.TooSmall());
  small.Resize(79, 30);
  EXPECT_TRUE(small.TooSmall());
}

TEST_F(RendererTest, TheTitleRowIsTheWindowTitleInGlyphs) {
  // Control bytes go out as their glyphs; the blanks around are dropped; a
  // title that stays is not sent again.
  Put(2, 0, std::string("\x01 Issue\x7f", 8), 0x4F);
  EXPECT_NE(Frame().find("\x1b]2;\xE2\x98\xBA Issue\xE2\x8C\x82\x1b\\"), std::string::npos);
  Put(30, 10, "x", 0x07);
  EXPECT_EQ(Frame().find("\x1b]"), std::string::npos);
  renderer.Invalidate();
  EXPECT_NE(Frame().find("\x1b]2;"), std::string::npos) << "a repaint sends it again";
}

// The rows of the title and the bars are the program's to say: the window
// title comes from the row it names, a 24-row terminal leaves out only a
// title on the first row, and until the program says, no row is either.
TEST(RendererLayout, TheProgramNamesTheTitleRow) {
  std::vector<std::string> frames;
  TerminalRenderer renderer(ColourDepth::Ansi16, true,
                            [&](const char* b, size_t n) { frames.emplace_back(b, n); });
  uint8_t cells[4000];
  BlankCells(cells);
  cells[0] = 'T';
  cells[24 * 160] = 'S';
  ScreenState image;
  image.cells = cells;
  renderer.Present(image);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].find("\x1b]2;"), std::string::npos) << "no title row: no window title";
  renderer.Resize(80, 24);
  EXPECT_TRUE(renderer.TooSmall()) << "nothing may be left out";

  ScreenLayout bottom;
  bottom.titleRow = 25;
  renderer.SetLayout(bottom);
  EXPECT_TRUE(renderer.TooSmall()) << "only a title on the first row can be left out";
  renderer.Resize(80, 25);
  frames.clear();
  renderer.Present(image);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_NE(frames[0].find("\x1b]2;S\x1b\\"), std::string::npos) << frames[0];

  renderer.SetLayout(ViewerLayout());
  renderer.Resize(80, 24);
  EXPECT_FALSE(renderer.TooSmall());
}

// Without colours, on a terminal without back-colour-erase (which an erase
// in the default colours does not need).
class NoColourRendererTest : public RendererTest {
 protected:
  NoColourRendererTest() : RendererTest(ColourDepth::NoColour, false) {}
};

TEST_F(NoColourRendererTest, LooksFollowHowAttributesStandToTheText) {
  // Scheme 17's colours: text 8Fh, highlight 8Eh, bar 70h; the Find match
  // 1Ah. Bit 7 is a background here, and nothing blinks.
  for (int row = 1; row < 24; ++row) Put(0, row, std::string(80, ' '), 0x8F);
  Put(0, 0, "Title", 0x70);
  Frame();
  Put(0, 3, "n", 0x8F);
  Put(1, 3, "h", 0x8E);
  Put(2, 3, "m", 0x1A);
  EXPECT_EQ(Frame(), "\x1b[4H\x1b[27mn\x1b[1mh\x1b[22;7mm");
  Put(0, 24, "L:", 0x8F);  // on the status row, whatever its attribute
  EXPECT_EQ(Frame(),
            "\x1b[25HL:\x1b"
            "7");
  // Blanks of the text erase in the default look, on any terminal.
  Put(0, 5, "some text here", 0x8F);
  EXPECT_EQ(Frame(), "\x1b[6H\x1b[27msome text here");
  Put(0, 5, std::string(14, ' '), 0x8F);
  EXPECT_EQ(Frame(), "\r\x1b[K");
}

TEST_F(NoColourRendererTest, ANewTextAttributeRepaintsInTheRegionAlreadySet) {
  // The first frame made the whole screen the scroll region; the repaint for
  // a new text attribute (the viewer's first page after the blank screen)
  // does not set it again.
  for (int row = 1; row < 24; ++row) Put(0, row, std::string(80, ' '), 0x1F);
  Put(0, 3, "text", 0x1F);
  const std::string f = Frame();
  EXPECT_EQ(f.rfind("\x1b[0m", 0), 0u) << "a repaint: " << f;
  EXPECT_EQ(f.find("\x1b[r"), std::string::npos) << f;
}

TEST(NoColourLooks, TellApartWhatColoursDoInEveryScheme) {
  // The attributes of the title and status bars, the text, the highlight
  // colour; the prompts (1Eh), fields (1Fh), timed messages (F0h) and the
  // match highlight (1Ah) are fixed.
  struct Scheme {
    uint8_t normal, highlight, bar;
  };
  std::vector<Scheme> schemes = {{0x0F, 0x0E, 0x4F}};  // the shipped issue's own
  for (const ColourScheme& c : colourSchemes)
    schemes.push_back({c.normalAttr, c.highlightAttr, c.barAttr});
  for (const Scheme& s : schemes) {
    std::string name = "scheme " + std::to_string(&s - schemes.data() - 1);
    CellLook text = NoColourLookOf(s.normal, s.normal, false);
    EXPECT_EQ(text, CellLook{}) << name << ": the text is plain";
    CellLook highlight = NoColourLookOf(s.highlight, s.normal, false);
    EXPECT_NE(highlight, text) << name << ": the highlight stands apart";
    EXPECT_FALSE(highlight.reverse) << name;
    for (uint8_t bar : {s.bar, uint8_t{0x1E}, uint8_t{0x1F}, uint8_t{0xF0}, s.normal}) {
      EXPECT_TRUE(NoColourLookOf(bar, s.normal, true).reverse)
          << name << std::hex << " " << int(bar);
    }
    // The match (1Ah, or A1h where the text is 1Ah) stands apart from the
    // text everywhere: bold where it shares the text's background (schemes
    // 10..13), reverse video elsewhere, scheme 14 included.
    const uint8_t match = s.normal == 0x1A ? 0xA1 : 0x1A;
    const bool matchOnTextBackground = (s.normal >> 4) == 1 && s.normal != 0x1A;
    CellLook matchLook = NoColourLookOf(match, s.normal, false);
    EXPECT_NE(matchLook, text) << name << ": the match stands apart";
    EXPECT_EQ(matchLook.reverse, !matchOnTextBackground) << name;
    for (uint8_t attr : {s.normal, s.highlight, s.bar}) {
      EXPECT_FALSE(NoColourLookOf(attr, s.normal, false).blink) << name;
      EXPECT_FALSE(NoColourLookOf(attr, s.normal, true).blink) << name;
    }
  }
}

struct SgrCase {
  uint8_t attr;
  ColourDepth depth;
  bool blinkEnabled;
  const char* sgr;  // from the terminal's default look
};

TEST(TerminalColours, AttributesBecomeSgrSequences) {
  const std::vector<SgrCase> cases = {
      {0x1F, ColourDepth::Ansi16, true, "\x1b[97;44m"},
      {0x4E, ColourDepth::Ansi16, true, "\x1b[93;41m"},
      {0x70, ColourDepth::Ansi16, true, "\x1b[30;47m"},
      {0x8C, ColourDepth::Ansi16, true, "\x1b[5;91;40m"},
      {0x8C, ColourDepth::Ansi16, false, "\x1b[91;100m"},
      {0x1F, ColourDepth::TrueColour, true, "\x1b[38;2;255;255;255;48;2;0;0;170m"},
      {0x06, ColourDepth::TrueColour, true, "\x1b[38;2;170;85;0;48;2;0;0;0m"},
      {0x1F, ColourDepth::Indexed256, true, "\x1b[38;5;231;48;5;19m"},
      {0x78, ColourDepth::Indexed256, true, "\x1b[38;5;240;48;5;248m"},
  };
  for (const SgrCase& c : cases) {
    std::string out;
    AppendSgr(out, true, CellLook{}, LookOf(c.attr, c.depth, c.blinkEnabled), c.depth);
    EXPECT_EQ(out, c.sgr) << "attribute " << std::hex << int(c.attr);
  }
  // Each of the 16 colours in direct colour: the VGA palette's own values.
  const char* const kVga[16] = {"0;0;0",     "0;0;170",    "0;170;0",    "0;170;170",
                                "170;0;0",   "170;0;170",  "170;85;0",   "170;170;170",
                                "85;85;85",  "85;85;255",  "85;255;85",  "85;255;255",
                                "255;85;85", "255;85;255", "255;255;85", "255;255;255"};
  for (int n = 0; n < 16; ++n) {
    std::string out;
    const uint8_t attr = static_cast<uint8_t>(n == 0 ? 0x70 : n);
    AppendSgr(out, true, CellLook{}, LookOf(attr, ColourDepth::TrueColour, true),
              ColourDepth::TrueColour);
    EXPECT_EQ(out, std::string("\x1b[38;2;") + kVga[n] + ";48;2;" +
                       (n == 0 ? "170;170;170" : "0;0;0") + "m")
        << "colour " << n;
  }
  // From an unknown state the sequence starts with a reset.
  std::string out;
  AppendSgr(out, false, CellLook{}, LookOf(0x1F, ColourDepth::Ansi16, true), ColourDepth::Ansi16);
  EXPECT_EQ(out, "\x1b[0;97;44m");
}

TEST(TerminalColours, Nearest256UsesTheCubeAndTheGreys) {
  struct Case {
    uint32_t rgb;
    int index;
  };
  const std::vector<Case> cases = {
      // The sixteen colours of the PC, the only ones the renderer asks for.
      {0x000000, 16},  {0x0000AA, 19},  {0x00AA00, 34},  {0x00AAAA, 37},
      {0xAA0000, 124}, {0xAA00AA, 127}, {0xAA5500, 130}, {0xAAAAAA, 248},
      {0x555555, 240}, {0x5555FF, 63},  {0x55FF55, 83},  {0x55FFFF, 87},
      {0xFF5555, 203}, {0xFF55FF, 207}, {0xFFFF55, 227}, {0xFFFFFF, 231},
  };
  for (const Case& c : cases) EXPECT_EQ(Nearest256(c.rgb), c.index) << std::hex << c.rgb;
}

TEST(TerminalColours, DepthComesFromTheEnvironment) {
  struct Case {
    const char* colorTerm;
    const char* term;
    const char* noColor;
    bool known;  // terminfo describes TERM
    int colours;
    ColourDepth depth;
  };
  const std::vector<Case> cases = {
      {"truecolor", "xterm-256color", nullptr, true, 256, ColourDepth::TrueColour},
      {"24bit", "xterm", nullptr, true, 8, ColourDepth::TrueColour},
      {nullptr, "xterm-256color", nullptr, true, 256, ColourDepth::Indexed256},
      {"yes", "tmux-256color", nullptr, true, 256, ColourDepth::Indexed256},
      {nullptr, "xterm", nullptr, true, 8, ColourDepth::Ansi16},
      // Fewer than 256 colours cannot take the 256-colour indices; a direct-colour
      // description (2^24) can.
      {nullptr, "xterm-88color", nullptr, true, 88, ColourDepth::Ansi16},
      {nullptr, "odd-255", nullptr, true, 255, ColourDepth::Ansi16},
      {nullptr, "xterm-direct", nullptr, true, 0x1000000, ColourDepth::Indexed256},
      {nullptr, "linux", "", true, 8, ColourDepth::Ansi16},  // an empty NO_COLOR does not count
      // A terminal nobody describes gets what works everywhere.
      {"truecolor", "myterm-256color", nullptr, false, 0, ColourDepth::Ansi16},
      {"truecolor", "xterm-256color", "1", true, 256, ColourDepth::NoColour},
      {nullptr, "dumb", nullptr, true, 0, ColourDepth::NoColour},
      // A description without colours, or with fewer than 8, is a terminal
      // without colours, whatever COLORTERM says; 8 are enough.
      {nullptr, "vt100", nullptr, true, 0, ColourDepth::NoColour},
      {"truecolor", "vt220", nullptr, true, 0, ColourDepth::NoColour},
      {nullptr, "two-colour", nullptr, true, 2, ColourDepth::NoColour},
      {nullptr, "seven-colour", nullptr, true, 7, ColourDepth::NoColour},
      {nullptr, "eight-colour", nullptr, true, 8, ColourDepth::Ansi16},
      {"truecolor", nullptr, nullptr, false, 0, ColourDepth::NoColour},
      {nullptr, "", nullptr, false, 0, ColourDepth::NoColour},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseColourDepth(c.colorTerm, c.term, c.noColor, c.known, c.colours), c.depth)
        << (c.colorTerm ? c.colorTerm : "(unset)") << " / " << (c.term ? c.term : "(unset)")
        << " / " << (c.noColor ? c.noColor : "(unset)");
  }
}

}  // namespace
