/*
 * Checks the console layer by its visible effects. Strings and numbers are tested by plain calls;
 * the rest runs inside RunPart on a simulated PC, whose cells, cursor, keys and exit code are then
 * compared with tables of expected results. Every simulated case starts a PC of its own, so no
 * window, colour or key carries over from one case to the next.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "console/console_fixture.h"

namespace {

// Takes the length from the string itself, not from a closing zero byte, so bytes beyond the
// length never reach a comparison.
std::string Text(const ShortString& s) {
  return std::string(reinterpret_cast<const char*>(s.bytes), s.length);
}

// ---------------------------------------------------------------------------
// ShortString: 255 bytes at most; what does not fit is cut off.

TEST(ShortStringAppend, TakesWhatFitsInto255Bytes) {
  struct Case {
    size_t have, add, length;
  };
  // The pairs sit around the limit: 200 + 55 just fits, 200 + 56 loses one byte, and 255 + 1 must
  // leave a full string unchanged.
  const Case cases[] = {{10, 20, 30}, {200, 55, 255}, {200, 56, 255}, {255, 1, 255}, {0, 255, 255}};
  for (const Case& c : cases) {
    const std::string head(c.have, 'a'), tail(c.add, 'b');
    ShortString s = Str(head.c_str());
    Append(s, Str(tail.c_str()));
    // The end of the tail is what gets cut: 200 + 56 must give 200 a's and 55 b's.
    EXPECT_EQ(Text(s), (head + tail).substr(0, c.length)) << c.have << " + " << c.add;
    // The same tail byte by byte, from a fresh head: a byte offered to a full string must be
    // dropped, with the same result as the append in one piece.
    s = Str(head.c_str());
    for (size_t i = 0; i < c.add; ++i) AppendChar(s, 'b');
    EXPECT_EQ(Text(s), (head + tail).substr(0, c.length)) << c.have << " + " << c.add << " chars";
  }
}

// ---------------------------------------------------------------------------
// UpperCaseChar: the letters a..z only; accented letters stay as they are.

TEST(UpperCaseChar, OnlyTheAsciiLetters) {
  // The backquote and '{' are the neighbours of a..z, '@' and '[' those of A..Z, so a range that
  // is one too wide at either end fails here.
  const uint8_t cases[][2] = {{'a', 'A'},   {'m', 'M'}, {'z', 'Z'}, {'A', 'A'}, {'Z', 'Z'},
                              {'`', '`'},   {'{', '{'}, {'@', '@'}, {'[', '['}, {0x82, 0x82},
                              {0x84, 0x84}, {'1', '1'}, {0, 0}};
  for (const auto& c : cases) EXPECT_EQ(UpperCaseChar(c[0]), c[1]) << int(c[0]);
}

// ---------------------------------------------------------------------------
// ParseNumber: the colour word and the page-length field.

struct NumberCase {
  std::string text;
  int32_t value;
  // 0 when the whole text was taken, else the 1-based position of the refused byte. A text that
  // stops too early gives one past its end: "$" gives 2.
  uint16_t errorPos;
};
// googletest finds this overload by the argument's type and uses it in failure messages; the
// quotes make an empty text or a trailing blank visible.
void PrintTo(const NumberCase& c, std::ostream* os) {
  *os << "'" << c.text << "'";
}

class ParseNumberTest : public testing::TestWithParam<NumberCase> {};

TEST_P(ParseNumberTest, ValueAndErrorPosition) {
  const NumberCase& c = GetParam();
  // No case expects 12345 or 999, so an output that ParseNumber leaves unwritten shows as a
  // mismatch. That matters most for refused texts, where value must be set to 0.
  int32_t value = 12345;
  uint16_t errorPos = 999;
  ParseNumber(Str(c.text.c_str()), value, errorPos);
  EXPECT_EQ(value, c.value);
  EXPECT_EQ(errorPos, c.errorPos);
}

// A leading $ means hexadecimal: $12 is 1 * 16 + 2 = 18. Hexadecimal may fill all 32 bits, so
// $FFFFFFFF is -1, while decimal stops at the signed range. In 2147483648 the first nine digits
// fit and the tenth overflows, hence position 10; in $100000000 the ninth digit overflows, which
// is position 10 too as the $ counts. A blank is skipped in front (" 72") but refused behind ("72
// " at position 3).
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseNumberTest,
    testing::Values(NumberCase{"0", 0, 0}, NumberCase{"18", 18, 0}, NumberCase{"19", 19, 0},
                    NumberCase{"-1", -1, 0}, NumberCase{"+7", 7, 0}, NumberCase{"007", 7, 0},
                    NumberCase{"-0", 0, 0}, NumberCase{"$12", 18, 0}, NumberCase{"$0c", 12, 0},
                    NumberCase{"$0C", 12, 0}, NumberCase{"$13", 19, 0}, NumberCase{"$48", 72, 0},
                    NumberCase{" 72", 72, 0}, NumberCase{"300", 300, 0}, NumberCase{"-57", -57, 0},
                    NumberCase{"2147483647", INT32_MAX, 0}, NumberCase{"-2147483648", INT32_MIN, 0},
                    NumberCase{"$FFFFFFFF", -1, 0},
                    // Refused: the first byte not taken, the value 0.
                    NumberCase{"", 0, 1}, NumberCase{"5x", 0, 2}, NumberCase{"5.0", 0, 2},
                    NumberCase{"72 ", 0, 3}, NumberCase{"abc", 0, 1}, NumberCase{"$", 0, 2},
                    NumberCase{"-", 0, 2}, NumberCase{"$g", 0, 2}, NumberCase{"12a", 0, 3},
                    NumberCase{"--1", 0, 2},
                    // Too large for 32 bits: refused at the digit that overflows.
                    NumberCase{"2147483648", 0, 10}, NumberCase{"4294967296", 0, 10},
                    NumberCase{"99999999999", 0, 10}, NumberCase{"$100000000", 0, 10}),
    [](const testing::TestParamInfo<NumberCase>& info) {
      // A googletest name may hold only letters, digits and underscores, so the index stands in
      // for texts such as "$12" or "-1".
      std::string name = "Case" + std::to_string(info.index);
      return name;
    });

TEST(FormatNumberTest, DecimalWithoutBlanks) {
  struct Case {
    int32_t n;
    const char* text;
  };
  // INT32_MIN has no positive counterpart in 32 bits, so a formatter that merely negates and
  // prints digits would fail on it.
  for (Case c : {Case{0, "0"}, Case{18, "18"}, Case{-57, "-57"}, Case{66, "66"},
                 Case{INT32_MIN, "-2147483648"}, Case{INT32_MAX, "2147483647"}}) {
    EXPECT_EQ(Text(FormatNumber(c.n)), c.text);
  }
}

// ---------------------------------------------------------------------------
// Command-line words, split at bytes up to 20h.

struct ArgumentCase {
  const char* name;
  std::string tail;
  std::vector<std::string> words;
};
void PrintTo(const ArgumentCase& c, std::ostream* os) {
  *os << c.name;
}

class ArgumentsTest : public testing::TestWithParam<ArgumentCase> {};

TEST_P(ArgumentsTest, CountAndEachWord) {
  const ArgumentCase& c = GetParam();
  SimConfig config;
  config.commandTail = c.tail;
  SimRun run = StartedConsole(config);
  // Neither -1 nor "unset" can be a right answer here, so a part that ends before it has stored
  // its results is noticed.
  int count = -1;
  std::vector<std::string> words;
  std::string beyond = "unset";
  run->RunPart([&] {
    count = ArgumentCount();
    for (int n = 1; n <= count; ++n) words.push_back(Text(ArgumentText(n)));
    // Asking for one word too many must give an empty text; with an empty tail this asks for word
    // 1.
    beyond = Text(ArgumentText(count + 1));
  });
  EXPECT_EQ(count, static_cast<int>(c.words.size()));
  EXPECT_EQ(words, c.words);
  EXPECT_EQ(beyond, "");
}

// A hex escape in a literal swallows every hex digit after it. The y, z and $ that follow the
// escapes here end them; a letter from a to f in their place would change the byte.
INSTANTIATE_TEST_SUITE_P(
    Tails, ArgumentsTest,
    testing::Values(ArgumentCase{"Empty", "", {}}, ArgumentCase{"OnlyBlanks", "  \t ", {}},
                    ArgumentCase{"One", "19", {"19"}},
                    ArgumentCase{"SpacesAround", "  3   4 ", {"3", "4"}},
                    ArgumentCase{"TabSeparates", "a\tb", {"a", "b"}},
                    ArgumentCase{"ControlByteSeparates", "x\x01y\x1Fz", {"x", "y", "z"}},
                    // 21h and above, high bytes too, belong to a word.
                    ArgumentCase{"HighBytesAreWordBytes", "!\xFF$ \x7F", {"!\xFF$", "\x7F"}}),
    [](const testing::TestParamInfo<ArgumentCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Ctrl-Break: ^C and a line end at the cursor, exit code 255.

TEST(CtrlBreak, AtAKeyReadOrAConsoleWriteEndsWith255) {
  struct Case {
    const char* name;
    bool atKeyRead;   // else the break is seen by KeyPressed and then a write
    size_t keysLeft;  // the key after the break (and the 0000h word if unread)
  };
  for (Case c : {Case{"KeyRead", true, 1}, Case{"ConsoleWrite", false, 2}}) {
    SimRun run = StartedConsole();
    run->AddKeys({SimKey::CtrlBreak(), Plain('a')});
    // The break ends the program inside the console call, so control must not come back to the
    // line that sets this flag; RunPart reports the exit instead.
    bool returned = false;
    SimResult result = run->RunPart([&] {
      SetTextMode();
      GotoCell(5, 3);
      if (c.atKeyRead) {
        ReadRawKey();
      } else {
        // KeyPressed notices the break without ending the program or taking a key from the queue.
        // The write that follows ends it, which is why two keys are left in this case and one
        // after a key read.
        EXPECT_TRUE(KeyPressed());
        ConsoleWriteText("hello");
      }
      returned = true;
    });
    EXPECT_FALSE(returned) << c.name;
    EXPECT_TRUE(result.exited) << c.name;
    EXPECT_EQ(result.code, 255) << c.name;
    // ^C lands at the cursor, columns 5 and 6 of row 3. The two blanks show that none of "hello"
    // was written, and the line end then puts the cursor at column 1 of row 4.
    EXPECT_EQ(Chars(run, 3, 5, 8), "^C  ") << c.name;
    EXPECT_EQ(run->CursorColumn(), 1) << c.name;
    EXPECT_EQ(run->CursorRowNumber(), 4) << c.name;
    EXPECT_EQ(run->KeysLeft(), c.keysLeft) << c.name;
  }
}

// ---------------------------------------------------------------------------
// InsertLine and DeleteLine inside a window.

struct LineCase {
  const char* name;
  bool insert;
  // Rows 4..11 after the operation, columns 10..20 (the window) and 9, 21
  // (outside it): letters of the rows they came from, ' ' for a new row.
  std::string window;
};
void PrintTo(const LineCase& c, std::ostream* os) {
  *os << c.name;
}

class WindowLines : public testing::TestWithParam<LineCase> {};

// The window is columns 10..20, rows 5..10; the cursor on its second row
// (screen row 6).
TEST_P(WindowLines, MoveOnlyTheWindowFromTheCursorRowDown) {
  const LineCase& c = GetParam();
  SimRun run = StartedConsole();
  FillRowsWithLetters(run, 1, 25);
  run->RunPart([&] {
    SetWindow(10, 5, 20, 10);
    GotoCell(3, 2);
    // Differs from the 07h of the filled rows, so the attribute tells a newly blanked row from one
    // that was moved.
    drawAttr = 0x1F;
    if (c.insert) {
      InsertLine();
    } else {
      DeleteLine();
    }
    EXPECT_EQ(WhereColumn(), 3);
    EXPECT_EQ(WhereRow(), 2);
    SetWindow(1, 1, 80, 25);
  });
  for (int row = 4; row <= 11; ++row) {
    // window[0] is row 4, so the string also covers rows 4 and 11, just outside the window, which
    // must keep their D and K.
    char from = c.window[row - 4];
    std::string expected(11, from);
    EXPECT_EQ(Chars(run, row, 10, 20), expected) << "row " << row;
    EXPECT_EQ(run->AttrAt(10, row), from == ' ' ? 0x1F : 0x07) << "row " << row;
    EXPECT_EQ(run->AttrAt(20, row), from == ' ' ? 0x1F : 0x07) << "row " << row;
    EXPECT_EQ(Chars(run, row, 9, 9), std::string(1, static_cast<char>('A' + row - 1)));
    EXPECT_EQ(Chars(run, row, 21, 21), std::string(1, static_cast<char>('A' + row - 1)));
  }
}

INSTANTIATE_TEST_SUITE_P(Operations, WindowLines,
                         testing::Values(LineCase{"Insert", true, "DE FGHIK"},
                                         LineCase{"Delete", false, "DEGHIJ K"}),
                         [](const testing::TestParamInfo<LineCase>& info) {
                           return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------
// ConsoleWrite: wrapping at the window's right edge, scrolling at its bottom.

struct WriteCase {
  const char* name;
  uint8_t left, top, right, bottom;  // the window
  // Counted from the window's corner, unlike the cells and the final cursor below, which are
  // screen positions: (9, 3) in a window that starts at (11, 3) is screen cell (19, 5).
  uint8_t col, row;                  // the cursor in it
  std::string text;
  // Screen cells to check afterwards: (col, row, character).
  std::vector<std::tuple<int, int, char>> cells;
  int cursorCol, cursorRow;  // screen position afterwards
};
void PrintTo(const WriteCase& c, std::ostream* os) {
  *os << c.name;
}

class ConsoleWriteTest : public testing::TestWithParam<WriteCase> {};

TEST_P(ConsoleWriteTest, WrapsAndScrollsInsideTheWindow) {
  const WriteCase& c = GetParam();
  SimRun run = StartedConsole();
  FillRowsWithLetters(run, 1, 25);
  run->RunPart([&] {
    drawAttr = 0x2E;
    SetWindow(c.left, c.top, c.right, c.bottom);
    GotoCell(c.col, c.row);
    ConsoleWriteText(c.text.c_str());
  });
  for (const auto& [col, row, ch] : c.cells) {
    EXPECT_EQ(static_cast<char>(run->CharAt(col, row)), ch) << "(" << col << ", " << row << ")";
  }
  EXPECT_EQ(run->CursorColumn(), c.cursorCol);
  EXPECT_EQ(run->CursorRowNumber(), c.cursorRow);
}

// In WindowWrapsAndScrolls, X and Y fill columns 19 and 20 of row 5, the window's last row. The
// wrap scrolls rows 3..5, so X and Y end up in row 4, Z starts the new row 5 at column 11, and row
// 3 shows the D of row 4. Columns 10 and 21 and rows 2 and 6 must keep their letters.
INSTANTIATE_TEST_SUITE_P(
    Texts, ConsoleWriteTest,
    testing::Values(
        WriteCase{
            "WithinARow", 1, 1, 80, 25, 3, 2, "ab", {{3, 2, 'a'}, {4, 2, 'b'}, {5, 2, 'B'}}, 5, 2},
        WriteCase{"WrapsToTheNextRow",
                  1,
                  1,
                  80,
                  25,
                  79,
                  4,
                  "xyz",
                  {{79, 4, 'x'}, {80, 4, 'y'}, {1, 5, 'z'}, {2, 5, 'E'}},
                  2,
                  5},
        // At the bottom of the screen the wrap scrolls everything up a row.
        WriteCase{
            "ScrollsAtTheBottom",
            1,
            1,
            80,
            25,
            79,
            25,
            "xyz",
            {{79, 24, 'x'}, {80, 24, 'y'}, {1, 24, 'Y'}, {1, 25, 'z'}, {2, 25, ' '}, {1, 1, 'B'}},
            2,
            25},
        WriteCase{"LineEndScrollsAtTheBottom",
                  1,
                  1,
                  80,
                  25,
                  1,
                  25,
                  "q\r\n",
                  {{1, 24, 'q'}, {1, 25, ' '}, {1, 23, 'X'}},
                  1,
                  25},
        // In a window, only the window scrolls; the text wraps at its edge.
        WriteCase{"WindowWrapsAndScrolls",
                  11,
                  3,
                  20,
                  5,
                  9,
                  3,
                  "XYZ",
                  {{19, 4, 'X'},
                   {20, 4, 'Y'},
                   {11, 5, 'Z'},
                   {12, 5, ' '},
                   {11, 3, 'D'},
                   {10, 3, 'C'},
                   {21, 5, 'E'},
                   {11, 2, 'B'},
                   {11, 6, 'F'}},
                  12,
                  5},
        WriteCase{"CarriageReturnGoesToTheWindowsLeftEdge",
                  11,
                  3,
                  20,
                  5,
                  5,
                  1,
                  "a\rb",
                  {{15, 3, 'a'}, {11, 3, 'b'}},
                  12,
                  3}),
    [](const testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

TEST(ConsoleWriteBell, ByteSevenRingsWithoutACell) {
  SimRun run = StartedConsole();
  FillRowsWithLetters(run, 1, 25);
  run->RunPart([] {
    GotoCell(1, 1);
    SoundBell();
  });
  EXPECT_EQ(run->Bells(), 1);
  // Row 1 was full of A's: a bell byte treated as a character would have replaced the first one
  // and moved the cursor to column 2.
  EXPECT_EQ(Chars(run, 1, 1, 2), "AA");
  EXPECT_EQ(run->CursorColumn(), 1);
}

}  // namespace
