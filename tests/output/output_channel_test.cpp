/*
 * Drives the output channel directly and compares the exact bytes that reach the simulated printer
 * or a real file. A table pairs input bytes with their translation for both destinations; separate
 * tests cover page headers, printer commands and failed writes. The globals machine, fileMode and
 * OutputChannel carry the state, so they are set before the channel is created, written to and
 * closed.
 */
#include "output/output_channel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/machine.h"
#include "output/output_helpers.h"
#include "support/scratch_folder.h"
#include "support/sim_fixture.h"
#include "viewer/viewer.h"

namespace {

struct Translation {
  std::string name;
  uint8_t byte;
  std::string toPrinter;
  std::string toFile;
};

// Style codes become ESC sequences on the printer but stay raw in a file, while a tab stays one
// byte on the printer and becomes eight spaces in a file. UnderlineOff ends in a NUL, which would
// be lost without the explicit length of 3.
const std::vector<Translation> kTranslations = {
    {"UnderlineOn", 3, std::string("\x1B-\x01", 3), "\x03"},
    {"UnderlineOff", 4, std::string("\x1B-\x00", 3), "\x04"},
    {"BoldOff", 5,
     "\x1B"
     "F",
     "\x05"},
    {"BoldOn", 6,
     "\x1B"
     "E",
     "\x06"},
    {"ItalicOn", 16,
     "\x1B"
     "4",
     "\x10"},
    {"ItalicOff", 17,
     "\x1B"
     "5",
     "\x11"},
    {"CarriageReturn", 13, "\r\n", "\r\n"},
    {"Tab", 9, "\t", "        "},
    {"LineFeed", 10, "\n", "\n"},
    {"LinkMark", 15, "\x0F", "\x0F"},
    {"OtherControl", 1, "\x01", "\x01"},
    {"Letter", 'a', "a", "a"},
    {"BoxDrawing", 0xC9, "\xC9", "\xC9"},
};

class EmitCharTest : public OutputTest, public ::testing::WithParamInterface<Translation> {
 protected:
  SimRun sim = MakeSim();
};

TEST_P(EmitCharTest, ToThePrinter) {
  machine = sim.sim.get();
  fileMode = false;
  AssignFile(OutputChannel, Str("LPT1"));
  CreateFile(OutputChannel);
  EmitChar(GetParam().byte);
  EXPECT_FALSE(outputError);
  EXPECT_EQ(AsText(sim->Printed()), GetParam().toPrinter);
  EXPECT_EQ(CloseChannel(), 0);
}

TEST_P(EmitCharTest, ToAFile) {
  machine = sim.sim.get();
  ScratchFolder folder;
  fileMode = true;
  AssignFile(OutputChannel, Str("out"));
  CreateFile(OutputChannel);
  EmitChar(GetParam().byte);
  EXPECT_FALSE(outputError);
  // Closing comes before reading, because bytes may still be buffered until then.
  EXPECT_EQ(CloseChannel(), 0);
  EXPECT_EQ(ReadWholeFile("out"), GetParam().toFile);
  EXPECT_TRUE(sim->Printed().empty());
}

INSTANTIATE_TEST_SUITE_P(Bytes, EmitCharTest, ::testing::ValuesIn(kTranslations),
                         [](const auto& info) { return info.param.name; });

class PrinterCodesTest : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    machine = sim.sim.get();
    fileMode = false;
    AssignFile(OutputChannel, Str("LPT1"));
    CreateFile(OutputChannel);
  }
  void TearDown() override { CloseChannel(); }
  SimRun sim = MakeSim();
};

TEST_F(PrinterCodesTest, PageHeaders) {
  viewer.pageNumber = 1;
  PrintPageHeader();
  EXPECT_EQ(AsText(sim->Printed()), std::string(72, ' ') + "1.\r\n" + "\r\n\r\n\r\n\r\n\r\n");
  viewer.pageNumber = 10;
  PrintPageHeader();
  // One header is 72 + 2 + 6 * 2 = 86 bytes, so the second starts at offset 86. Page 10 has one
  // space less, which keeps the full stop in its column.
  EXPECT_EQ(AsText(sim->Printed()).substr(86),
            std::string(71, ' ') + "10.\r\n" + "\r\n\r\n\r\n\r\n\r\n");
}

TEST_F(PrinterCodesTest, PageLengthAndFormFeed) {
  SendPageLength(66);
  SendFormFeed();
  // 66 is 0x42, sent as one raw byte after ESC and 'C' (0x43).
  EXPECT_EQ(AsText(sim->Printed()), "\x1B\x43\x42\x0C");
}

TEST_F(OutputTest, AFailedPrinterWriteShowsInOutputError) {
  SimConfig config;
  config.printerWritesFail = true;
  SimRun sim = MakeSim(config);
  machine = sim.sim.get();
  fileMode = false;
  AssignFile(OutputChannel, Str("LPT1"));
  CreateFile(OutputChannel);
  EmitChar('a');
  EXPECT_TRUE(outputError);
  EmitChar(6);
  EXPECT_TRUE(outputError) << "EmitChar read the code, so the next failure shows again";
  CloseChannel();
  EmitChar('b');
  EXPECT_TRUE(outputError) << "a closed channel takes nothing";
  EXPECT_TRUE(sim->Printed().empty());
}

}  // namespace
