/*
 * Drives EditField, the one-line field editor, with scripted keys on a simulated viewer and checks
 * both what it returns and what it leaves on screen row 25. The fixture starts a viewer for each
 * test, RunField queues the keys and makes the call inside the simulator, and FieldCells reads the
 * row back. A table of cases covers single fields; two further tests look at a field still waiting
 * for a key and at several fields in a row. insertMode and drawAttr live outside the fixture and
 * are touched by the field, so the tests set or check them around the calls.
 */
#include "console/line_editor.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "console/console.h"
#include "support/sim_fixture.h"
#include "viewer/viewer.h"

namespace {

// The length decides where the text ends, not a terminator, so a zero byte inside it would be
// kept.
std::string Text(const ShortString& s) {
  return std::string(reinterpret_cast<const char*>(s.bytes), s.length);
}

struct FieldResult {
  std::string text;
  // Starts at -1 because the cases expect 0 or 1, so a call that leaves it unset cannot pass.
  int16_t accepted = -1;
};

// Runs one EditField call on a started viewer with these keys.
FieldResult RunField(SimRun& run, const std::vector<SimKey>& keys, const std::string& initial,
                     uint8_t col, uint8_t maxLen) {
  FieldResult out;
  // The keys have to be queued before the run, since a field that finds none stops the run while
  // it waits.
  run->AddKeys(keys);
  run.result = run->RunPart([&] {
    ShortString offered = Str(initial.c_str());
    // The text is assigned only once EditField has returned. A run that stops for want of a key
    // leaves it empty and does not count as an exit either, so the check on exited below cannot
    // tell the two apart.
    out.text = Text(EditField(col, 25, offered, maxLen, out.accepted));
  });
  EXPECT_FALSE(run.result.exited);
  EXPECT_EQ(run->KeysLeft(), 0u) << "the field ended before its last key";
  return out;
}

// What row 25 shows from `col` on, `width` cells.
std::string FieldCells(const SimRun& run, int col, int width) {
  std::string s;
  for (int c = col; c < col + width; ++c) s += static_cast<char>(run->CharAt(c, 25));
  return s;
}

class LineEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadDocument(NumberedLines(30, "pTitle\r"));
    run = StartViewer();
  }
  SimRun run;
};

struct EditCase {
  const char* name;
  std::string initial;
  uint8_t col;
  uint8_t maxLen;
  bool insert;
  std::vector<SimKey> keys;
  std::string text;  // the result
  int cursorCol;     // where the cursor stands when the field ends
  int16_t accepted;
  // Given without trailing blanks, which the test adds up to maxLen. It can differ from text after
  // Esc, when the screen keeps the edited characters.
  std::string shown;  // what the field shows at the end
};

void PrintTo(const EditCase& c, std::ostream* os) {
  *os << c.name;
}

// The file-name field: "OUTFILE" at column 15, 28 wide; its cursor starts at
// column 22. The page-length field: column 24, 5 wide.
std::vector<EditCase> EditCases() {
  SimKey enter = Named("Enter"), esc = Named("Esc");
  return {
      {"EnterFirstKeepsOffered", "OUTFILE", 15, 28, true, {enter}, "OUTFILE", 22, 1, "OUTFILE"},
      {"EscFirst", "OUTFILE", 15, 28, true, {esc}, "OUTFILE", 22, 0, "OUTFILE"},
      // Esc gives back the offered text without repainting the field.
      {"EscAfterTyping",
       "OUTFILE",
       15,
       28,
       true,
       {Plain('x'), Plain('y'), Named("Home"), Named("Del"), esc},
       "OUTFILE",
       15,
       0,
       "y"},
      {"FirstPrintableReplaces", "OUTFILE", 15, 28, true, {Plain('a'), enter}, "a", 16, 1, "a"},
      {"EndThenAppends",
       "OUTFILE",
       15,
       28,
       true,
       {Named("End"), Plain('a'), enter},
       "OUTFILEa",
       23,
       1,
       "OUTFILEa"},
      {"HomeThenEnd",
       "OUTFILE",
       15,
       28,
       true,
       {Named("Home"), Named("End"), enter},
       "OUTFILE",
       22,
       1,
       "OUTFILE"},
      {"BackspaceFirstEditsInPlace",
       "OUTFILE",
       15,
       28,
       true,
       {Named("Backspace"), Plain('x'), enter},
       "OUTFILx",
       22,
       1,
       "OUTFILx"},
      {"TildeFirstIgnoredAndEndsFirstKeyRule",
       "OUTFILE",
       15,
       28,
       true,
       {Plain('~'), Plain('x'), enter},
       "OUTFILEx",
       23,
       1,
       "OUTFILEx"},
      {"LeftThenBackspace",
       "OUTFILE",
       15,
       28,
       true,
       {Named("Left"), Named("Left"), Named("Backspace"), enter},
       "OUTFLE",
       19,
       1,
       "OUTFLE"},
      {"HomeThenDelRemovesFirst",
       "OUTFILE",
       15,
       28,
       true,
       {Named("Home"), Named("Del"), enter},
       "UTFILE",
       15,
       1,
       "UTFILE"},
      {"InsertAtHome",
       "OUTFILE",
       15,
       28,
       true,
       {Named("Home"), Plain('x'), enter},
       "xOUTFILE",
       16,
       1,
       "xOUTFILE"},
      {"OverwriteAtHome",
       "OUTFILE",
       15,
       28,
       false,
       {Named("Home"), Plain('x'), enter},
       "xUTFILE",
       16,
       1,
       "xUTFILE"},
      {"InsToggles",
       "OUTFILE",
       15,
       28,
       true,
       {Named("Ins"), Named("Home"), Plain('x'), enter},
       "xUTFILE",
       16,
       1,
       "xUTFILE"},
      // A full field: the cursor starts on its last position.
      {"FullFieldInsertDrops",
       "12345",
       24,
       5,
       true,
       {Named("End"), Plain('9'), enter},
       "12345",
       28,
       1,
       "12345"},
      {"FullFieldOverwriteReplacesLast",
       "12345",
       24,
       5,
       false,
       {Named("End"), Plain('9'), Plain('8'), enter},
       "12348",
       28,
       1,
       "12348"},
      {"OverwriteGrowsUpToTheLastPosition",
       "123",
       24,
       5,
       false,
       {Named("End"), Plain('4'), Plain('5'), Plain('6'), enter},
       "12346",
       28,
       1,
       "12346"},
      {"RightStopsAfterLastCharacter",
       "abc",
       10,
       5,
       true,
       {Named("Home"), Named("Right"), Named("Right"), Named("Right"), Named("Right"), Plain('x'),
        enter},
       "abcx",
       14,
       1,
       "abcx"},
      {"RightStopsAtLastPosition",
       "abcde",
       10,
       5,
       true,
       {Named("Home"), Named("Right"), Named("Right"), Named("Right"), Named("Right"),
        Named("Right"), Named("Right"), enter},
       "abcde",
       14,
       1,
       "abcde"},
      {"LeftStopsAtFirstPosition",
       "ab",
       10,
       5,
       true,
       {Named("Left"), Named("Left"), Named("Left"), Named("Backspace"), Plain('x'), enter},
       "xab",
       11,
       1,
       "xab"},
      // Only the code counts: an extended key with scan code 27 ends the
      // field, but does not give back the offered text.
      {"ExtendedCode27EndsWithoutRestoring",
       "OUTFILE",
       15,
       28,
       true,
       {Plain('x'), Raw(0, 27)},
       "x",
       16,
       0,
       "x"},
      {"ExtendedCode13Accepts", "OUTFILE", 15, 28, true, {Plain('x'), Raw(0, 13)}, "x", 16, 1, "x"},
      {"ControlKeysIgnored",
       "OUTFILE",
       15,
       28,
       true,
       {Named("Tab"), Named("F1"), Plain('x'), enter},
       "OUTFILEx",
       23,
       1,
       "OUTFILEx"},
  };
}

class EditFieldKeys : public LineEditorTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditFieldKeys, TextCursorAndAccepted) {
  const EditCase& c = GetParam();
  // Set after SetUp has started the viewer, so the start cannot override the mode the case asks
  // for.
  insertMode = c.insert;
  // Any value other than 0x1F will do: the last check then shows that the field itself changed the
  // colour.
  drawAttr = 0x4F;
  FieldResult r = RunField(run, c.keys, c.initial, c.col, c.maxLen);
  EXPECT_EQ(r.text, c.text);
  EXPECT_EQ(r.accepted, c.accepted);
  EXPECT_EQ(run->CursorColumn(), c.cursorCol);
  EXPECT_EQ(run->CursorRowNumber(), 25);
  // A case's shown text must not be longer than maxLen, because the subtraction is unsigned and
  // would wrap to a huge count.
  std::string shown = c.shown + std::string(c.maxLen - c.shown.size(), ' ');
  EXPECT_EQ(FieldCells(run, c.col, c.maxLen), shown);
  for (int col = c.col; col < c.col + c.maxLen; ++col) {
    EXPECT_EQ(run->AttrAt(col, 25), 0x1F) << "column " << col;
  }
  // The cursor is visible while a field waits for a key, so this checks that it is hidden again on
  // the way out.
  EXPECT_FALSE(run->CursorShown());
  EXPECT_EQ(drawAttr, 0x1F) << "the field's colour, for the caller to restore";
}

INSTANTIATE_TEST_SUITE_P(LineEditor, EditFieldKeys, ::testing::ValuesIn(EditCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LineEditorTest, FieldWhileWaitingForAKey) {
  drawAttr = 0x4F;
  // No key: the run stops inside the field, as the user sees it.
  int16_t accepted = -1;
  run.result = run->RunPart([&] { EditField(15, 25, Str("OUTFILE"), 28, accepted); });
  EXPECT_FALSE(run.result.exited);
  EXPECT_TRUE(run->CursorShown());
  EXPECT_EQ(run->CursorColumn(), 22);
  EXPECT_EQ(run->CursorRowNumber(), 25);
  EXPECT_EQ(drawAttr, 0x1F);
  EXPECT_EQ(FieldCells(run, 15, 28), "OUTFILE" + std::string(21, ' '));
  for (int col = 15; col < 15 + 28; ++col) EXPECT_EQ(run->AttrAt(col, 25), 0x1F);
  // The field covers columns 15 to 42 (15 + 28 - 1), so 14 and 43 are its neighbours and must not
  // take its colour.
  EXPECT_NE(run->AttrAt(14, 25), 0x1F);
  EXPECT_NE(run->AttrAt(43, 25), 0x1F);
}

TEST_F(LineEditorTest, InsCarriesToTheNextField) {
  // The three expected texts below all follow from starting in insert mode, so a different start
  // ends the test here.
  ASSERT_TRUE(insertMode);
  FieldResult first = RunField(run, {Named("Ins"), Named("Enter")}, "OUTFILE", 15, 28);
  EXPECT_EQ(first.text, "OUTFILE");
  EXPECT_FALSE(insertMode);
  // The Ins of the first call is still in force, so 'x' overwrites the O. The third call presses
  // Ins again and 'x' is inserted before it.
  FieldResult second =
      RunField(run, {Named("Home"), Plain('x'), Named("Enter")}, "OUTFILE", 15, 28);
  EXPECT_EQ(second.text, "xUTFILE");
  FieldResult third =
      RunField(run, {Named("Ins"), Named("Home"), Plain('x'), Named("Enter")}, "OUTFILE", 15, 28);
  EXPECT_EQ(third.text, "xOUTFILE");
  EXPECT_TRUE(insertMode);
}

}  // namespace
