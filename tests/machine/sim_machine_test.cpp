/*
 * Runs scripted sessions on the simulated PC and checks what they leave behind: the text output,
 * the key script, the printed bytes and the files. A test queues its keys first, then passes a
 * body to RunPart, which hands control back when the body returns, when it calls Exit or Refuse,
 * or when it reads with no key left. The machine keeps its state after that, so screen, counters
 * and output are mostly compared afterwards, and a second RunPart carries on from there. Tests
 * that touch files hold a ScratchFolder, because the file names are relative.
 */
#include "machine/sim/sim_machine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/key_names.h"
#include "support/scratch_folder.h"
#include "support/sim_fixture.h"

namespace {

SimKey Wait(uint32_t bytes) {
  return SimKey::WaitForOutput(bytes);
}

// Opens LPT1 for writing (a print run starts) and sends n bytes.
void Print(SimMachine& sim, int n, int& handle) {
  bool device = false;
  // A negative count means no print run at all: LPT1 is not opened and handle keeps its value.
  // Zero differs, since it opens the device and so starts a run without sending a byte.
  if (n < 0) return;
  // A failed ASSERT leaves only this helper, not the calling test, and it compiles here only
  // because the function returns void.
  ASSERT_EQ(sim.FileOpen("lpt1", true, handle, device), 0);
  EXPECT_TRUE(device);
  std::vector<uint8_t> bytes(static_cast<size_t>(n), 'x');
  if (n > 0) {
    EXPECT_EQ(sim.FileWrite(handle, bytes.data(), static_cast<uint16_t>(n)), 0);
  }
}

// ---------------------------------------------------------------------------
// The keyboard: keys in script order, held keys, the end of the script.

TEST(SimKeyboard, KeysComeInOrderAndTheEmptyScriptEndsTheRun) {
  SimRun run = MakeSim({});
  run->AddKeys({Plain('a'), Named("PgDn")});
  std::vector<uint16_t> words;
  SimResult result = run->RunPart([&] {
    EXPECT_TRUE(run->KeyWaiting());
    // The loop needs no exit of its own: the third ReadKey finds the script empty and does not
    // come back to the body, so words holds two entries.
    for (;;) words.push_back(run->ReadKey());
  });
  EXPECT_EQ(words, KeysNamed("a PgDn"));
  // Running out of keys is told apart from a program that called Exit.
  EXPECT_FALSE(result.exited);
  EXPECT_FALSE(run->KeyWaiting());
  // The run ended at the read with no key left: a final dump and "waiting".
  EXPECT_NE(run.output->find("=====\nwaiting\n"), std::string::npos) << *run.output;
}

// One poll of the keyboard behind a wait-output entry, with the bytes sent before it.
struct HoldCase {
  const char* name;
  uint32_t waitFor;
  int printedBefore;  // bytes sent in an earlier print run (-1: none)
  int printed;        // bytes sent in the current run before the poll
  bool available;
};
// GoogleTest finds this overload through the type's namespace and shows the name in its messages,
// where it would otherwise dump the raw bytes of the struct.
void PrintTo(const HoldCase& c, std::ostream* os) {
  *os << c.name;
}

class SimHeldKeys : public testing::TestWithParam<HoldCase> {};

// The wait is met when the bytes of the current run reach the number, not when they exceed it:
// with 10 asked for, 9 still hold the key and 10 release it.
TEST_P(SimHeldKeys, KeyAfterWaitOutputIsAvailableOnceTheRunSentEnough) {
  const HoldCase& c = GetParam();
  SimRun run = MakeSim({});
  run->AddKeys({Wait(c.waitFor), Named("Esc")});
  run->RunPart([&] {
    int handle = 0;
    Print(*run.sim, c.printedBefore, handle);
    // The earlier run must be closed before LPT1 is opened again; with -1 nothing was opened, so
    // there is no handle to close.
    if (c.printedBefore >= 0) {
      EXPECT_EQ(run->FileClose(handle), 0);
    }
    Print(*run.sim, c.printed, handle);
    EXPECT_EQ(run->KeyWaiting(), c.available);
  });
  // The wait entry counts as a key left. A poll that meets it drops it and leaves Esc in place
  // (1); a poll that does not leaves both (2).
  EXPECT_EQ(run->KeysLeft(), c.available ? 1u : 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, SimHeldKeys,
    testing::Values(HoldCase{"NothingSent", 10, -1, 0, false},
                    HoldCase{"OneShort", 10, -1, 9, false}, HoldCase{"Exactly", 10, -1, 10, true},
                    HoldCase{"More", 10, -1, 4000, true}, HoldCase{"ZeroBytes", 0, -1, 0, true},
                    // Only the current run counts: a new run starts from zero.
                    HoldCase{"EarlierRunDoesNotCount", 10, 50, 5, false}),
    [](const testing::TestParamInfo<HoldCase>& info) { return std::string(info.param.name); });

// Nothing is sent in this test, so neither wait can be met by output and only a blocking read can
// get past them.
TEST(SimKeyboard, BlockingReadReleasesHeldKeys) {
  SimRun run = MakeSim({});
  run->AddKeys({Wait(100), Plain('x'), Wait(5), Named("Esc")});
  std::vector<uint16_t> words;
  run->RunPart([&] {
    EXPECT_FALSE(run->KeyWaiting());
    words.push_back(run->ReadKey());  // blocks: the key after the first wait comes now
    EXPECT_FALSE(run->KeyWaiting());  // the second wait holds again
    words.push_back(run->ReadKey());
  });
  EXPECT_EQ(words, KeysNamed("x Esc"));
  // Each read used up a wait together with the key behind it, so two reads emptied a script of
  // four entries.
  EXPECT_EQ(run->KeysLeft(), 0u);
}

// The count runs across writes to an ordinary file too: 2 bytes are one short of the 3 asked for,
// and the next single byte completes them.
TEST(SimKeyboard, SavedFileBytesCountForWaitOutput) {
  ScratchFolder folder;
  SimRun run = MakeSim({});
  run->AddKeys({Wait(3), Named("Esc")});
  run->RunPart([&] {
    int handle = 0;
    // Starts as true so that the check for false proves FileOpen set it.
    bool device = true;
    ASSERT_EQ(run->FileOpen("OUT.TXT", true, handle, device), 0);
    EXPECT_FALSE(device);
    const uint8_t two[] = {'a', 'b'};
    EXPECT_EQ(run->FileWrite(handle, two, 2), 0);
    EXPECT_FALSE(run->KeyWaiting());
    EXPECT_EQ(run->FileWrite(handle, two, 1), 0);
    EXPECT_TRUE(run->KeyWaiting());
    EXPECT_EQ(run->FileClose(handle), 0);
  });
  EXPECT_EQ(ReadWholeFile("OUT.TXT"), "aba");
}

TEST(SimKeyboard, CtrlBreakRaisesTheFlagAndLeavesTheZeroWord) {
  SimRun run = MakeSim({});
  run->AddKeys({Plain('a'), SimKey::CtrlBreak()});
  run->RunPart([&] {
    EXPECT_EQ(run->ReadKey(), KeyNamed("a"));
    // Reading the key before Ctrl-Break does not raise the flag yet; the poll on the next line
    // reaches the entry and does.
    EXPECT_FALSE(run->BreakPending());
    EXPECT_TRUE(run->KeyWaiting());
    EXPECT_TRUE(run->BreakPending());
    EXPECT_EQ(run->ReadKey(), KeyNamed("Ctrl-Break"));
    EXPECT_TRUE(run->BreakPending());  // the flag stays set
  });
  EXPECT_EQ(run->KeysLeft(), 0u);
}

TEST(SimKeyboard, DumpEntryPrintsWhenTheKeyboardIsNextAsked) {
  SimRun run = MakeSim({});
  run->AddKeys({Plain('a'), SimKey::DumpScreen(), Plain('b')});
  run->RunPart([&] {
    EXPECT_EQ(run->ReadKey(), KeyNamed("a"));
    // A screen word holds the character in its low byte and the attribute in its high byte, so
    // this is an A with attribute 1F. It is stored after the first key, so a dump taken too early
    // would lack it.
    run->StoreVideoWord(kColourSegment, 0, 0x1F41);
    EXPECT_EQ(*run.output, "");
    // This poll passes over the dump entry, printing the screen on the way, and answers for the b
    // behind it.
    EXPECT_TRUE(run->KeyWaiting());
    EXPECT_EQ(run->ReadKey(), KeyNamed("b"));
  });
  // One dump, taken after the store (the body returned: no final dump).
  std::string dump = run->Dump(DumpFormat::Text);
  EXPECT_EQ(*run.output, dump + "\n");
  EXPECT_EQ(dump.substr(0, 1), "A");
}

// ---------------------------------------------------------------------------
// The dump formats.

TEST(SimDump, TextAttrAndCellsFormats) {
  SimConfig config;
  // A start attribute unlike the ones stored below makes the untouched cells recognisable in the
  // attribute dump.
  config.startAttr = 0x1E;
  SimRun run = MakeSim(config);
  run->RunPart([&] {
    run->StoreVideoWord(kColourSegment, 0, 0x4F00);     // byte 0 shows as a space
    run->StoreVideoWord(kColourSegment, 2, 0x07CD);     // a box-drawing line
    run->StoreVideoWord(kColourSegment, 4, 0x0701);     // the smiling face
    // Offsets count bytes, two to a cell: 24 rows of 160 plus 79 cells of 2 give 3998.
    run->StoreVideoWord(kColourSegment, 3998, 0xA97A);  // the last cell
    Registers r;
    // Function 02h of the video BIOS sets the cursor from DH and DL, both counted from 0; the dump
    // counts from 1 and names the column first, hence "cursor 10 5".
    r.ax = 0x0200;
    r.dx = 0x0409;  // row 5, column 10
    run->VideoBios(r);
  });
  // Three stored cells and 77 spaces make 80 columns, though the line and the face take three
  // bytes each in UTF-8.
  std::string row1 = std::string(" \xE2\x95\x90\xE2\x98\xBA") + std::string(77, ' ');
  std::string blank(80, ' ');
  std::string text = row1 + "\n";
  for (int row = 2; row <= 24; ++row) text += blank + "\n";
  text += std::string(79, ' ') + "z\n";
  std::string attr = "4F0707" + [] {
    std::string s;
    for (int i = 0; i < 77; ++i) s += "1E";
    return s;
  }() + "\n";
  std::string attrBlank;
  for (int i = 0; i < 80; ++i) attrBlank += "1E";
  for (int row = 2; row <= 24; ++row) attr += attrBlank + "\n";
  // Two hex digits per cell: 158 digits cover 79 cells, and A9 belongs to the z in the last one.
  attr += attrBlank.substr(0, 158) + "A9\n";
  std::string tail = "cursor 10 5 shown\nbit7 blink\n=====";
  EXPECT_EQ(run->Dump(DumpFormat::Text), text + tail);
  EXPECT_EQ(run->Dump(DumpFormat::Attr), attr + tail);
  // The cells format is both grids in turn with a single tail, not two complete dumps.
  EXPECT_EQ(run->Dump(DumpFormat::Cells), text + attr + tail);
  run->RunPart([&] {
    Registers r;
    // Function 1003h chooses what attribute bit 7 means: blinking or a bright background.
    r.ax = 0x1003;
    r.bx = 0x0000;  // bright backgrounds
    run->VideoBios(r);
  });
  EXPECT_NE(run->Dump(DumpFormat::Text).find("shown\nbit7 bright\n====="), std::string::npos);
}

// ---------------------------------------------------------------------------
// Bell, delays and the end of a run.

TEST(SimOutputLines, BellDelayAndExitLines) {
  SimRun run = MakeSim({});
  SimResult result = run->RunPart([&] {
    run->Bell();
    // The delay line quotes row 25 as it stands at the Sleep, so the store has to come first.
    run->StoreVideoWord(kColourSegment, 24 * 160, 0x0748);  // "H" at (1, 25)
    run->Sleep(2000);
    run->Exit(7);
  });
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.code, 7);
  EXPECT_EQ(run->Bells(), 1);
  EXPECT_EQ(run->Delays(), std::vector<uint16_t>{2000});
  // Exit prints the final screen before its own line. Dump can be called afterwards to build the
  // expected text because nothing has changed the screen since.
  std::string expected = "bell\ndelay 2000: H" + std::string(79, ' ') + "\n" +
                         run->Dump(DumpFormat::Text) + "\nexit 7\n";
  EXPECT_EQ(*run.output, expected);
}

TEST(SimOutputLines, RefuseEndsWithCodeOneAndKeepsTheMessage) {
  SimRun run = MakeSim({});
  testing::internal::CaptureStderr();
  SimResult result = run->RunPart([&] { run->Refuse("the block is damaged"); });
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.code, 1);
  EXPECT_EQ(result.refusal, "the block is damaged");
  EXPECT_EQ(err, "zine80: the block is damaged\n");
  // The exit line is seven characters with its newline; what was printed before it is left open.
  EXPECT_EQ(run.output->substr(run.output->size() - 7), "exit 1\n");
}

// ---------------------------------------------------------------------------
// The printer and files.

TEST(SimPrinter, StatusAndBytesToTheFile) {
  ScratchFolder folder;
  // Text already in the file shows that printing appends and does not truncate.
  WriteWholeFile("lpt.out", "old:");
  SimConfig config;
  config.printerStatus = 0x18;
  config.printerFile = "lpt.out";
  SimRun run = MakeSim(config);
  run->RunPart([&] {
    EXPECT_EQ(run->PrinterStatus(0), 0x18);
    int handle = 0;
    bool device = false;
    ASSERT_EQ(run->FileOpen("LPT1", true, handle, device), 0);
    const uint8_t bytes[] = {0x1B, 'C', 66, 0x00};
    EXPECT_EQ(run->FileWrite(handle, bytes, 4), 0);
    EXPECT_EQ(run->FileWrite(handle, bytes, 2), 0);
    EXPECT_EQ(run->FileClose(handle), 0);
  });
  // The length is given because the bytes include a zero: 4 old ones, then 4 and 2 printed. The
  // literal is split after each \x1B since C is a hex digit and would be read as part of the
  // escape.
  EXPECT_EQ(ReadWholeFile("lpt.out"), std::string("old:\x1B"
                                                  "CB\0\x1B"
                                                  "C",
                                                  10));
  // Only what this machine printed counts, 4 + 2 bytes, without the text the file held before.
  EXPECT_EQ(run->Printed().size(), 6u);
}

TEST(SimPrinter, AFailedAppendToThePrinterFileIsToldOnce) {
  struct Case {
    const char* what;
    const char* printerFile;
    int messages;
  };
  const Case cases[] = {
      {"appends that work", "lpt.out", 0},
      {"a folder as the printer file", "folder", 1},
  };
  for (const Case& c : cases) {
    ScratchFolder folder;
    // A folder cannot be opened for appending, whatever rights the user running the test has.
    std::filesystem::create_directory("folder");
    SimConfig config;
    config.printerFile = c.printerFile;
    SimRun run = MakeSim(config);
    testing::internal::CaptureStderr();
    run->RunPart([&] {
      int handle = 0;
      bool device = false;
      ASSERT_EQ(run->FileOpen("LPT1", true, handle, device), 0);
      const uint8_t bytes[] = {'a', 'b'};
      // Three writes, so that a message repeated for each failed append would show up as 3, not 1.
      for (int i = 0; i < 3; ++i) EXPECT_EQ(run->FileWrite(handle, bytes, 2), 0) << c.what;
      EXPECT_EQ(run->FileClose(handle), 0);
    });
    const std::string said = testing::internal::GetCapturedStderr();
    int messages = 0;
    for (size_t at = said.find("cannot append printer output to '"); at != std::string::npos;
         at = said.find("cannot append printer output to '", at + 1)) {
      ++messages;
    }
    EXPECT_EQ(messages, c.messages) << c.what << ": " << said;
    if (c.messages == 0) {
      EXPECT_EQ(said, "") << c.what;
    } else {
      EXPECT_NE(said.find("'folder'"), std::string::npos) << said;
    }
    EXPECT_EQ(run->Printed().size(), 6u) << c.what << ": the PC goes on as if printed";
  }
}

TEST(SimPrinter, FailingPrinterAndMissingFile) {
  ScratchFolder folder;
  SimConfig config;
  config.printerWritesFail = true;
  SimRun run = MakeSim(config);
  run->RunPart([&] {
    int handle = 0;
    bool device = false;
    ASSERT_EQ(run->FileOpen("Lpt1", true, handle, device), 0);
    const uint8_t b = 'x';
    // Opening a failing printer still succeeds; the fault appears at the write, and the byte is
    // not recorded as printed.
    EXPECT_EQ(run->FileWrite(handle, &b, 1), kIoDeviceWriteFault);
    EXPECT_EQ(run->FileOpen("NOSUCH.TXT", false, handle, device), kIoFileNotFound);
    // A missing folder gives a different code from a missing file, even when the file is to be
    // created.
    EXPECT_EQ(run->FileOpen("nodir/OUT.TXT", true, handle, device), kIoPathNotFound);
  });
  EXPECT_TRUE(run->Printed().empty());
}

}  // namespace
