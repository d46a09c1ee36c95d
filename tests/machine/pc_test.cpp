// The PC model that every front end stands on: the video BIOS, the cursor,
// bit 7, the ports and the mouse vector, the keyboard buffer and the
// file-handle table, and what it tells its front end and hands it to draw.
#include "machine/pc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/key_names.h"
#include "support/scratch_folder.h"

namespace {

// A front end that only watches: it counts the picture's changes, keeps the
// scrolls and what goes to the printer, and can refuse to open the printer.
class TestPc : public Pc {
 public:
  // The default configuration lets a test write TestPc pc when the adapter does not matter; tests
  // that need a certain adapter or port setting pass their own.
  explicit TestPc(const PcConfig& config = {}) : Pc(config) {}

  // Both key calls are answered from the PC's own key buffer, so a test feeds them with TypeKey
  // and nothing waits for a real keyboard.
  bool KeyWaiting() override { return KeysBuffered() > 0; }
  uint16_t ReadKey() override { return TakeKey(); }
  void Bell() override {}
  void Sleep(uint16_t) override {}
  uint8_t PrinterStatus(uint8_t) override { return 0x90; }
  const char* CommandTail() override { return ""; }
  void ConsoleEcho(uint8_t) override {}
  // Both overrides are declared as never returning, so they have to end the program: a PC that
  // exits or refuses here takes down the whole test run, not one test.
  [[noreturn]] void Exit(int) override { std::abort(); }
  [[noreturn]] void Refuse(const char*) override { std::abort(); }

  // Counts calls of ScreenChanged. Set-up calls count too, so a test that prepares the screen sets
  // this back to 0 before the call it measures.
  int changes = 0;
  std::vector<ScrollArea> scrolls;
  std::string printed;
  // What OpenPrinter returns: 0 accepts, and any other code must come back to the caller of
  // FileOpen.
  int printerOpenCode = 0;
  int printersClosed = 0;

  // Runs one video BIOS call and drops the registers it returns. A test that checks the answer has
  // to call VideoBios with its own Registers.
  void Call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    Registers r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    VideoBios(r);
  }

 protected:
  void ScreenChanged() override { ++changes; }
  // Keeps a copy of each area in call order. The direction flag is ignored, so the scroll tests
  // prove direction from the cells alone.
  void RowsScrolled(const ScrollArea& area, bool) override { scrolls.push_back(area); }
  int OpenPrinter(bool forWriting, int& fd) override {
    // 99 is a marker that WritePrinter looks for, which proves that the PC hands back the
    // descriptor it was given. An open for reading yields -1, and the descriptor is set even when
    // the returned code is a failure.
    fd = forWriting ? 99 : -1;
    return printerOpenCode;
  }
  int WritePrinter(int fd, const uint8_t* bytes, uint16_t count) override {
    // An expectation works outside a test body as well: a wrong descriptor is recorded against
    // whichever test is running, and the call goes on.
    EXPECT_EQ(fd, 99);
    printed.append(reinterpret_cast<const char*>(bytes), count);
    return 0;
  }
  int ClosePrinter(int) override {
    ++printersClosed;
    return 0;
  }
};

// With answeringProbe at -1 the adapter decides: a VGA answers 1C00h and a CGA does not. The cases
// below use 2 for a card that answers 1200h with BL = 32h, and 3 for one that answers it with BL =
// 10h.
PcConfig Config(VideoAdapter adapter, int answeringProbe = -1) {
  PcConfig config;
  config.adapter = adapter;
  config.answeringProbe = answeringProbe;
  return config;
}

// ---------------------------------------------------------------------------
// The video BIOS, one call at a time. Before the call the cursor stands at
// column 10, row 5 (DX 0409h) with the shape 0D0Eh, on the cell 1F41h.

struct BiosCase {
  // Becomes the last part of the test's name, so it must be unique within the suite and hold
  // nothing but letters, digits or underscores.
  const char* name;
  VideoAdapter adapter;
  int answeringProbe;
  uint16_t ax, bx, cx, dx;              // on entry
  uint16_t outAx, outBx, outCx, outDx;  // on return
  bool changes;                         // the picture changed
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BiosCase. Without it a failure would show the case as raw bytes.
void PrintTo(const BiosCase& c, std::ostream* os) {
  *os << c.name;
}

class PcVideoBios : public testing::TestWithParam<BiosCase> {};

TEST_P(PcVideoBios, AnswersAndChangesAsTheAdapterDoes) {
  const BiosCase& c = GetParam();
  TestPc pc(Config(c.adapter, c.answeringProbe));
  // A row is 80 cells of two bytes, so row 4, column 9 (from 0) lies at 4 * 160 + 9 * 2 = 658. The
  // word holds the attribute 1Fh above the character 41h, and ReadCell expects it back in AX.
  pc.StoreVideoWord(pc.Segment(), 4 * 160 + 9 * 2, 0x1F41);
  // DH is the row and DL the column, both from 0, so 0409h picks the cell just stored.
  pc.Call(0x0200, 0, 0, 0x0409);
  pc.Call(0x0100, 0, 0x0D0E);
  // The store and the two cursor calls have already reported changes; without this reset the cases
  // that expect none would fail.
  pc.changes = 0;
  Registers r;
  r.ax = c.ax;
  r.bx = c.bx;
  r.cx = c.cx;
  r.dx = c.dx;
  pc.VideoBios(r);
  // All four registers are compared in every case, so a function must also leave alone those it
  // does not answer in.
  EXPECT_EQ(r.ax, c.outAx);
  EXPECT_EQ(r.bx, c.outBx);
  EXPECT_EQ(r.cx, c.outCx);
  EXPECT_EQ(r.dx, c.outDx);
  EXPECT_EQ(pc.changes > 0, c.changes);
}

constexpr VideoAdapter kVga = VideoAdapter::Vga;
constexpr VideoAdapter kCga = VideoAdapter::Cga;
constexpr VideoAdapter kMono = VideoAdapter::Mono;

// The expected registers mostly repeat the ones on entry, and the differences are the answer.
// ReadModeColour gets 5003h, which is 80 columns (50h) in AH and mode 3 in AL, and BX goes from
// FFFFh to 00FFh because BH alone is written. An unanswered probe returns every register as it
// came, which is how a caller tells.
INSTANTIATE_TEST_SUITE_P(
    Functions, PcVideoBios,
    testing::Values(
        BiosCase{"CursorShape", kVga, -1, 0x0100, 0, 0x2000, 0, 0x0100, 0, 0x2000, 0, true},
        BiosCase{"CursorPosition", kVga, -1, 0x0200, 0, 0, 0x1801, 0x0200, 0, 0, 0x1801, true},
        // Row 25 or column 80 (0-based) is off the screen.
        BiosCase{"CursorBelowTheScreen", kVga, -1, 0x0200, 0, 0, 0x1900, 0x0200, 0, 0, 0x1900,
                 false},
        BiosCase{"CursorRightOfTheScreen", kVga, -1, 0x0200, 0, 0, 0x0050, 0x0200, 0, 0, 0x0050,
                 false},
        BiosCase{"ReadCursor", kVga, -1, 0x0300, 0x1234, 0, 0, 0x0300, 0x1234, 0x0D0E, 0x0409,
                 false},
        BiosCase{"ReadCell", kVga, -1, 0x0800, 0, 0, 0, 0x1F41, 0, 0, 0, false},
        BiosCase{"ReadModeColour", kVga, -1, 0x0F00, 0xFFFF, 0, 0, 0x5003, 0x00FF, 0, 0, false},
        BiosCase{"ReadModeMono", kMono, -1, 0x0F00, 0xFF12, 0, 0, 0x5007, 0x0012, 0, 0, false},
        BiosCase{"Bit7OnVga", kVga, -1, 0x1003, 0, 0, 0, 0x1003, 0, 0, 0, true},
        BiosCase{"Bit7OnCga", kCga, -1, 0x1003, 0, 0, 0, 0x1003, 0, 0, 0, false},
        BiosCase{"Bit7OnMono", kMono, -1, 0x1003, 0, 0, 0, 0x1003, 0, 0, 0, false},
        BiosCase{"Bit7OtherSubfunction", kVga, -1, 0x1002, 0, 0, 0, 0x1002, 0, 0, 0, false},
        // The three EGA/VGA probes, each answered only by its adapter.
        BiosCase{"VgaProbe", kVga, -1, 0x1C00, 0, 7, 0, 0x1C1C, 0, 7, 0, false},
        BiosCase{"VgaProbeOnCga", kCga, -1, 0x1C00, 0, 7, 0, 0x1C00, 0, 7, 0, false},
        BiosCase{"AddressingProbe", kVga, 2, 0x1200, 0x0032, 0, 0, 0x1212, 0x0032, 0, 0, false},
        BiosCase{"AddressingProbeUnanswered", kVga, 1, 0x1200, 0x0032, 0, 0, 0x1200, 0x0032, 0, 0,
                 false},
        BiosCase{"InformationProbe", kVga, 3, 0x1200, 0x0010, 0xFFFF, 0, 0x1200, 0x0010, 0x0009, 0,
                 false},
        BiosCase{"InformationProbeUnanswered", kVga, 2, 0x1200, 0x0010, 0xFFFF, 0, 0x1200, 0x0010,
                 0xFFFF, 0, false},
        BiosCase{"UnknownFunction", kVga, -1, 0x4400, 1, 2, 3, 0x4400, 1, 2, 3, false}),
    [](const testing::TestParamInfo<BiosCase>& info) { return std::string(info.param.name); });

struct ModeCase {
  const char* name;
  VideoAdapter adapter;
  // Goes into AL with AH = 0, the mode set function. It can differ from the mode that results: 83h
  // gives mode 3 on a VGA, and 03h gives mode 7 on a monochrome adapter.
  uint8_t asked;
  uint8_t mode;
  uint16_t segment;
  uint8_t cursorStart, cursorEnd;
};
void PrintTo(const ModeCase& c, std::ostream* os) {
  *os << c.name;
}

class PcModeSet : public testing::TestWithParam<ModeCase> {};

// Checks the power-on state first, then disturbs the cell memory, the cursor's place and shape and
// the meaning of bit 7, and last sets the mode, which has to undo all of it.
TEST_P(PcModeSet, ClearsTheScreenHomesTheCursorAndBlinksAgain) {
  const ModeCase& c = GetParam();
  PcConfig config = Config(c.adapter);
  // Any attribute other than 07h would do: it tells the power-on screen, which takes startAttr,
  // from the screen after a mode set, which is cleared to 07h.
  config.startAttr = 0x5A;
  TestPc pc(config);
  EXPECT_EQ(pc.VideoMode(), c.mode) << "at power-on";
  EXPECT_EQ(pc.AttrAt(80, 25), 0x5A) << "at power-on";
  // The cursor's lines at power-on are those of the mode set.
  EXPECT_EQ(pc.CursorStart(), c.cursorStart) << "at power-on";
  EXPECT_EQ(pc.CursorEnd(), c.cursorEnd) << "at power-on";
  pc.StoreVideoWord(c.segment, 0, 0x1F41);
  pc.Call(0x0200, 0, 0, 0x0A0A);
  // CH = 20h has bit 5 set, which hides the cursor, so CursorShown below proves that the mode set
  // brought it back.
  pc.Call(0x0100, 0, 0x2000);
  pc.Call(0x1003, 0x0000);  // bright backgrounds where the adapter has them
  // The BIOS call above has no effect on a CGA and this port has none on a VGA, so both are used
  // to reach bright backgrounds on either one. The monochrome adapter follows neither.
  pc.PortOut(0x3D8, 0x09);
  pc.changes = 0;
  pc.Call(c.asked);
  EXPECT_GT(pc.changes, 0);
  EXPECT_EQ(pc.VideoMode(), c.mode);
  EXPECT_EQ(pc.Segment(), c.segment);
  // The first and the last of the 80 * 25 = 2000 cells; the last lies at offset 3998. The first
  // held 1F41h and the last had the attribute 5Ah, so neither was blank in 07h before.
  for (int cell : {0, 1999}) {
    EXPECT_EQ(pc.LoadVideoWord(c.segment, static_cast<uint16_t>(cell * 2)), 0x0720) << cell;
  }
  // The accessors count from 1, so 1 and 1 stand for the home cell that the BIOS calls 0000h.
  EXPECT_EQ(pc.CursorColumn(), 1);
  EXPECT_EQ(pc.CursorRowNumber(), 1);
  EXPECT_EQ(pc.CursorStart(), c.cursorStart);
  EXPECT_EQ(pc.CursorEnd(), c.cursorEnd);
  EXPECT_TRUE(pc.CursorShown());
  EXPECT_FALSE(pc.BrightBackgrounds());
}

INSTANTIATE_TEST_SUITE_P(
    Adapters, PcModeSet,
    testing::Values(ModeCase{"Vga", kVga, 0x03, 3, kColourSegment, 6, 7},
                    ModeCase{"Cga", kCga, 0x03, 3, kColourSegment, 6, 7},
                    // Bit 7 of AL (keep the memory) is not part of the mode.
                    ModeCase{"VgaBit7OfAl", kVga, 0x83, 3, kColourSegment, 6, 7},
                    // A monochrome adapter has only mode 7.
                    ModeCase{"Mono", kMono, 0x03, 7, kMonoSegment, 11, 12}),
    [](const testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

TEST(PcCursor, ShownUnlessBit5OrTheStartBelowTheEnd) {
  struct Case {
    uint8_t start, end;
    bool shown;
  };
  const Case cases[] = {
      {6, 7, true},      // the colour adapter's underline
      {12, 13, true},    // the monochrome adapter's
      {7, 7, true},      // one scan line
      {0, 13, true},     // a block
      {14, 0, false},    // start below the end: how the viewer hides it
      {8, 7, false},     // one line below
      {0x26, 7, false},  // bit 5: the cursor is off
      {0x20, 0x1F, false},
  };
  for (const Case& c : cases) {
    TestPc pc;
    // CH takes the start and CL the end: 14 and 0 become 0E00h.
    pc.Call(0x0100, 0, static_cast<uint16_t>((c.start << 8) | c.end));
    EXPECT_EQ(pc.CursorShown(), c.shown) << std::hex << int(c.start) << " " << int(c.end);
  }
}

// What the PC hands its front ends to draw: the same facts as its own
// accessors, the cursor counted from 0, blinking text in its visible phase.
TEST(PcScreen, TheSnapshotCountsFromZeroAndFollowsThePc) {
  struct Case {
    const char* name;
    uint16_t ax, bx, cx, dx;  // one video BIOS call after the mode set
    int col, row;             // the cursor, from 0
    uint8_t start, end;
    bool visible, blinks;
  };
  // PowerOn uses 0F00h, a call that only reads, so its row gives the state the mode set leaves. In
  // CursorAtTheLastCell, 184Fh is row 18h = 24 and column 4Fh = 79.
  const Case cases[] = {
      {"PowerOn", 0x0F00, 0, 0, 0, 0, 0, 6, 7, true, true},
      {"CursorAtTheLastCell", 0x0200, 0, 0, 0x184F, kScreenCols - 1, kScreenRows - 1, 6, 7, true,
       true},
      {"CursorHidden", 0x0100, 0, 0x0E00, 0, 0, 0, 14, 0, false, true},
      {"BrightBackgrounds", 0x1003, 0x0000, 0, 0, 0, 0, 6, 7, true, false},
  };
  for (const Case& c : cases) {
    TestPc pc;
    // Each case gets a new PC and a mode set, so the one call that follows is the only difference
    // between them.
    pc.Call(0x0003);
    pc.Call(c.ax, c.bx, c.cx, c.dx);
    const ScreenState s = pc.Screen();
    // This compares addresses: the snapshot points at the PC's own cell memory and holds no copy,
    // so later stores show through it.
    EXPECT_EQ(s.cells, pc.Cells()) << c.name;
    EXPECT_EQ(s.cursorCol, c.col) << c.name;
    EXPECT_EQ(s.cursorRow, c.row) << c.name;
    EXPECT_EQ(s.cursorCol + 1, pc.CursorColumn()) << c.name;
    EXPECT_EQ(s.cursorRow + 1, pc.CursorRowNumber()) << c.name;
    EXPECT_EQ(s.cursorStart, c.start) << c.name;
    EXPECT_EQ(s.cursorEnd, c.end) << c.name;
    EXPECT_EQ(s.cursorVisible, c.visible) << c.name;
    EXPECT_EQ(s.blinkEnabled, c.blinks) << c.name;
    // Stays true in the BrightBackgrounds case as well, where blinking is off: the phase and the
    // switch are separate facts.
    EXPECT_TRUE(s.blinkOn) << c.name;
  }
}

// ---------------------------------------------------------------------------
// Bit 7: each adapter has its own switch.

struct Bit7Case {
  const char* name;
  VideoAdapter adapter;
  int answeringProbe;
  bool viaBios;  // 10h/03h; else port 3D8h
  // Whether this route works on this adapter. Where it is false, asking for bright backgrounds
  // must neither take effect nor report a change.
  bool switches;
};
void PrintTo(const Bit7Case& c, std::ostream* os) {
  *os << c.name;
}

class PcBit7 : public testing::TestWithParam<Bit7Case> {};

TEST_P(PcBit7, BrightBackgroundsFollowTheAdaptersOwnSwitch) {
  const Bit7Case& c = GetParam();
  TestPc pc(Config(c.adapter, c.answeringProbe));
  // The two routes have opposite senses. For the BIOS, BL = 0 means bright and 1 means blinking;
  // at the port a clear bit 5 means bright, so 09h is bright and 09h + 20h = 29h blinks.
  auto set = [&](bool bright) {
    if (c.viaBios) {
      pc.Call(0x1003, bright ? 0x0000 : 0x0001);
    } else {
      pc.PortOut(0x3D8, bright ? 0x09 : 0x29);
    }
  };
  set(true);
  EXPECT_EQ(pc.BrightBackgrounds(), c.switches);
  // No reset is needed: members of TestPc are initialised after the Pc base is built, so the count
  // starts at 0 and the first set is all it has seen.
  EXPECT_EQ(pc.changes > 0, c.switches);
  set(false);
  EXPECT_FALSE(pc.BrightBackgrounds());
}

// Each adapter is tried by both routes. The two cases with a probe number show that on kVga the
// BIOS route also depends on the probes: with 3 it works, with 0 it does not.
INSTANTIATE_TEST_SUITE_P(Adapters, PcBit7,
                         testing::Values(Bit7Case{"VgaBios", kVga, -1, true, true},
                                         Bit7Case{"VgaPortDoesNothing", kVga, -1, false, false},
                                         Bit7Case{"CgaPort", kCga, -1, false, true},
                                         Bit7Case{"CgaBiosDoesNothing", kCga, -1, true, false},
                                         Bit7Case{"EgaAnsweringThirdProbe", kVga, 3, true, true},
                                         Bit7Case{"VgaAnsweringNoProbe", kVga, 0, true, false},
                                         Bit7Case{"MonoBios", kMono, -1, true, false},
                                         Bit7Case{"MonoPort", kMono, -1, false, false}),
                         [](const testing::TestParamInfo<Bit7Case>& info) {
                           return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------
// Video memory and the scroll calls.

TEST(PcVideoMemory, StoresOutsideTheScreenAreDroppedAndAnEqualStoreChangesNothing) {
  TestPc pc;
  // The default PC has its screen in the colour segment, so a store to the monochrome one must
  // vanish.
  pc.StoreVideoWord(kMonoSegment, 0, 0x1F41);
  // A word at 3999 would need the bytes 3999 and 4000, and the screen ends at 3999. The last
  // offset that holds a whole word is 3998.
  pc.StoreVideoWord(kColourSegment, 3999, 0x1F41);
  pc.StoreVideoWord(kColourSegment, 4000, 0x1F41);
  pc.StoreVideoWord(kColourSegment, 0, 0x0720);  // what the cell holds
  EXPECT_EQ(pc.changes, 0);
  // The store at 3999 must not have been half done: its low byte would have landed on this cell's
  // attribute.
  EXPECT_EQ(pc.LoadVideoWord(kColourSegment, 3998), 0x0720);
  EXPECT_EQ(pc.LoadVideoWord(kColourSegment, 3999), 0xFFFF);
  EXPECT_EQ(pc.LoadVideoWord(kMonoSegment, 0), 0xFFFF);
  // The low byte 7Ah is the character 'z' and the high byte A9h the attribute, so one word store
  // sets both and counts as a single change.
  pc.StoreVideoWord(kColourSegment, 3998, 0xA97A);
  EXPECT_EQ(pc.changes, 1);
  EXPECT_EQ(pc.CharAt(80, 25), 'z');
  EXPECT_EQ(pc.AttrAt(80, 25), 0xA9);
  EXPECT_EQ(pc.LoadVideoWord(kColourSegment, 3998), 0xA97A);
}

struct ScrollCase {
  const char* name;
  // AH is 06h for up and 07h for down; AL is the number of lines, where 0 or more than the
  // window's height clears the whole window.
  uint16_t ax;                    // function and line count
  std::vector<std::string> rows;  // rows 1..5, columns 1..4, after the scroll
  std::vector<uint8_t> column2;   // the attribute of column 2 in rows 1..5
  // The number after limiting, not the one asked for: 0 and 9 are both reported as 3 for a window
  // three rows high.
  int lines;                      // what the front end is told
};
void PrintTo(const ScrollCase& c, std::ostream* os) {
  *os << c.name;
}

class PcScroll : public testing::TestWithParam<ScrollCase> {};

// Rows 1..5 hold "1111".."5555" in columns 1..4; the window is columns 2..3,
// rows 2..4 (0-based CX = 0101h, DX = 0302h), filled in attribute 2Fh.
TEST_P(PcScroll, MovesOnlyTheWindowAndTellsTheFrontEnd) {
  const ScrollCase& c = GetParam();
  TestPc pc;
  for (int row = 0; row < 5; ++row)
    for (int col = 0; col < 4; ++col)
      pc.StoreVideoWord(kColourSegment, static_cast<uint16_t>(row * 160 + col * 2),
                        static_cast<uint16_t>(0x0700 | ('1' + row)));
  // Filling the cells counted as changes; from here on the scroll alone is measured.
  pc.changes = 0;
  pc.Call(c.ax, 0x2F00, 0x0101, 0x0302);
  for (int row = 1; row <= 5; ++row) {
    std::string shown;
    for (int col = 1; col <= 4; ++col) shown += static_cast<char>(pc.CharAt(col, row));
    EXPECT_EQ(shown, c.rows[row - 1]) << "row " << row;
    EXPECT_EQ(pc.AttrAt(2, row), c.column2[row - 1]) << "row " << row;
    // Column 4 lies just right of the window, so it must keep its attribute even in the rows that
    // were filled.
    EXPECT_EQ(pc.AttrAt(4, row), 0x07) << "row " << row;
  }
  // Has to be an ASSERT, since the next line reads the first element and an empty vector has none.
  ASSERT_EQ(pc.scrolls.size(), 1u);
  const ScrollArea& area = pc.scrolls[0];
  // The area is told in rows and columns from 0 with both ends included, so rows 2..4 arrive as
  // 1..3.
  EXPECT_EQ(area.top, 1);
  EXPECT_EQ(area.left, 1);
  EXPECT_EQ(area.bottom, 3);
  EXPECT_EQ(area.right, 2);
  EXPECT_EQ(area.lines, c.lines);
  // The scroll is reported once as a whole, not once for each cell it moves.
  EXPECT_EQ(pc.changes, 1);
}

// In UpOne, columns 2 and 3 of rows 2 and 3 take the cells from one row below, giving "2332" and
// "3443". Row 4 has no source inside the window, so it becomes "4  4" in 2Fh; row 5's cells must
// not be drawn in.
INSTANTIATE_TEST_SUITE_P(Functions, PcScroll,
                         testing::Values(ScrollCase{"UpOne",
                                                    0x0601,
                                                    {"1111", "2332", "3443", "4  4", "5555"},
                                                    {0x07, 0x07, 0x07, 0x2F, 0x07},
                                                    1},
                                         ScrollCase{"DownOne",
                                                    0x0701,
                                                    {"1111", "2  2", "3223", "4334", "5555"},
                                                    {0x07, 0x2F, 0x07, 0x07, 0x07},
                                                    1},
                                         ScrollCase{"UpAllWithZero",
                                                    0x0600,
                                                    {"1111", "2  2", "3  3", "4  4", "5555"},
                                                    {0x07, 0x2F, 0x2F, 0x2F, 0x07},
                                                    3},
                                         ScrollCase{"DownMoreThanHeight",
                                                    0x0709,
                                                    {"1111", "2  2", "3  3", "4  4", "5555"},
                                                    {0x07, 0x2F, 0x2F, 0x2F, 0x07},
                                                    3}),
                         [](const testing::TestParamInfo<ScrollCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(PcScrollWindow, AWindowPastTheScreenEndsAtItsEdges) {
  // 1950h asks for row 25 and column 80, each one too far, and is cut to 24 and 79. 1700h lies
  // inside the screen and must pass through unchanged as 23 and 0.
  const struct {
    uint16_t dx;
    int bottom, right;
  } cases[] = {{0x184F, 24, 79}, {0x1950, 24, 79}, {0xFFFF, 24, 79}, {0x1700, 23, 0}};
  for (const auto& c : cases) {
    TestPc pc;
    pc.Call(0x0601, 0x2F00, 0x0000, c.dx);
    ASSERT_EQ(pc.scrolls.size(), 1u) << std::hex << c.dx;
    EXPECT_EQ(pc.scrolls[0].bottom, c.bottom) << std::hex << c.dx;
    EXPECT_EQ(pc.scrolls[0].right, c.right) << std::hex << c.dx;
    // A scroll up frees the bottom row, so the window's corner must carry the fill attribute.
    // AttrAt counts from 1, hence the added ones.
    EXPECT_EQ(pc.AttrAt(c.right + 1, c.bottom + 1), 0x2F) << std::hex << c.dx;
  }
}

TEST(PcScrollWindow, AnEmptyWindowMovesNothingAndTellsNothing) {
  TestPc pc;
  pc.Call(0x0601, 0x2F00, 0x0505, 0x0404);  // top below bottom
  // The rows 0 to 24 are valid here, so the columns alone, 6 to 5, make this window empty.
  pc.Call(0x0601, 0x2F00, 0x0006, 0x1805);  // left right of right
  EXPECT_TRUE(pc.scrolls.empty());
  EXPECT_EQ(pc.changes, 0);
  // This is row 5, column 5 from 0, the corner where the first window would have begun.
  EXPECT_EQ(pc.AttrAt(6, 6), 0x07);
}

// ---------------------------------------------------------------------------
// Ports, the mouse's vector and its driver.

TEST(PcPorts, TheStatusPortCyclesAndOtherPortsReadFF) {
  PcConfig config;
  config.statusPort = {0x00, 0x01, 0x09};
  TestPc pc(config);
  std::vector<int> reads;
  // Five reads of a list of three wrap round after the third, so the fourth and fifth repeat the
  // first two values. That leaves 09h as the next one.
  for (int i = 0; i < 5; ++i) reads.push_back(pc.PortIn(0x3DA));
  EXPECT_EQ(reads, (std::vector<int>{0x00, 0x01, 0x09, 0x00, 0x01}));
  EXPECT_EQ(pc.PortIn(0x3D8), 0xFF);
  EXPECT_EQ(pc.PortIn(0x3DA), 0x09) << "other ports do not advance the cycle";
  // With an empty list there is nothing to cycle through, and the status port then reads like any
  // other port.
  config.statusPort.clear();
  TestPc silent(config);
  EXPECT_EQ(silent.PortIn(0x3DA), 0xFF);
}

TEST(PcMouse, TheVectorWordAndTheDriversReset) {
  TestPc none;
  // Interrupt vectors take four bytes each, so that of interrupt 33h, the mouse's, begins at 33h *
  // 4 = CCh. The word there is the offset and the one at CEh the segment.
  EXPECT_EQ(none.ReadMemoryWord(0x0000, 0x00CC), 0) << "no mouse driver by default";
  PcConfig config;
  config.mouseVector = 0x1234;
  config.mouseResetAx = 0xFFFF;
  TestPc pc(config);
  EXPECT_EQ(pc.ReadMemoryWord(0x0000, 0x00CC), 0x1234);
  EXPECT_EQ(pc.ReadMemoryWord(0x0000, 0x00CE), 0);
  // The same offset in another segment must read 0: the segment takes part in the match.
  EXPECT_EQ(pc.ReadMemoryWord(0x0040, 0x00CC), 0);
  Registers r;
  r.ax = 0x0000;
  pc.MouseDriver(r);
  EXPECT_EQ(r.ax, 0xFFFF);
  r.ax = 0x0003;  // any other function leaves AX
  pc.MouseDriver(r);
  EXPECT_EQ(r.ax, 0x0003);
}

// ---------------------------------------------------------------------------
// The keyboard buffer.

TEST(PcKeyBuffer, KeysComeOutInOrderAcrossTheBuffersEnd) {
  TestPc pc;
  uint16_t next = 0, expected = 0;
  // Typing and taking in turns takes the ring around its end several times.
  for (int round = 0; round < 5; ++round) {
    // Each key is a new number, 1 to 200 in the first round and 201 to 400 in the second, so a
    // lost, repeated or swapped key shows at once.
    for (int i = 0; i < 200; ++i) pc.TypeKey(++next);
    EXPECT_EQ(pc.KeysBuffered(), 200u);
    // ASSERT stops at the first wrong key; after one slip all the later ones would be reported as
    // well.
    for (int i = 0; i < 200; ++i) ASSERT_EQ(pc.TakeKey(), ++expected);
  }
  EXPECT_EQ(pc.KeysBuffered(), 0u);
}

TEST(PcKeyBuffer, AFullBufferDropsTheNewestKeys) {
  TestPc pc;
  // Types ten keys too many. The counter has 16 bits, so kKeyBufferSize + 10 must stay below 65535
  // or this loop would not end.
  for (uint16_t i = 1; i <= kKeyBufferSize + 10; ++i) pc.TypeKey(i);
  // All kKeyBufferSize places can be used: the ring keeps none free to tell full from empty.
  EXPECT_EQ(pc.KeysBuffered(), kKeyBufferSize);
  for (uint16_t i = 1; i <= kKeyBufferSize; ++i) ASSERT_EQ(pc.TakeKey(), i);
  EXPECT_EQ(pc.KeysBuffered(), 0u);
}

TEST(PcKeyBuffer, CtrlBreakEmptiesTheBufferLeavesZeroAndKeepsTheFlag) {
  TestPc pc;
  pc.TypeKey(KeyNamed("a"));
  pc.TypeKey(KeyNamed("b"));
  EXPECT_FALSE(pc.BreakPending());
  pc.TypeBreak();
  EXPECT_TRUE(pc.BreakPending());
  pc.TypeKey(KeyNamed("Esc"));  // typed after the break
  // The break's own key and Esc; "a" and "b" went when the break was typed. ASSERT keeps the test
  // from taking keys that are not there.
  ASSERT_EQ(pc.KeysBuffered(), 2u);
  EXPECT_EQ(pc.TakeKey(), KeyNamed("Ctrl-Break"));
  EXPECT_EQ(pc.TakeKey(), KeyNamed("Esc"));
  // Taking the break's key out of the buffer does not clear the flag, so the two must be handled
  // separately.
  EXPECT_TRUE(pc.BreakPending()) << "the flag stays set";
}

// ---------------------------------------------------------------------------
// The file-handle table.

TEST(PcFiles, DiskFilesAndThePrinterShareTheTable) {
  // Declared before the PC, and locals are destroyed in reverse order, so the folder object
  // outlives the PC that opens files.
  ScratchFolder folder;
  TestPc pc;
  int disk = -1, printer = -1;
  // Starts as true so that the false after the first open proves that FileOpen wrote it.
  bool device = true;
  ASSERT_EQ(pc.FileOpen("OUT.TXT", true, disk, device), 0);
  EXPECT_FALSE(device);
  // The mixed case shows that the printer's name is matched without regard to case.
  ASSERT_EQ(pc.FileOpen("Lpt1", true, printer, device), 0);
  EXPECT_TRUE(device);
  EXPECT_NE(disk, printer);
  const uint8_t text[] = {'a', 'b', 'c'};
  // Two of the three bytes are written, so the file must hold "ab": the count decides, not the
  // array's size.
  EXPECT_EQ(pc.FileWrite(disk, text, 2), 0);
  EXPECT_EQ(pc.FileWrite(printer, text, 3), 0);
  EXPECT_EQ(pc.FileClose(disk), 0);
  EXPECT_EQ(pc.FileClose(printer), 0);
  EXPECT_EQ(ReadWholeFile("OUT.TXT"), "ab");
  EXPECT_EQ(pc.printed, "abc");
  EXPECT_EQ(pc.printersClosed, 1);
  // Closed handles take nothing more.
  EXPECT_EQ(pc.FileWrite(disk, text, 1), kIoAccessDenied);
  EXPECT_EQ(pc.FileClose(printer), kIoAccessDenied);
  // The second close was refused by the PC itself and did not reach the front end's ClosePrinter.
  EXPECT_EQ(pc.printersClosed, 1);
}

TEST(PcFiles, HandlesThatWereNeverGivenOutAreRefused) {
  TestPc pc;
  const uint8_t b = 'x';
  // Covers handles inside the table that are not in use, the last one among them, and numbers
  // outside it on both sides: -1, kFileHandles itself and 1000.
  for (int handle : {-1, 0, 1, kFileHandles - 1, kFileHandles, 1000}) {
    EXPECT_EQ(pc.FileWrite(handle, &b, 1), kIoAccessDenied) << handle;
    EXPECT_EQ(pc.FileClose(handle), kIoAccessDenied) << handle;
  }
}

TEST(PcFiles, ThePrinterOpenedForReadingTakesNoBytes) {
  TestPc pc;
  int handle = -1;
  bool device = false;
  ASSERT_EQ(pc.FileOpen("LPT1", false, handle, device), 0);
  EXPECT_TRUE(device);
  const uint8_t b = 'x';
  // The handle is valid, as the close below shows, but it was opened for reading, so the PC
  // refuses the write before WritePrinter is called.
  EXPECT_EQ(pc.FileWrite(handle, &b, 1), kIoAccessDenied);
  EXPECT_EQ(pc.FileClose(handle), 0);
  EXPECT_EQ(pc.printed, "");
}

TEST(PcFiles, FailedOpensTakeNoHandle) {
  ScratchFolder folder;
  std::filesystem::create_directory("folder");
  TestPc pc;
  // Affects the printer alone, so in the table below "lpt1" fails with this code while the disk
  // names fail for reasons of their own.
  pc.printerOpenCode = kIoDeviceNotReady;
  struct Case {
    const char* name;
    bool forWriting;
    int code;
  };
  const Case cases[] = {
      {"NOSUCH.TXT", false, kIoFileNotFound}, {"nodir/OUT.TXT", true, kIoPathNotFound},
      {"folder", false, kIoAccessDenied},     {"", false, kIoFileNotFound},
      {"lpt1", true, kIoDeviceNotReady},
  };
  for (const Case& c : cases) {
    // No open hands out -7, so finding it unchanged proves that a failed open leaves the caller's
    // variable alone.
    int handle = -7;
    bool device = false;
    EXPECT_EQ(pc.FileOpen(c.name, c.forWriting, handle, device), c.code) << c.name;
    EXPECT_EQ(handle, -7) << c.name;
  }
  int handle = -1;
  bool device = false;
  // Handles are given out from the lowest free one, so a slot leaked by any failure above would
  // show here as a number other than 0.
  ASSERT_EQ(pc.FileOpen("A.TXT", true, handle, device), 0);
  EXPECT_EQ(handle, 0) << "the failures used no handle";
  EXPECT_EQ(pc.FileClose(handle), 0);
}

TEST(PcFiles, AFullTableRefusesUntilAHandleIsClosed) {
  ScratchFolder folder;
  TestPc pc;
  std::vector<int> handles;
  bool device = false;
  for (int i = 0; i < kFileHandles; ++i) {
    int handle = -1;
    ASSERT_EQ(pc.FileOpen(("F" + std::to_string(i)).c_str(), true, handle, device), 0) << i;
    handles.push_back(handle);
  }
  int handle = -1;
  // The printer needs a place in the table like any disk file, so it is refused too, although no
  // printer is open.
  EXPECT_EQ(pc.FileOpen("LPT1", true, handle, device), kIoTooManyFiles);
  EXPECT_EQ(pc.FileOpen("ONE.MORE", true, handle, device), kIoTooManyFiles);
  // Any handle from the middle would do; freeing one that is not the last shows that the table is
  // searched for a gap. It needs kFileHandles to be above 5.
  EXPECT_EQ(pc.FileClose(handles[5]), 0);
  ASSERT_EQ(pc.FileOpen("ONE.MORE", true, handle, device), 0);
  EXPECT_EQ(handle, handles[5]) << "the freed handle is given out again";
  // The reused number is open again, so every handle in the list closes exactly once with 0.
  for (int h : handles) EXPECT_EQ(pc.FileClose(h), 0) << h;
}

}  // namespace
