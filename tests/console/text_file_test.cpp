/*
 * Checks the text file layer against real files in a scratch folder and against the simulated
 * printer. A file is assigned a name, created or opened, written and closed; these calls return no
 * status but leave a code that IOResultCode hands out once and clears. Disk output is collected in
 * a buffer while device output goes out at once, so the tests look at file sizes, printed bytes
 * and codes between the steps. A code left unread blocks later writes, to other files too, which
 * is why the tests read it after nearly every step.
 */
#include "console/text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "machine/machine.h"
#include "support/scratch_folder.h"
#include "support/sim_fixture.h"

namespace {

std::string Bytes(const std::vector<uint8_t>& v) {
  return std::string(v.begin(), v.end());
}

class TextFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Points the shared machine at this test's own simulator, the one whose Printed() the tests
    // read.
    machine = sim.sim.get();
    IOResultCode();  // nothing pending from an earlier test
  }
  void TearDown() override {
    // Closing a file that is not open would itself leave a code, hence the test of f.open. The
    // read after it drops whatever the close left.
    if (f.open) CloseFile(f);
    IOResultCode();
  }

  // Opens `name` for writing and expects it to succeed.
  void Create(const char* name) {
    AssignFile(f, Str(name));
    CreateFile(f);
    ASSERT_EQ(IOResultCode(), 0) << "creating " << name;
  }
  static void WriteRun(TextFile& file, char ch, int count) {
    for (int i = 0; i < count; ++i) FileWriteByte(file, static_cast<uint8_t>(ch));
  }
  static uintmax_t SizeOf(const char* name) { return std::filesystem::file_size(name); }

  SimRun sim = MakeSim();
  ScratchFolder folder;
  TextFile f;
};

// The buffer holds 128 bytes and is sent as soon as it is full, not at the next write. The 4 bytes
// of "tail" and the line end then wait for the close, which brings the file from 128 to 134 bytes.
TEST_F(TextFileTest, DiskFileReachesTheDiskWhenTheBufferFillsAndAtClose) {
  Create("out");
  WriteRun(f, 'a', 127);
  EXPECT_EQ(SizeOf("out"), 0u) << "127 bytes stay in the buffer";
  FileWriteByte(f, 'b');
  EXPECT_EQ(SizeOf("out"), 128u) << "the 128th byte sends the full buffer";
  FileWrite(f, Str("tail"));
  FileWriteLine(f);
  EXPECT_EQ(SizeOf("out"), 128u);
  CloseFile(f);
  EXPECT_EQ(IOResultCode(), 0);
  EXPECT_EQ(ReadWholeFile("out"), std::string(127, 'a') + "btail\r\n");
}

TEST_F(TextFileTest, CreateEmptiesAnExistingFile) {
  WriteWholeFile("out", "old content");
  Create("out");
  // The old content is gone at creation, before anything has been written or closed.
  EXPECT_EQ(SizeOf("out"), 0u);
  FileWrite(f, Str("new"));
  CloseFile(f);
  EXPECT_EQ(IOResultCode(), 0);
  EXPECT_EQ(ReadWholeFile("out"), "new");
}

TEST_F(TextFileTest, DeviceTakesEachWriteAtOnce) {
  Create("lpt1");
  EXPECT_TRUE(f.isDevice);
  FileWrite(f, Str("ab"));
  EXPECT_EQ(Bytes(sim->Printed()), "ab");
  FileWriteByte(f, 0x0C);
  FileWriteLine(f);
  EXPECT_EQ(Bytes(sim->Printed()), "ab\x0C\r\n");
  CloseFile(f);
  EXPECT_EQ(IOResultCode(), 0);
  EXPECT_FALSE(std::filesystem::exists("lpt1")) << "the device name is not a disk file";
}

TEST_F(TextFileTest, NumbersAreRightAlignedInTheirWidth) {
  struct Case {
    int32_t n;
    int width;
    std::string written;
  };
  const std::vector<Case> cases = {
      {1, 73, std::string(72, ' ') + "1"},
      {-57, 5, "  -57"},
      {12345, 3, "12345"},  // longer than the width: no padding, nothing cut
      {0, 0, "0"},
  };
  Create("LPT1");
  for (const Case& c : cases) {
    // The printer output adds up over the cases, so each one looks only at what came after this
    // point.
    size_t before = sim->Printed().size();
    FileWriteNumber(f, c.n, c.width);
    EXPECT_EQ(Bytes(sim->Printed()).substr(before), c.written) << c.n << " in " << c.width;
  }
}

TEST_F(TextFileTest, OpenFailuresLeaveTheirCodes) {
  std::filesystem::create_directory("folder");
  WriteWholeFile("present", "x");
  WriteWholeFile("writeonly", "x");
  chmod("writeonly", 0200);
  symlink("nowhere/x", "dangling");
  symlink("folder", "tofolder");
  // Nobody writes to this pipe, and an ordinary blocking open for reading would wait for a writer,
  // so its case also shows that OpenExisting does not hang.
  mkfifo("pipe", 0644);
  struct Case {
    const char* name;
    bool create;
    int code;
  };
  // For the same missing folder the code depends on the call: creating reports the path, opening
  // reports the file.
  const std::vector<Case> cases = {
      {"", false, kIoFileNotFound},  // an empty name is no file, not standard input
      {"", true, kIoFileNotFound},   // nor standard output
      {"absent", false, kIoFileNotFound},
      {"nofolder/out", true, kIoPathNotFound},
      {"nofolder/out", false, kIoFileNotFound},
      {"folder", false, kIoAccessDenied},
      {"folder", true, kIoAccessDenied},
      {"present", false, 0},
      // Opened for reading only to test that the name exists: every entry
      // but a folder does, readable or not.
      {"writeonly", false, 0},
      {"dangling", false, 0},
      {"pipe", false, 0},
      {"tofolder", false, kIoAccessDenied},
  };
  for (const Case& c : cases) {
    AssignFile(f, Str(c.name));
    if (c.create) {
      CreateFile(f);
    } else {
      OpenExisting(f);
    }
    EXPECT_EQ(IOResultCode(), c.code) << "\"" << c.name << "\" " << (c.create ? "create" : "open");
    EXPECT_EQ(IOResultCode(), 0) << "reading the code clears it";
    EXPECT_EQ(f.open, c.code == 0) << c.name;
    if (f.open) CloseFile(f);
    // Drops any code left by the close, so that the next case starts with none pending.
    IOResultCode();
  }
  EXPECT_EQ(ReadWholeFile("present"), "x") << "opening for reading leaves the file as it was";
}

TEST_F(TextFileTest, WritesThatCannotGoAnywhereLeaveCodes) {
  // A TextFile that was never assigned a name counts as not open, for writing and for closing.
  FileWriteByte(f, 'x');
  EXPECT_EQ(IOResultCode(), kIoFileNotOpen) << "write before any open";
  CloseFile(f);
  EXPECT_EQ(IOResultCode(), kIoFileNotOpen) << "close of a file that is not open";

  WriteWholeFile("present", "x");
  AssignFile(f, Str("present"));
  OpenExisting(f);
  ASSERT_EQ(IOResultCode(), 0);
  FileWrite(f, Str("more"));
  EXPECT_EQ(IOResultCode(), kIoNotOpenForOutput);
  CloseFile(f);
  EXPECT_EQ(IOResultCode(), 0);
  EXPECT_EQ(ReadWholeFile("present"), "x");
}

TEST_F(TextFileTest, WritesDoNothingWhileAFailureIsPending) {
  TextFile printer;
  AssignFile(printer, Str("LPT1"));
  CreateFile(printer);
  ASSERT_EQ(IOResultCode(), 0);

  FileWriteByte(f, 'x');  // f is not open: 103 is now pending
  FileWrite(printer, Str("lost"));
  FileWriteLine(printer);
  EXPECT_TRUE(sim->Printed().empty()) << "nothing is sent while a failure is pending";
  EXPECT_EQ(IOResultCode(), kIoFileNotOpen) << "the first failure is the one kept";

  // The exact comparison that follows also shows that "lost" was dropped, not kept back for later.
  FileWrite(printer, Str("sent"));
  EXPECT_EQ(Bytes(sim->Printed()), "sent") << "writes work again once the code was read";
  CloseFile(printer);
  EXPECT_EQ(IOResultCode(), 0);
}

TEST_F(TextFileTest, FullDiskShowsOnTheWriteThatSendsTheBuffer) {
  // On Linux this device can be opened like a file but refuses every write for lack of space, so
  // the failure appears only when the buffer is sent.
  Create("/dev/full");
  WriteRun(f, 'a', 127);
  EXPECT_EQ(IOResultCode(), 0) << "the buffer has not gone to the disk yet";
  FileWriteByte(f, 'a');
  EXPECT_EQ(IOResultCode(), kIoDiskWrite);
  CloseFile(f);
  EXPECT_EQ(IOResultCode(), 0) << "the failed buffer is not sent again at close";
}

TEST_F(TextFileTest, FullDiskAtCloseIsReportedByClose) {
  Create("/dev/full");
  FileWrite(f, Str("short"));
  EXPECT_EQ(IOResultCode(), 0);
  CloseFile(f);
  EXPECT_EQ(IOResultCode(), kIoDiskWrite) << "the last partial buffer did not reach the disk";
  // The file counts as closed even though its last bytes were refused.
  EXPECT_FALSE(f.open);
}

TEST_F(TextFileTest, CloseClosesWhileAFailureIsPending) {
  Create("out");
  FileWrite(f, Str("abc"));
  TextFile other;
  FileWriteByte(other, 'x');  // 103 pending
  CloseFile(f);
  EXPECT_FALSE(f.open);
  EXPECT_EQ(IOResultCode(), kIoFileNotOpen);
  // Closing f again serves as the probe: it reports "not open" only if the first close took effect
  // in spite of the pending code.
  CloseFile(f);
  EXPECT_EQ(IOResultCode(), kIoFileNotOpen) << "the first close did close it";
  Create("out");
  CloseFile(f);
  EXPECT_EQ(IOResultCode(), 0);
}

}  // namespace
