#include "machine/terminal/terminal_renderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "machine/terminal/terminal_colours.h"

namespace {

constexpr const char* kSyncOn = "\x1b[?2026h";
constexpr const char* kSyncOff = "\x1b[?2026l";

// A renderer whose frames land in `frames`, over a cell memory of spaces in
// attribute 07h, already shown once.
class RendererTest : public ::testing::Test {
 protected:
  explicit RendererTest(ColourDepth depth = ColourDepth::Ansi16)
      : renderer(depth,
                 [this](const char* bytes, size_t count) { frames.emplace_back(bytes, count); }) {
    for (int i = 0; i < 4000; i += 2) {
      cells[i] = ' ';
      cells[i + 1] = 0x07;
    }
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
  ScreenImage image;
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
  // The blanks of the cleared screen need no writing: the first cell written
  // brings the attribute.
  Put(9, 4, "abc", 0x07);
  EXPECT_EQ(Frame(), "\x1b[5;10H\x1b[37;40mabc");
  // Two runs on one row: the second is reached by moving right; the start of
  // the next row by a line feed and a carriage return; a row further away
  // needs a cursor position.
  Put(2, 6, "xy", 0x07);
  Put(40, 6, "z", 0x07);
  Put(0, 7, "w", 0x07);
  Put(5, 12, "v", 0x07);
  EXPECT_EQ(Frame(), "\x1b[7;3Hxy\x1b[36Cz\n\rw\x1b[13;6Hv");
}

TEST_F(RendererTest, AShortGapOfEqualCellsIsWrittenOver) {
  Put(0, 3, "ab cd", 0x07);
  Frame();
  // Two equal cells between two changes are written again (two bytes, where
  // a move takes four); eleven are passed with a move.
  Put(0, 3, "xb yd", 0x07);
  Put(15, 3, "z", 0x07);
  EXPECT_EQ(Frame(), "\rxb y\x1b[11Cz");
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
  EXPECT_EQ(Frame(), "\x1b[4;80H\x1b[37;40ma\x1b[5Hb");
}

TEST_F(RendererTest, GlyphsGoOutAsUtf8) {
  Put(0, 0, std::string("\xC9\x01\x00\xDB\xE1", 5), 0x07);
  EXPECT_EQ(Frame(), "\x1b[37;40m\xE2\x95\x94\xE2\x98\xBA \xE2\x96\x88\xC3\x9F");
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
}

TEST_F(RendererTest, AWiderTerminalGetsNoErase) {
  renderer.Resize(100, 30);
  Put(0, 5, "Hello, a line of text", 0x07);
  Frame();
  Put(0, 5, std::string(80, ' '), 0x07);
  EXPECT_EQ(Count(Frame(), "\x1b[K"), 0);
}

TEST_F(RendererTest, AOneLineScrollGoesOutAsTheTerminalsScroll) {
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
  // A screen that may show anything gets the whole screen as its region
  // again before it is painted anew.
  renderer.Invalidate();
  std::string f = Frame();
  EXPECT_EQ(f.rfind("\x1b[0m\x1b[r\x1b[H\x1b[2J", 0), 0u) << f;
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
  // A page that keeps no row is painted over in place: a line feed between
  // rows at most, no reverse index.
  for (int row = 1; row <= 23; ++row) Put(0, row, text(row + 100), 0x0F);
  f = Frame();
  EXPECT_LE(Count(f, "\n"), 22) << f;
  EXPECT_EQ(Count(f, "\x1bM"), 0) << f;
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
}

TEST_F(RendererTest, SwitchingBitSevenRedrawsOnlyTheCellsWithIt) {
  Put(0, 0, "a", 0x9F);
  Put(1, 0, "b", 0x1F);
  EXPECT_EQ(Frame(), "\x1b[5;97;44ma\x1b[25mb");
  image.blinkEnabled = false;
  renderer.MarkChanged();
  EXPECT_EQ(Frame(), "\r\x1b[104ma");
}

TEST_F(RendererTest, TheBellGoesOutEvenWithoutChanges) {
  renderer.Bell();
  ASSERT_EQ(Frame(), "\a");
  EXPECT_EQ(frames[0], "\a") << "no frame brackets around a bell alone";
}

TEST_F(RendererTest, ASmallTerminalShowsTheNoticeUntilItGrows) {
  Put(0, 3, "Page text", 0x07);
  renderer.Resize(60, 20);
  std::string f = Frame();
  // Cut into rows of the terminal's width: lines do not wrap.
  std::string notice = "zine80 needs a terminal of at least 80 x 25; this one is 60x20";
  EXPECT_NE(f.find("\x1b[1H" + notice.substr(0, 60)), std::string::npos) << f;
  EXPECT_NE(f.find("\x1b[2H" + notice.substr(60)), std::string::npos) << f;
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

class MonochromeRendererTest : public RendererTest {
 protected:
  MonochromeRendererTest() : RendererTest(ColourDepth::Monochrome) {}
};

TEST_F(MonochromeRendererTest, AttributesHaveTheMonochromeMeanings) {
  Put(0, 0, "n", 0x07);
  Put(1, 0, "i", 0x0F);
  Put(2, 0, "u", 0x01);
  Put(3, 0, "r", 0x70);
  Put(4, 0, "h", 0x00);  // not displayed: a blank
  Put(5, 0, "o", 0x1E);  // no MDA meaning: normal video
  EXPECT_EQ(Frame(), "n\x1b[1mi\x1b[22;4mu\x1b[24;7mr\x1b[27m \x1b[1mo");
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
      {0x07, ColourDepth::Monochrome, true, ""},
      {0x0F, ColourDepth::Monochrome, true, "\x1b[1m"},
      {0x01, ColourDepth::Monochrome, true, "\x1b[4m"},
      {0x09, ColourDepth::Monochrome, true, "\x1b[1;4m"},
      {0x70, ColourDepth::Monochrome, true, "\x1b[7m"},
      {0x87, ColourDepth::Monochrome, true, "\x1b[5m"},
      {0xF0, ColourDepth::Monochrome, true, "\x1b[5;7m"},
      {0x88, ColourDepth::Monochrome, true, ""},
  };
  for (const SgrCase& c : cases) {
    std::string out;
    AppendSgr(out, true, CellLook{}, LookOf(c.attr, c.depth, c.blinkEnabled), c.depth);
    EXPECT_EQ(out, c.sgr) << "attribute " << std::hex << int(c.attr);
  }
  EXPECT_TRUE(LookOf(0x88, ColourDepth::Monochrome, true).invisible);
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
      {0x000000, 16},  {0xFFFFFF, 231}, {0x0000AA, 19},  {0xAA5500, 130},
      {0x555555, 240}, {0xAAAAAA, 248}, {0xFF5555, 203}, {0x55FFFF, 87},
  };
  for (const Case& c : cases) EXPECT_EQ(Nearest256(c.rgb), c.index) << std::hex << c.rgb;
}

TEST(TerminalColours, DepthComesFromTheEnvironment) {
  struct Case {
    const char* colorTerm;
    const char* term;
    const char* noColor;
    ColourDepth depth;
  };
  const std::vector<Case> cases = {
      {"truecolor", "xterm-256color", nullptr, ColourDepth::TrueColour},
      {"24bit", "xterm", nullptr, ColourDepth::TrueColour},
      {nullptr, "xterm-256color", nullptr, ColourDepth::Indexed256},
      {"yes", "tmux-256color", nullptr, ColourDepth::Indexed256},
      {nullptr, "xterm", nullptr, ColourDepth::Ansi16},
      {nullptr, "linux", "", ColourDepth::Ansi16},  // an empty NO_COLOR does not count
      {"truecolor", "xterm-256color", "1", ColourDepth::Monochrome},
      {nullptr, "dumb", nullptr, ColourDepth::Monochrome},
      {"truecolor", nullptr, nullptr, ColourDepth::Monochrome},
      {nullptr, "", nullptr, ColourDepth::Monochrome},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseColourDepth(c.colorTerm, c.term, c.noColor), c.depth)
        << (c.colorTerm ? c.colorTerm : "(unset)") << " / " << (c.term ? c.term : "(unset)")
        << " / " << (c.noColor ? c.noColor : "(unset)");
  }
}

}  // namespace
