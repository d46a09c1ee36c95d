/*
 * Checks the direct screen-memory output and the video BIOS calls of the console against simulated
 * VGA, CGA and monochrome adapters. Most tests follow one path: configure a simulator, start the
 * console on it, run one console function inside RunPart, then compare the screen memory or the
 * simulator's log of BIOS calls, port accesses and stores. Because the log grows as the test runs,
 * it is cleared between steps that are checked separately. The detection tests begin from a bare
 * simulator instead, and look at the shared video variables that DetectVideo fills in.
 */
#include "console/screen_cells.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "console/console_fixture.h"

namespace {

// ---------------------------------------------------------------------------
// MakeAttr: ((bg << 4) | fg) & FFh.

TEST(MakeAttr, ForegroundLowBackgroundHighOutOfRangeSpills) {
  struct Case {
    uint8_t fg, bg, attr;
  };
  // The foreground is not masked before it is merged, so its high bits land in the background: 20
  // is 0x14, and with background 1 the result is 0x14 | 0x10 = 0x14. A background above 15 loses
  // its high bits at the end: 16 << 4 is 0x100, which leaves only the foreground, 0x07.
  const Case cases[] = {
      {15, 1, 0x1F},  {14, 1, 0x1E},  {10, 1, 0x1A},  {0, 15, 0xF0},  {0, 7, 0x70},
      {15, 8, 0x8F},  {7, 16, 0x07},  {0, 17, 0x10},  {20, 1, 0x14},  {0, 0, 0x00},
      {15, 15, 0xFF}, {255, 0, 0xFF}, {0, 255, 0xF0}, {31, 16, 0x1F},
  };
  for (const Case& c : cases) {
    // The casts to int make the message show numbers, as a uint8_t would be streamed as a
    // character.
    EXPECT_EQ(MakeAttr(c.fg, c.bg), c.attr) << "fg " << int(c.fg) << " bg " << int(c.bg);
  }
}

// ---------------------------------------------------------------------------
// WriteAt: consecutive cells from one offset, no clipping, cursor untouched.

struct WriteCase {
  const char* name;
  VideoAdapter adapter;
  // Both count from 1, so the top left cell is (1, 1) and the bottom right one is (80, 25).
  uint8_t col, row;
  std::string text;
  // The cells that change, in order from the first: (col, row) of each.
  std::vector<std::pair<int, int>> cells;
};
void PrintTo(const WriteCase& c, std::ostream* os) {
  *os << c.name;
}

class WriteAtCells : public testing::TestWithParam<WriteCase> {};

// Takes a copy of the whole screen, applies the listed cells to it by hand and compares every byte
// with the real screen, so a store outside the listed cells fails as well as a missing one.
TEST_P(WriteAtCells, WritesExactlyTheseCellsAndLeavesTheCursor) {
  const WriteCase& c = GetParam();
  SimConfig config;
  config.adapter = c.adapter;
  SimRun run = StartedConsole(config);
  // Puts the cursor at a known place that the cases do not write to, so a cursor dragged along by
  // the text would show.
  run->RunPart([] { SetCursorPos(5, 7); });
  uint8_t before[kScreenBytes];
  std::memcpy(before, run->Memory(), kScreenBytes);
  // Drops the entries made by the start and by SetCursorPos, so that the counts below cover
  // WriteAt alone.
  run->ClearLog();
  run->RunPart([&] { WriteAt(c.col, c.row, 0x4E, Str(c.text.c_str())); });

  uint8_t expected[kScreenBytes];
  std::memcpy(expected, before, kScreenBytes);
  // Has to stop the test on a mismatch, because the loop uses one index for both the cells and the
  // text.
  ASSERT_EQ(c.cells.size(), c.text.size());
  for (size_t i = 0; i < c.cells.size(); ++i) {
    // A row is 80 cells of 2 bytes, the character first and its attribute after it. Column 80 of
    // row 3 is at 2 * 160 + 79 * 2 = 478 and column 1 of row 4 at 480, so text running past the
    // right edge simply goes on in the next row.
    int at = (c.cells[i].second - 1) * 160 + (c.cells[i].first - 1) * 2;
    expected[at] = static_cast<uint8_t>(c.text[i]);
    expected[at + 1] = 0x4E;
  }
  for (int at = 0; at < kScreenBytes; ++at) {
    EXPECT_EQ(run->Memory()[at], expected[at])
        << "cell (" << (at % 160) / 2 + 1 << ", " << at / 160 + 1 << ")"
        << (at % 2 ? " attribute" : " character");
  }
  // One store per character and no BIOS call: the cursor is not asked or moved.
  EXPECT_EQ(Entries(run, {"store"}).size(), c.text.size());
  // The call to front() is evaluated only when the expectation fails, and then the list has at
  // least one entry.
  EXPECT_TRUE(Entries(run, {"int10"}).empty()) << Entries(run, {"int10"}).front();
  EXPECT_EQ(run->CursorColumn(), 5);
  EXPECT_EQ(run->CursorRowNumber(), 7);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, WriteAtCells,
    testing::Values(
        WriteCase{
            "TenAt75WrapsToTheNextRow",
            VideoAdapter::Vga,
            75,
            3,
            "0123456789",
            {{75, 3}, {76, 3}, {77, 3}, {78, 3}, {79, 3}, {80, 3}, {1, 4}, {2, 4}, {3, 4}, {4, 4}}},
        WriteCase{"EmptyWritesNothing", VideoAdapter::Vga, 10, 10, "", {}},
        WriteCase{"LastCellOnly", VideoAdapter::Vga, 80, 25, " ", {{80, 25}}},
        WriteCase{"FirstCell", VideoAdapter::Vga, 1, 1, "A", {{1, 1}}},
        // The retrace wait changes the timing, not the cells.
        WriteCase{
            "CgaWrapsTheSame", VideoAdapter::Cga, 79, 12, "xyz", {{79, 12}, {80, 12}, {1, 13}}},
        // On a monochrome adapter the cells are at B000h; a store to B800h
        // would leave the simulated screen as it was.
        WriteCase{"MonoScreen", VideoAdapter::Mono, 2, 25, "ok", {{2, 25}, {3, 25}}}),
    [](const testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// DetectVideo and the EGA/VGA probes.

const char kReadMode[] = "int10 ax=0F?? bx=???? cx=???? dx=????";
// The probes are listed in the order IsEgaVga makes them, and it stops at the first one that is
// answered. Question marks stand for register digits the test does not fix.
const char kProbe1[] = "int10 ax=1C00 bx=???? cx=0007 dx=????";
const char kProbe2[] = "int10 ax=1200 bx=??32 cx=???? dx=????";
// AH 12h with AL as the second probe left it (00h: it did not answer).
const char kProbe3[] = "int10 ax=1200 bx=??10 cx=FFFF dx=????";

struct DetectCase {
  const char* name;
  VideoAdapter adapter;
  // The number of the probe that gets an answer, 1 to 3, or -1 when none does.
  int answeringProbe;
  uint16_t segment;
  uint8_t snowCheck;
  bool egaVga;
  // This also applies to the monochrome case: DetectVideo makes no probe there, but a direct call
  // of IsEgaVga still goes through all three.
  std::vector<std::string> probes;  // the BIOS calls of one IsEgaVga
};
void PrintTo(const DetectCase& c, std::ostream* os) {
  *os << c.name;
}

class DetectVideoTest : public testing::TestWithParam<DetectCase> {};

TEST_P(DetectVideoTest, SegmentSnowCheckAndTheProbesInOrder) {
  const DetectCase& c = GetParam();
  SimConfig config;
  config.adapter = c.adapter;
  config.answeringProbe = c.answeringProbe;
  config.record = true;
  SimRun run = MakeSim(config);
  run->RunPart([] {
    videoSegment = targetSegment = 0x1234;  // not left over from another test
    // 99 and 7 are results no case expects, so a value DetectVideo failed to set would be noticed.
    targetOffset = 99;
    snowCheck = 7;
    DetectVideo();
  });
  EXPECT_EQ(videoSegment, c.segment);
  EXPECT_EQ(targetSegment, c.segment);
  EXPECT_EQ(targetOffset, 0);
  EXPECT_EQ(snowCheck, c.snowCheck);
  EXPECT_EQ(IsColourScreen(), c.segment == kColourSegment);
  // The mode read comes first in each case and the probes follow only on a colour screen: the
  // "AnswersTheSecond" case expects the mode read, kProbe1 and kProbe2, the "Mono" case the mode
  // read alone.
  std::vector<std::string> expected = {kReadMode};
  if (c.segment == kColourSegment)
    expected.insert(expected.end(), c.probes.begin(), c.probes.end());
  ExpectEntries(Entries(run, {"int10"}), expected);

  // IsEgaVga asks the BIOS anew on every call.
  for (int call = 0; call < 2; ++call) {
    // Without this the second round would also see the calls of the first.
    run->ClearLog();
    bool answer = false;
    run->RunPart([&] { answer = IsEgaVga(); });
    EXPECT_EQ(answer, c.egaVga) << "call " << call;
    ExpectEntries(Entries(run, {"int10"}), c.probes);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Adapters, DetectVideoTest,
    testing::Values(
        // Mode 7 decides at once: no probe is made.
        DetectCase{
            "Mono", VideoAdapter::Mono, -1, kMonoSegment, 0, false, {kProbe1, kProbe2, kProbe3}},
        DetectCase{"VgaAnswersTheFirst", VideoAdapter::Vga, 1, kColourSegment, 0, true, {kProbe1}},
        DetectCase{
            "AnswersTheSecond", VideoAdapter::Vga, 2, kColourSegment, 0, true, {kProbe1, kProbe2}},
        DetectCase{"AnswersTheThird",
                   VideoAdapter::Vga,
                   3,
                   kColourSegment,
                   0,
                   true,
                   {kProbe1, kProbe2, kProbe3}},
        // No answer: neither EGA nor VGA, and every cell waits for a retrace.
        DetectCase{"CgaAnswersNone",
                   VideoAdapter::Cga,
                   -1,
                   kColourSegment,
                   1,
                   false,
                   {kProbe1, kProbe2, kProbe3}}),
    [](const testing::TestParamInfo<DetectCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The retrace wait on a CGA: the status port read, one cell at a time.

struct RetraceCase {
  const char* name;
  // Bit 0 reports the horizontal retrace and bit 3 the vertical one. A list may be shorter than
  // the number of reads: RetraceWaitPerCell gives a single 08h and reads it twice.
  std::vector<uint8_t> status;    // what port 3DAh answers, in turn
  std::vector<std::string> cell;  // the record of one cell store
};
void PrintTo(const RetraceCase& c, std::ostream* os) {
  *os << c.name;
}

class RetraceWait : public testing::TestWithParam<RetraceCase> {};

// The first read decides: with bit 3 set the cell is stored at once. Otherwise the wait runs until
// bit 0 has been seen clear and then set. For 01, 01, 00, 00, 01 the first two reads fall in a
// blank already under way, the next two in the display period, and the fifth opens the new blank
// in which the store is made.
TEST_P(RetraceWait, MasksReadsUntilTheRetraceStoresAndUnmasks) {
  const RetraceCase& c = GetParam();
  SimConfig config;
  config.adapter = VideoAdapter::Cga;
  config.statusPort = c.status;
  SimRun run = StartedConsole(config);
  // The wait is made only when snowCheck is set, so without it the expected port reads could not
  // occur.
  ASSERT_EQ(snowCheck, 1);
  run->RunPart([] { WriteAt(1, 1, 0x1F, Str("A")); });
  // The space in "in " matters, since the int10 entries begin with the same two letters. The
  // stored word has the attribute in its high byte and the character in its low byte: 1Fh and 'A'
  // (41h) give 1F41.
  ExpectEntries(Entries(run, {"cli", "sti", "in ", "store"}), c.cell);
}

INSTANTIATE_TEST_SUITE_P(
    StatusSequences, RetraceWait,
    testing::Values(
        // Bit 3, vertical retrace: the cell is stored at once.
        RetraceCase{
            "VerticalRetrace", {0x08}, {"cli", "in 03DA 08", "store B800:0000 1F41", "sti"}},
        RetraceCase{
            "VerticalAndHorizontal", {0x09}, {"cli", "in 03DA 09", "store B800:0000 1F41", "sti"}},
        // A horizontal blank under way is let pass, then the next one begins.
        RetraceCase{"BlankUnderWayThenNext",
                    {0x01, 0x01, 0x00, 0x00, 0x01},
                    {"cli", "in 03DA 01", "in 03DA 01", "in 03DA 00", "in 03DA 00", "in 03DA 01",
                     "store B800:0000 1F41", "sti"}},
        RetraceCase{"DisplayingThenHorizontal",
                    {0x00, 0x01},
                    {"cli", "in 03DA 00", "in 03DA 01", "store B800:0000 1F41", "sti"}},
        // Once waiting for the horizontal retrace, bit 3 is not looked at.
        RetraceCase{"VerticalIgnoredWhileWaiting",
                    {0x00, 0x08, 0x08, 0x01},
                    {"cli", "in 03DA 00", "in 03DA 08", "in 03DA 08", "in 03DA 01",
                     "store B800:0000 1F41", "sti"}}),
    [](const testing::TestParamInfo<RetraceCase>& info) { return std::string(info.param.name); });

TEST(RetraceWaitPerCell, InterruptsAreMaskedForOneCellAtATime) {
  SimConfig config;
  config.adapter = VideoAdapter::Cga;
  config.statusPort = {0x08};
  SimRun run = StartedConsole(config);
  // Starts in the last column to cross a row end as well: column 80 is at 79 * 2 = 158 = 9Eh and
  // the next cell at A0h. Each cell has its own cli and sti, so interrupts can get in between two
  // characters.
  run->RunPart([] { WriteAt(80, 1, 0x70, Str("ab")); });
  ExpectEntries(Entries(run, {"cli", "sti", "in ", "store"}),
                {"cli", "in 03DA 08", "store B800:009E 7061", "sti", "cli", "in 03DA 08",
                 "store B800:00A0 7062", "sti"});
}

TEST(RetraceWaitPerCell, EgaVgaAndMonoStoreWithoutWaiting) {
  for (VideoAdapter adapter : {VideoAdapter::Vga, VideoAdapter::Mono}) {
    SimConfig config;
    config.adapter = adapter;
    SimRun run = StartedConsole(config);
    run->RunPart([] { WriteAt(1, 2, 0x07, Str("xy")); });
    std::string seg = adapter == VideoAdapter::Mono ? "B000" : "B800";
    // The filter still asks for cli, sti and port reads, so the two stores standing alone prove
    // that none of those took place.
    ExpectEntries(Entries(run, {"cli", "sti", "in ", "store"}),
                  {"store " + seg + ":00A0 0778", "store " + seg + ":00A2 0779"});
  }
}

// ---------------------------------------------------------------------------
// Attribute bit 7: bright backgrounds and blinking.

struct Bit7Case {
  const char* name;
  VideoAdapter adapter;
  // Passed to the functions as it is, and it alone selects the register: types 0, 4 and 255 write
  // nothing even on an adapter that could switch.
  uint8_t adapterType;
  std::vector<std::string> bright;  // the record of SetBrightBackgrounds
  std::vector<std::string> blink;   // the record of SetBlinking
};
void PrintTo(const Bit7Case& c, std::ostream* os) {
  *os << c.name;
}

class Bit7Switch : public testing::TestWithParam<Bit7Case> {};

TEST_P(Bit7Switch, WritesTheAdaptersRegisterOrNothing) {
  const Bit7Case& c = GetParam();
  SimConfig config;
  config.adapter = c.adapter;
  SimRun run = StartedConsole(config);
  run->RunPart([&] { SetBrightBackgrounds(c.adapterType); });
  // The log is not cleared first, so this also relies on StartedConsole handing over a log without
  // entries of these kinds.
  ExpectEntries(Entries(run, {"int10", "out", "in "}), c.bright);
  // The mode is expected to be on exactly when the case lists a write, because the types without
  // one leave the adapter as it was.
  EXPECT_EQ(run->BrightBackgrounds(), !c.bright.empty());
  run->ClearLog();
  run->RunPart([&] { SetBlinking(c.adapterType); });
  ExpectEntries(Entries(run, {"int10", "out", "in "}), c.blink);
  EXPECT_FALSE(run->BrightBackgrounds());
}

// The two CGA values differ only in bit 5: 29h has it set and blinks, 09h has it clear and gives
// bright backgrounds. The VGA makes the same choice through BL, 1 or 0.
INSTANTIATE_TEST_SUITE_P(
    AdapterTypes, Bit7Switch,
    testing::Values(Bit7Case{"Mono1", VideoAdapter::Mono, 1, {}, {}},
                    Bit7Case{"Cga2", VideoAdapter::Cga, 2, {"out 03D8 09"}, {"out 03D8 29"}},
                    Bit7Case{"Vga3",
                             VideoAdapter::Vga,
                             3,
                             {"int10 ax=1003 bx=??00 cx=???? dx=????"},
                             {"int10 ax=1003 bx=??01 cx=???? dx=????"}},
                    Bit7Case{"Type0", VideoAdapter::Vga, 0, {}, {}},
                    Bit7Case{"Type4", VideoAdapter::Vga, 4, {}, {}},
                    Bit7Case{"Type255", VideoAdapter::Cga, 255, {}, {}}),
    [](const testing::TestParamInfo<Bit7Case>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Cursor shapes.

struct ShapeCase {
  const char* name;
  VideoAdapter adapter;
  uint8_t showStart, showEnd;
};
void PrintTo(const ShapeCase& c, std::ostream* os) {
  *os << c.name;
}

class CursorShape : public testing::TestWithParam<ShapeCase> {};

TEST_P(CursorShape, ShowAndHideSetTheseScanLines) {
  const ShapeCase& c = GetParam();
  SimConfig config;
  config.adapter = c.adapter;
  SimRun run = StartedConsole(config);
  EXPECT_EQ(showStartLine, c.showStart);
  run->RunPart([] { HideCursor(); });
  // The cursor is hidden by a start line below its end line, 14 against 0, which appears in the
  // log as cx=0E00.
  EXPECT_EQ(run->CursorStart(), 14);
  EXPECT_EQ(run->CursorEnd(), 0);
  EXPECT_FALSE(run->CursorShown());
  run->RunPart([] { ShowCursor(); });
  EXPECT_EQ(run->CursorStart(), c.showStart);
  EXPECT_EQ(run->CursorEnd(), c.showEnd);
  EXPECT_TRUE(run->CursorShown());
  char show[64];
  // CX carries the start line in its high byte and the end line in its low byte, so the monochrome
  // 12 and 13 become 0C0D.
  std::snprintf(show, sizeof show, "int10 ax=01?? bx=???? cx=%02X%02X dx=????", c.showStart,
                c.showEnd);
  ExpectEntries(Entries(run, {"int10"}), {"int10 ax=01?? bx=???? cx=0E00 dx=????", show});
}

INSTANTIATE_TEST_SUITE_P(Adapters, CursorShape,
                         testing::Values(ShapeCase{"Mono", VideoAdapter::Mono, 12, 13},
                                         ShapeCase{"Cga", VideoAdapter::Cga, 6, 7},
                                         ShapeCase{"Vga", VideoAdapter::Vga, 6, 7}),
                         [](const testing::TestParamInfo<ShapeCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
