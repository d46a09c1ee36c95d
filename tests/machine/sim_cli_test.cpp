// zine80-sim as a program: its options, its output and its exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "pack/executable_block.h"
#include "support/run_program.h"
#include "support/scratch_folder.h"
#include "version.h"
#include "viewer/document_block.h"

namespace {

// Adds to the program's status, out and err a list of output lines, so a test can address the dump
// by position. RunSim fills both parts, and LastDump cuts the final dump from the lines.
struct Outcome : ProgramOutcome {
  std::vector<std::string> lines;  // out, split at line ends
};

// Runs the simulator in the current (scratch) folder.
Outcome RunSim(const std::vector<std::string>& args) {
  Outcome o;
  // Assigns the base part alone; lines stays empty until the loop below fills it from out.
  static_cast<ProgramOutcome&>(o) =
      RunProgram(std::string(ZINE80_BINARY_DIR) + "/zine80-sim", args);
  // getline drops the line ends and gives no extra empty entry after a final one, so lines.back()
  // is the end line, "waiting" or "exit N". A run without output leaves the list empty.
  std::istringstream in(o.out);
  for (std::string line; std::getline(in, line);) o.lines.push_back(line);
  return o;
}

// A text row in a dump is 80 characters wide with its trailing spaces, so an expected row must be
// filled up before comparing. The text may hold at most 80 bytes: the subtraction is unsigned and
// would wrap to a huge count.
std::string Padded(const std::string& text) {
  return text + std::string(80 - text.size(), ' ');
}

// A document with a header line and `count` numbered lines.
std::string Document(int count, const std::string& header = "pA small issue\r") {
  // The header brings its own CR, so numbering starts on the second line. A count of 0 leaves the
  // header alone.
  std::string s = header;
  for (int i = 1; i <= count; ++i) s += "Line " + std::to_string(i) + "\r";
  return s;
}

class SimCli : public testing::Test {
 protected:
  void SetUp() override { WriteWholeFile("doc.txt", Document(40)); }
  ScratchFolder folder;
};

// The last dump: the lines of the last "=====" block and what follows it.
std::vector<std::string> LastDump(const Outcome& o, int rows) {
  // rows screen lines, cursor, bit7, =====, then the end line.
  size_t n = static_cast<size_t>(rows) + 4;
  // Output shorter than one dump, such as a run that failed early, gives an empty result. Callers
  // must check the line count or emptiness before indexing.
  if (o.lines.size() < n) return {};
  return std::vector<std::string>(o.lines.end() - static_cast<long>(n), o.lines.end());
}

TEST_F(SimCli, DocumentShownAndWaitingWhenTheKeysRunOut) {
  Outcome o = RunSim({"--doc", "doc.txt", "--keys", "PgDn"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  std::vector<std::string> dump = LastDump(o, 25);
  // 25 screen lines plus cursor, bit7, ===== and end line make 29, so an exact match also proves
  // that nothing else was printed.
  ASSERT_EQ(o.lines.size(), 29u) << o.out;
  EXPECT_EQ(dump[0], Padded("A small issue"));
  // PgDn stops at the last page: lines 18..40.
  EXPECT_EQ(dump[1], Padded("Line 18"));
  // Row 1 holds the title and rows 2 to 24 hold 23 text lines: 40 - 23 + 1 = 18 is the first line
  // of the last page. Row 25, dump[24], is not checked here.
  EXPECT_EQ(dump[23], Padded("Line 40"));
  EXPECT_EQ(dump[25], "cursor 80 25 hidden");
  EXPECT_EQ(dump[26], "bit7 bright");
  EXPECT_EQ(dump[27], "=====");
  EXPECT_EQ(dump[28], "waiting");
}

// One run and what its final dump must show. Rows count from 1 as on the screen, while the dump
// counts from 0. The exit code in endLine is the viewer's, apart from the simulator's own status.
struct EndCase {
  const char* name;
  std::vector<std::string> args;
  int row;              // a row of the final screen to check (0: none)
  std::string text;     // what it shows
  std::string cursor;   // the cursor line
  std::string bit7;     // the bit-7 line
  std::string endLine;  // exit N or waiting
};
// GoogleTest finds this by the argument's type and prints the case name in its messages in place
// of raw bytes.
void PrintTo(const EndCase& c, std::ostream* os) {
  *os << c.name;
}

class SimCliEnd : public SimCli, public testing::WithParamInterface<EndCase> {};

// The simulator's status must be 0 in every case, even for CtrlBreak, where the viewer's own code
// 255 appears in the end line.
TEST_P(SimCliEnd, FinalScreenAndEndLine) {
  const EndCase& c = GetParam();
  Outcome o = RunSim(c.args);
  EXPECT_EQ(o.status, 0) << o.err;
  std::vector<std::string> dump = LastDump(o, 25);
  ASSERT_FALSE(dump.empty()) << o.out;
  // Row 0 would index before the start of the dump, so such cases skip the text check. For
  // CgaAdapter row 24 reads dump[23].
  if (c.row > 0) {
    EXPECT_EQ(dump[c.row - 1], Padded(c.text));
  }
  EXPECT_EQ(dump[25], c.cursor);
  EXPECT_EQ(dump[26], c.bit7);
  EXPECT_EQ(dump[28], c.endLine);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, SimCliEnd,
    testing::Values(
        EndCase{"EscEnds",
                {"--doc", "doc.txt", "--keys", "Esc"},
                1,
                "",
                "cursor 1 1 shown",
                "bit7 blink",
                "exit 0"},
        EndCase{"RefusedColourWord",
                {"--doc", "doc.txt", "--", "19"},
                2,
                "Valid colours 0..18",
                "cursor 1 3 shown",
                "bit7 bright",
                "exit 0"},
        // Two words keep the defaults without a message.
        EndCase{"TwoWords",
                {"--doc", "doc.txt", "--", "19", "20"},
                2,
                "Line 1",
                "cursor 80 25 hidden",
                "bit7 bright",
                "waiting"},
        EndCase{"MonoAdapter",
                {"--doc", "doc.txt", "--adapter", "mono"},
                3,
                "Line 2",
                "cursor 80 25 hidden",
                "bit7 blink",
                "waiting"},
        EndCase{"CgaAdapter",
                {"--doc", "doc.txt", "--adapter", "cga", "--keys", "End"},
                24,
                "Line 40",
                "cursor 80 25 hidden",
                "bit7 bright",
                "waiting"},
        EndCase{"CtrlBreak",
                {"--doc", "doc.txt", "--keys", "Ctrl-Break"},
                0,
                "",
                "cursor 1 25 hidden",
                "bit7 bright",
                "exit 255"},
        // A quoted text with a space types both words into the Find field.
        EndCase{"QuotedFindText",
                {"--doc", "doc.txt", "--keys", "F \"ne 33\" Enter"},
                12,
                "Line 33",
                "cursor 80 25 hidden",
                "bit7 bright",
                "waiting"},
        EndCase{"ShippedDocument", {}, 0, "", "cursor 80 25 hidden", "bit7 bright", "waiting"}),
    [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// Each format ends in the same four lines, so the totals are 29, 29 and 54. "cells" is the text
// block followed by the attribute block.
TEST_F(SimCli, DumpFormats) {
  struct Format {
    const char* name;
    int rows;  // lines before the cursor line
    bool hex;  // every row is 160 upper-case hex digits
  };
  for (Format f :
       {Format{"text", 25, false}, Format{"attr", 25, true}, Format{"cells", 50, false}}) {
    Outcome o = RunSim({"--doc", "doc.txt", "--dump", f.name});
    EXPECT_EQ(o.status, 0) << o.err;
    ASSERT_EQ(o.lines.size(), static_cast<size_t>(f.rows) + 4) << f.name << "\n" << o.out;
    std::vector<std::string> attrRows(o.lines.end() - 29, o.lines.end() - 4);
    if (f.hex || f.rows == 50) {
      // Row 1 is the title bar in 4Fh, row 2 a text line in 0Fh.
      EXPECT_EQ(attrRows[0].size(), 160u) << f.name;
      // Two hex digits stand for one cell, so 160 digits cover 80 columns and the first four
      // digits show the first two cells.
      EXPECT_EQ(attrRows[0].substr(0, 4), "4F4F") << f.name;
      EXPECT_EQ(attrRows[1].substr(0, 4), "0F0F") << f.name;
      for (const std::string& row : attrRows) {
        EXPECT_EQ(row.find_first_not_of("0123456789ABCDEF"), std::string::npos) << row;
      }
    }
    if (!f.hex) {
      EXPECT_EQ(o.lines[0], Padded("A small issue")) << f.name;
    }
    EXPECT_EQ(o.lines[static_cast<size_t>(f.rows)], "cursor 80 25 hidden") << f.name;
  }
}

TEST_F(SimCli, DumpTokenPrintsAtTheNextKeyWait) {
  Outcome o = RunSim({"--doc", "doc.txt", "--keys", "dump Down dump Esc"});
  EXPECT_EQ(o.status, 0) << o.err;
  // A dump without its end line is 28 lines: 25 rows, cursor, bit7 and =====. Two dump tokens and
  // the final dump give 84, and the end line makes 85. Row 2 of the second dump is therefore at 28
  // + 1.
  ASSERT_EQ(o.lines.size(), 3u * 28 + 1) << o.out;
  EXPECT_EQ(o.lines[1], Padded("Line 1"));
  EXPECT_EQ(o.lines[28 + 1], Padded("Line 2"));
  EXPECT_EQ(o.lines[2 * 28], Padded(""));  // the cleared screen after Esc
  EXPECT_EQ(o.lines.back(), "exit 0");
}

TEST_F(SimCli, PrinterNotReadyRingsAndShowsTheTimedMessage) {
  Outcome o = RunSim({"--doc", "doc.txt", "--printer-status", "08", "--keys", "P"});
  EXPECT_EQ(o.status, 0) << o.err;
  ASSERT_GE(o.lines.size(), 2u);
  EXPECT_EQ(o.lines[0], "bell");
  EXPECT_EQ(o.lines[1].substr(0, 12), "delay 2000: ");
  EXPECT_NE(o.lines[1].find("PRINTER NOT READY"), std::string::npos) << o.lines[1];
  // 80 characters of row 25 follow, some of them more than one byte long.
  size_t characters = 0;
  // In UTF-8 the bytes after a character's first have the form 10xxxxxx. Counting the bytes that
  // are not of that form counts characters, so a three-byte character adds 1.
  for (char ch : o.lines[1].substr(12)) characters += (static_cast<uint8_t>(ch) & 0xC0) != 0x80;
  EXPECT_EQ(characters, 80u);
  EXPECT_EQ(o.lines.back(), "waiting");
}

// Esc during printing is seen at the first poll; held behind wait-output it
// comes only once that many bytes have gone to the printer.
TEST_F(SimCli, WaitOutputHoldsKeysUntilThePrinterHasTheBytes) {
  // The 200 lines come to 1692 bytes with their CRs, enough to tell an output stopped near 300
  // bytes from one that ran on.
  WriteWholeFile("doc.txt", Document(200));
  struct Case {
    const char* script;
    size_t least, most;   // bytes that reach the printer file
    const char* endLine;  // Esc stops the output, or ends the viewer after it
  };
  // In the first two runs Esc is used up stopping the output, so the keys run out and the viewer
  // waits. 100000 bytes are never reached; Esc is then held until the output is over and ends the
  // viewer. The ceiling of 302 demands that the stop comes within two bytes of the release.
  for (Case c : {Case{"P Enter n Esc", 1, 299, "waiting"},
                 Case{"P Enter n wait-output:300 Esc", 300, 302, "waiting"},
                 Case{"P Enter n wait-output:100000 Esc", 1500, 100000, "exit 0"}}) {
    // Printer output is appended, so a file left by the previous case would add to this one's
    // count.
    std::remove("lpt.out");
    Outcome o = RunSim({"--doc", "doc.txt", "--printer", "lpt.out", "--keys", c.script});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.lines.back(), c.endLine) << c.script;
    size_t printed = ReadWholeFile("lpt.out").size();
    EXPECT_GE(printed, c.least) << c.script;
    EXPECT_LE(printed, c.most) << c.script;
  }
}

TEST_F(SimCli, SavedFileGoesToTheWorkingFolder) {
  WriteWholeFile("doc.txt", Document(3, "fSaveable\r"));
  // Esc during the output would stop it; held, it comes when the viewer
  // next waits for a key.
  Outcome o = RunSim({"--doc", "doc.txt", "--keys", "P F Enter wait-output:100000 Esc"});
  EXPECT_EQ(o.status, 0) << o.err;
  // The header line is left out of the file, and each CR of the document is written as CR LF.
  EXPECT_EQ(ReadWholeFile("OUTFILE"), "Line 1\r\nLine 2\r\nLine 3\r\n");
  EXPECT_EQ(o.lines.back(), "exit 0");
}

TEST_F(SimCli, DocumentOfTheLargestSizeIsTakenOneMoreIsRefused) {
  std::string text;
  while (text.size() < 62999) text += "0123456789\r";
  // The loop adds 11 bytes at a time and overshoots to 63008; the cut gives exactly 62999. The
  // last line is then "01" without a CR, which must also be accepted.
  text.resize(62999);
  WriteWholeFile("big.txt", text);
  WriteWholeFile("huge.txt", text + "x");
  Outcome taken = RunSim({"--doc", "big.txt"});
  EXPECT_EQ(taken.status, 0) << taken.err;
  EXPECT_EQ(taken.lines.back(), "waiting");
  Outcome refused = RunSim({"--doc", "huge.txt"});
  // The size is refused before any screen output, with the simulator's status 2 and the message on
  // the error stream.
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_NE(refused.err.find("zine80-sim: document 'huge.txt' has 63000 bytes; a document holds "
                             "at most 62999 bytes\nusage: zine80-sim"),
            std::string::npos)
      << refused.err;
}

// A command line that must be refused, and how the message begins after the program's name. A text
// ending in ": " leaves the detailed reason unchecked.
struct BadRun {
  const char* name;
  std::vector<std::string> args;
  std::string says;
};
void PrintTo(const BadRun& c, std::ostream* os) {
  *os << c.name;
}

class SimCliBad : public SimCli, public testing::WithParamInterface<BadRun> {};

TEST_P(SimCliBad, StatusTwoWithTheReasonAndTheUsage) {
  const BadRun& c = GetParam();
  Outcome o = RunSim(c.args);
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.out, "");
  // rfind with position 0 can match at the start alone, so nothing may come before the message.
  // The newline in the next check puts the usage on a line of its own.
  EXPECT_EQ(o.err.rfind("zine80-sim: " + c.says, 0), 0u) << o.err;
  EXPECT_NE(o.err.find("\nusage: zine80-sim [--doc FILE | --exe FILE]"), std::string::npos)
      << o.err;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, SimCliBad,
    testing::Values(
        BadRun{"UnknownOption", {"--colour", "3"}, "unknown option '--colour'"},
        BadRun{"BadKeys", {"--keys", "Esc Bogus"}, "option --keys: key script token 'Bogus'"},
        BadRun{"MissingDocument",
               {"--doc", "nofile.txt"},
               "cannot read 'nofile.txt': No such file or directory"},
        BadRun{"MissingExecutable",
               {"--exe", "nofile"},
               "cannot read 'nofile': No such file or directory"},
        BadRun{"ExecutableWithoutBlock",
               {"--exe", "doc.txt"},
               "cannot take the document from 'doc.txt': "},
        BadRun{"PrinterFileInMissingFolder",
               {"--printer", "nodir/lpt.out"},
               "cannot append printer output to 'nodir/lpt.out': No such file or directory"}),
    [](const testing::TestParamInfo<BadRun>& info) { return std::string(info.param.name); });

// The 1 is the viewer's exit code in the end line. The simulator itself ran properly and returns
// 0, and the message begins with "zine80: ", not "zine80-sim: ". The dump is still printed.
TEST_F(SimCli, RefusedDocumentExitsWithOne) {
  WriteWholeFile("damaged.txt", "#a header line without its CR");
  Outcome o = RunSim({"--doc", "damaged.txt", "--keys", "Esc"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err.rfind("zine80: ", 0), 0u) << o.err;
  EXPECT_NE(o.err.find("CR"), std::string::npos) << o.err;
  ASSERT_EQ(o.lines.size(), 29u) << o.out;
  EXPECT_EQ(o.lines.back(), "exit 1");
}

// An executable's bytes around a block that carries `document`, its marker
// standing `markers` times.
std::string ExecutableImage(const std::string& document, int markers) {
  // The block starts at offset 300, after filler, and 100 more filler bytes follow, so the
  // simulator has to find it inside the file.
  std::vector<uint8_t> image(300, 0x90);
  size_t offset = image.size();
  image.resize(offset + sizeof(DocumentBlock), 0);
  std::array<uint8_t, 6> marker = BlockMarker();
  std::copy(marker.begin(), marker.end(), image.begin() + static_cast<long>(offset) + 2);
  PlaceDocument(image, offset, std::vector<uint8_t>(document.begin(), document.end()),
                BlockAttrs{0x1E, 0x07, 0x0F});
  // The first marker is already in the block, so markers = 1 adds nothing and 2 appends one more
  // behind it.
  for (int i = 1; i < markers; ++i) image.insert(image.end(), marker.begin(), marker.end());
  image.resize(image.size() + 100, 0xCC);
  return std::string(image.begin(), image.end());
}

TEST_F(SimCli, ExecutableBlockIsShownWithItsAttributes) {
  WriteWholeFile("viewer.exe", ExecutableImage("pFrom the executable\rFirst line\r", 1));
  Outcome o = RunSim({"--exe", "viewer.exe", "--dump", "cells"});
  EXPECT_EQ(o.status, 0) << o.err;
  ASSERT_EQ(o.lines.size(), 54u) << o.out;
  EXPECT_EQ(o.lines[0], Padded("From the executable"));
  EXPECT_EQ(o.lines[1], Padded("First line"));
  EXPECT_EQ(o.lines[25].substr(0, 4), "1E1E");  // the block's bar attribute
  EXPECT_EQ(o.lines[26].substr(0, 4), "0707");  // and its normal one
  EXPECT_EQ(o.lines.back(), "waiting");

  // With two markers the block's place is ambiguous, so the run must be refused rather than take
  // the first one found.
  WriteWholeFile("twice.exe", ExecutableImage("pTwice\r", 2));
  Outcome twice = RunSim({"--exe", "twice.exe"});
  EXPECT_EQ(twice.status, 2);
  EXPECT_NE(twice.err.find("cannot take the document from 'twice.exe': the place for the issue "
                           "cannot be told"),
            std::string::npos)
      << twice.err;
}

// Asked for, the usage goes to standard output with status 0; after a bad command line it goes to
// the error stream with status 2.
TEST_F(SimCli, HelpPrintsTheUsage) {
  Outcome o = RunSim({"--help"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out.rfind("usage: zine80-sim ", 0), 0u) << o.out;
  EXPECT_NE(o.out.find("--version"), std::string::npos) << o.out;
}

// Whatever else the command line holds, and without running the viewer.
TEST_F(SimCli, VersionIsTold) {
  // The second command line names a document that does not exist, which alone would end with
  // status 2. Status 0 and an empty error stream show that --version wins before the file is read.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--version"},
        std::vector<std::string>{"--doc", "no-such-file.txt", "--version"}}) {
    Outcome o = RunSim(args);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, std::string("zine80-sim ") + kZine80Version + "\n");
    EXPECT_EQ(o.err, "");
  }
}

}  // namespace
