/*
 * Runs the whole viewer against a simulated machine, feeds it scripted keys and checks what the
 * print and save dialogue leaves behind: printer bytes, files on disk, the status row, bells and
 * the global viewer state. Each run loads a document, starts the viewer and presses the keys until
 * they run out, which often leaves it waiting at a question whose text can then be examined. The
 * first letter of the document decides the path: with "p" the dialogue goes straight to the
 * printer, with "f" it first asks for a destination. Output polls the keyboard as it writes, so
 * keys meant for a later moment are held back by a byte count. Tests that run the viewer more than
 * once reset the shared OutputChannel after a run that may have stopped at a question.
 */
#include "output/print_dialogue.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "console/line_editor.h"
#include "output/output_channel.h"
#include "output/output_helpers.h"
#include "search/search.h"
#include "support/scratch_folder.h"
#include "support/sim_fixture.h"
#include "viewer/viewer.h"

namespace {

const char kFormFeed = '\x0C';
// ESC "C" n and the header of page 1: what the printer gets before the body.
constexpr uint32_t kPrinterPreamble = 3 + 86;

// "Line from\r\n" .. "Line to\r\n", as the printer or a file gets them.
std::string PrintedLines(int from, int to) {
  std::string s;
  for (int i = from; i <= to; ++i) s += "Line " + std::to_string(i) + "\r\n";
  return s;
}

// Joins key sequences in order, so that a test can mix single keys with the lists that Typed and
// the helpers below return.
std::vector<SimKey> Keys(std::initializer_list<std::vector<SimKey>> parts) {
  std::vector<SimKey> keys;
  for (const auto& part : parts) keys.insert(keys.end(), part.begin(), part.end());
  return keys;
}

// P, the page length (Enter alone keeps the one offered), no pause.
std::vector<SimKey> PrintKeys(const std::string& pageLength = "") {
  return Keys({{Plain('p')}, Typed(pageLength), {Named("Enter"), Plain('n')}});
}

// P, F, the file name (Enter alone keeps OUTFILE).
std::vector<SimKey> SaveKeys(const std::string& name) {
  return Keys({{Plain('p'), Plain('f')}, Typed(name), {Named("Enter")}});
}

// Holds back the keys after it until that many bytes have gone out in total, counted from the
// start of the output and not from the previous wait.
SimKey WaitOutput(uint32_t bytes) {
  return SimKey::WaitForOutput(bytes);
}

class PrintDialogueTest : public OutputTest {
 protected:
  // Starts the viewer on the document and presses the keys.
  SimRun Run(const std::string& document, const std::vector<SimKey>& keys, SimConfig config = {}) {
    // The document has to be in place first: StartViewer takes only the configuration and shows
    // what is already loaded.
    LoadDocument(document);
    SimRun run = StartViewer(config);
    Press(run, keys);
    return run;
  }
  static std::string Printed(const SimRun& run) { return AsText(run->Printed()); }
  // The timed message stood on the status row during its two seconds.
  static bool ShowedMessage(const SimRun& run, const std::string& message) {
    // The message is gone from the screen once the run ends, so it is looked up in the recorded
    // output. The space after it makes sure that the message ends there and is not just the start
    // of a longer one.
    return run.output->find("delay 2000: " + message + " ") != std::string::npos;
  }
  // Nine characters from offset 8 are enough to tell the help bar from the prompts, which use the
  // same row.
  static bool HelpBarShown(const SimRun& run) { return Row(run, 25).substr(8, 9) == "\"P\"rint, "; }
};

// --- The printer stream ---------------------------------------------------

TEST_F(PrintDialogueTest, PrinterStreamOfASmallDocument) {
  // The literals are split wherever a hex escape is followed by a character that is itself a hex
  // digit: "\x06b" would be read as one escape, not as the code 6 and the letter b.
  const std::string document =
      "pTitle\r"
      "ab\tc\r"
      "\x03u\x04 \x06"
      "b\x05 \x10i\x11\r"
      "see \x0F\x06"
      "12x\r"
      "\n\x01z";
  SimRun run = Run(document, PrintKeys());
  // The title line is not printed. In the last full line the link mark and its digits 12 vanish,
  // yet the bold code between them still goes out. Three carriage returns count as lines, the bare
  // line feed does not, so 60 - 3 = 57 line ends fill up the page. The length of 8 keeps the NUL
  // of the underline-off command and the space after it.
  EXPECT_EQ(Printed(run), PageLengthCommand(66) + std::string(72, ' ') + "1.\r\n" + LineEnds(5) +
                              "ab\tc\r\n" + std::string("\x1B-\x01u\x1B-\x00 ", 8) +
                              "\x1B"
                              "Eb\x1B"
                              "F \x1B"
                              "4i\x1B"
                              "5\r\n" +
                              "see \x1B"
                              "Ex\r\n" +
                              "\n\x01z" + LineEnds(57));
  EXPECT_FALSE(run.result.exited);
  EXPECT_TRUE(HelpBarShown(run));
  EXPECT_FALSE(OutputChannel.open);
}

struct Paging {
  std::string name;
  int pageLength;
  std::string body;
  std::string expected;  // after ESC "C" n
};

// A page takes its length minus 12 body lines: 13 gives 1 line and 66 gives 54. A form feed comes
// only when more text follows, so 54 lines at length 66 end without one. After the body, line ends
// bring the last page up to 60 lines whatever the page length is: 54 lines get 6 more, 1 line gets
// 59, and 60 or 70 lines get none. "abc" without a carriage return counts as no line and still
// gets all 60.
std::vector<Paging> PagingCases() {
  std::vector<Paging> cases = {
      {"Length13_FormFeedAfterEveryLine", 13, NumberedLines(3),
       PageHeader(1) + PrintedLines(1, 1) + kFormFeed + PageHeader(2) + PrintedLines(2, 2) +
           kFormFeed + PageHeader(3) + PrintedLines(3, 3) + LineEnds(59)},
      {"Length66_EndsOnAFullPage", 66, NumberedLines(54),
       PageHeader(1) + PrintedLines(1, 54) + LineEnds(6)},
      {"Length66_OneLineOnTheNextPage", 66, NumberedLines(55),
       PageHeader(1) + PrintedLines(1, 54) + kFormFeed + PageHeader(2) + PrintedLines(55, 55) +
           LineEnds(59)},
      {"Length72_SixtyLinesNoFill", 72, NumberedLines(60), PageHeader(1) + PrintedLines(1, 60)},
      {"Length100_SeventyLinesNoFill", 100, NumberedLines(70), PageHeader(1) + PrintedLines(1, 70)},
      {"EmptyBody", 66, "", PageHeader(1) + LineEnds(60)},
      {"LastLineWithoutCR", 66, "abc", PageHeader(1) + "abc" + LineEnds(60)},
  };
  // Ten pages of one line each take the page number to two digits, where the header must drop one
  // space to keep its width.
  std::string tenPages;
  for (int page = 1; page <= 10; ++page) {
    if (page > 1) tenPages += kFormFeed;
    tenPages += PageHeader(page) + PrintedLines(page, page);
  }
  cases.push_back({"Length13_TenPages", 13, NumberedLines(10), tenPages + LineEnds(59)});
  return cases;
}

class PagingTest : public PrintDialogueTest, public ::testing::WithParamInterface<Paging> {};

TEST_P(PagingTest, PrinterStream) {
  const Paging& c = GetParam();
  SimRun run = Run("pT\r" + c.body, PrintKeys(std::to_string(c.pageLength)));
  EXPECT_EQ(Printed(run), PageLengthCommand(c.pageLength) + c.expected);
}

INSTANTIATE_TEST_SUITE_P(Pages, PagingTest, ::testing::ValuesIn(PagingCases()),
                         [](const auto& info) { return info.param.name; });

// --- The page-length field --------------------------------------------------

struct PageLengthInput {
  std::string name;
  std::string typed;
  bool accepted;
  int32_t pageLength;   // afterwards
  std::string offered;  // in the field again when refused
};

// 13 to 199 is the accepted range. A number outside it is stored all the same and offered again,
// while text that does not parse leaves the 66 from before. A leading space and a "$" for
// hexadecimal do parse ($48 is 4 * 16 + 8 = 72); a trailing space does not.
const std::vector<PageLengthInput> kPageLengthInputs = {
    {"Smallest", "13", true, 13, ""},          {"Largest", "199", true, 199, ""},
    {"TooSmall", "12", false, 12, "12"},       {"TooLarge", "200", false, 200, "200"},
    {"NotANumber", "abc", false, 66, "66"},    {"TrailingSpace", "72 ", false, 66, "66"},
    {"LeadingSpace", " 72", true, 72, ""},     {"Hexadecimal", "$48", true, 72, ""},
    {"FarTooLarge", "300", false, 300, "300"}, {"Negative", "-57", false, -57, "-57"},
};

class PageLengthTest : public PrintDialogueTest,
                       public ::testing::WithParamInterface<PageLengthInput> {};

TEST_P(PageLengthTest, AcceptedOrAskedAgain) {
  const PageLengthInput& c = GetParam();
  // A refused value leaves the field waiting for its next key; an accepted
  // one goes on to the pause question.
  std::vector<SimKey> keys = Keys({{Plain('p')}, Typed(c.typed), {Named("Enter")}});
  if (c.accepted) keys.push_back(Plain('n'));
  SimRun run = Run(NumberedLines(3, "pT\r"), keys);
  EXPECT_EQ(viewer.pageLength, c.pageLength);
  if (c.accepted) {
    // The first three bytes are the page-length command, which shows that the accepted number
    // reached the printer and not just the viewer state.
    EXPECT_EQ(Printed(run).substr(0, 3), PageLengthCommand(c.pageLength));
  } else {
    EXPECT_TRUE(Printed(run).empty());
    EXPECT_EQ(RowTrimmed(run, 25).substr(0, 23), "Printing page length:  ");
    // The field is five columns wide and starts at offset 23, right after the prompt. AttrAt
    // counts columns from 1, so column 24 below is the first cell of the field and column 1
    // belongs to the prompt.
    std::string field = c.offered + std::string(5 - c.offered.size(), ' ');
    EXPECT_EQ(Row(run, 25).substr(23, 5), field) << "the field offers the refused value";
    EXPECT_EQ(run->AttrAt(1, 25), 0x1E);
    EXPECT_EQ(run->AttrAt(24, 25), 0x1F);
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, PageLengthTest, ::testing::ValuesIn(kPageLengthInputs),
                         [](const auto& info) { return info.param.name; });

// The number is stored before its range is checked, and Esc does not restore the old one. The
// second P therefore offers 300 instead of 66, although nothing was printed.
TEST_F(PrintDialogueTest, EscAfterARefusedNumberKeepsIt) {
  SimRun run = Run(NumberedLines(3, "pT\r"),
                   Keys({{Plain('p')}, Typed("300"), {Named("Enter"), Named("Esc")}}));
  EXPECT_EQ(viewer.pageLength, 300);
  EXPECT_EQ(editAccepted, 0);
  EXPECT_TRUE(Printed(run).empty());
  EXPECT_TRUE(HelpBarShown(run));
  Press(run, {Plain('p')});
  EXPECT_EQ(Row(run, 25).substr(0, 28), "Printing page length:  300  ");
}

// --- Printer status and the destination ------------------------------------

struct Status {
  uint8_t byte;
  bool ready;
};

class PrinterStatusTest : public PrintDialogueTest, public ::testing::WithParamInterface<Status> {};

// With only printing allowed, P alone reaches the status test: no key is
// read before it.
TEST_P(PrinterStatusTest, OnlyAReadyPrinterIsUsed) {
  SimConfig config;
  config.printerStatus = GetParam().byte;
  SimRun run = Run(NumberedLines(3, "pT\r"), {Plain('p')}, config);
  EXPECT_TRUE(Printed(run).empty());
  if (GetParam().ready) {
    EXPECT_EQ(run->Bells(), 0);
    EXPECT_EQ(Row(run, 25).substr(0, 25), "Printing page length:  66");
  } else {
    EXPECT_EQ(run->Bells(), 1);
    EXPECT_TRUE(ShowedMessage(run, "   PRINTER NOT READY   ")) << *run.output;
    EXPECT_TRUE(HelpBarShown(run));
  }
}

// After the destination question, the help bar is back under the message:
// nothing of the question stays beside it.
TEST_F(PrintDialogueTest, APrinterNotReadyAfterTheQuestionShowsBesideTheHelpBar) {
  SimConfig config;
  config.printerStatus = 0x10;
  SimRun run = Run(NumberedLines(3, "fT\r"), {Plain('p'), Plain('p')}, config);
  // The tail of the expected row is taken from the final screen, so the comparison means something
  // only if the help bar really stands there. The message is 23 characters and one space follows,
  // hence offset 24.
  ASSERT_TRUE(HelpBarShown(run));
  const std::string during = "delay 2000:    PRINTER NOT READY    " + Row(run, 25).substr(24);
  EXPECT_NE(run.output->find(during), std::string::npos) << *run.output;
}

// The cases agree with one mask: the printer is ready when the status AND 0xB8 equals 0x90, that
// is, bits 7 and 4 set and bits 5 and 3 clear. For 0xD7 the mask leaves 0x90, so it is ready; 0xB0
// keeps bit 5 and 0x98 keeps bit 3, so both are refused.
INSTANTIATE_TEST_SUITE_P(Bytes, PrinterStatusTest,
                         ::testing::Values(Status{0x90, true},
                                           Status{0xD7, true},   // bits 6, 2, 1, 0 do not count
                                           Status{0x10, false},  // busy
                                           Status{0xB0, false},  // out of paper
                                           Status{0x98, false},  // I/O error
                                           Status{0x80, false},  // not selected
                                           Status{0x00, false}));

TEST_F(PrintDialogueTest, DestinationChoiceIsAsked) {
  SimRun run = Run(NumberedLines(3, "fT\r"), {Plain('p')});
  EXPECT_EQ(Row(run, 25).substr(0, 28), "Send to \"P\"rinter or \"F\"ile ");
  EXPECT_EQ(run->AttrAt(1, 25), 0x1E);
  EXPECT_EQ(run->AttrAt(28, 25), 0x1E);
}

enum class Chosen { Printer, File, Nothing };

struct Destination {
  std::string name;
  std::vector<SimKey> keys;  // after P
  Chosen chosen;
};

// Each case ends at the first prompt after the choice, which tells the destinations apart before a
// byte is sent. The printer leads to the page length and the file to its name.
class DestinationTest : public PrintDialogueTest,
                        public ::testing::WithParamInterface<Destination> {};

TEST_P(DestinationTest, KeyChoosesOrLeaves) {
  SimRun run = Run(NumberedLines(3, "fT\r"), Keys({{Plain('p')}, GetParam().keys}));
  switch (GetParam().chosen) {
    case Chosen::Printer:
      EXPECT_EQ(Row(run, 25).substr(0, 25), "Printing page length:  66");
      break;
    case Chosen::File:
      EXPECT_EQ(Row(run, 25).substr(0, 21), "Send to file: OUTFILE");
      break;
    case Chosen::Nothing:
      EXPECT_TRUE(HelpBarShown(run));
      EXPECT_FALSE(run.result.exited) << "Esc leaves the choice, not the viewer";
      break;
  }
  EXPECT_TRUE(Printed(run).empty());
}

// On the PC keyboard the Down arrow has scan code 80, the same number as the letter P, and it
// chooses the printer. PgDn has 81, the letter Q, and is passed over like any other key. In
// OtherKeysIgnored the question must survive three such keys before F answers it.
INSTANTIATE_TEST_SUITE_P(
    Keys, DestinationTest,
    ::testing::Values(Destination{"LowerP", {Plain('p')}, Chosen::Printer},
                      Destination{"UpperP", {Plain('P')}, Chosen::Printer},
                      Destination{"LowerF", {Plain('f')}, Chosen::File},
                      Destination{"UpperF", {Plain('F')}, Chosen::File},
                      Destination{"DownArrowIsP", {Named("Down")}, Chosen::Printer},
                      Destination{"OtherKeysIgnored",
                                  {Plain('x'), Named("Enter"), Named("PgDn"), Plain('f')},
                                  Chosen::File},
                      Destination{"Esc", {Named("Esc")}, Chosen::Nothing}),
    [](const auto& info) { return info.param.name; });

// --- Saving -----------------------------------------------------------------

class SaveTest : public PrintDialogueTest {
 protected:
  // The tests use relative file names, which land in this folder. As a member it exists before the
  // test body starts and outlasts every run in it.
  ScratchFolder folder;
};

// Style codes go into the file unchanged and the tab turns into eight spaces. A link mark
// disappears along with its digits, even when a style code stands between them: mark, 3, "12x" is
// saved as 3 and "x". No header, page-length command or filling line ends are added.
TEST_F(SaveTest, BodyIsWrittenAsPlainText) {
  const std::string document =
      "fTitle\r"
      "ab\tc\r"
      "\x06"
      "bold\x05 \x0F\x03"
      "12x\r"
      "see \x0F"
      "7\r"
      "\n\x01z";
  SimRun run = Run(document, Keys({SaveKeys("out.txt"), {SimKey::DumpScreen()}}));
  EXPECT_EQ(ReadWholeFile("out.txt"),
            "ab        c\r\n\x06"
            "bold\x05 \x03x\r\n"
            "see \r\n"
            "\n\x01z");
  EXPECT_TRUE(Printed(run).empty());
  EXPECT_EQ(run->Bells(), 0);
  // The dump request is taken by the key poll during the output, so it records the screen while
  // the file is still being written. The line break in front pins the banner to the start of its
  // row.
  EXPECT_NE(run.output->find("\n  SENDING TO FILE "), std::string::npos)
      << "the banner stands while the file is written\n"
      << *run.output;
  EXPECT_TRUE(HelpBarShown(run));
  EXPECT_FALSE(OutputChannel.open);
}

TEST_F(SaveTest, LinkMarkAtTheVeryEndEndsTheBody) {
  // Nothing after the body belongs to the document: the byte behind it (a
  // space of the block's padding) must not reach the file; the link's
  // digits are left out up to the body's last byte.
  const struct {
    std::string document, saved;
  } cases[] = {
      {"fT\rab\x0F", "ab"},
      {"fT\rab\x0F"
       "12",
       "ab"},
      {"fT\rab\x0F\x06"
       "3",
       "ab\x06"},
  };
  for (const auto& c : cases) {
    Run(c.document, SaveKeys("out"));
    EXPECT_EQ(ReadWholeFile("out"), c.saved) << c.document;
    // Without this the next case would find the file and stop at the overwrite question, since its
    // keys hold no answer.
    std::filesystem::remove("out");
  }
}

// The 120 lines split into 54 + 54 + 12, so the count ends at page 3 although the file holds no
// header or form feed.
TEST_F(SaveTest, LongBodyWithDefaultNameHasNoPagesButCountsThem) {
  SimRun run = Run(NumberedLines(120, "fT\r"), SaveKeys(""));
  EXPECT_EQ(ReadWholeFile("OUTFILE"), PrintedLines(1, 120));
  EXPECT_EQ(viewer.pageNumber, 3) << "54 lines a page at the default length";
}

TEST_F(SaveTest, EmptyBodyGivesAnEmptyFile) {
  // The old content tells a file that was really emptied from one that was never opened. Because
  // the file exists, the keys need a Y.
  WriteWholeFile("out", "old content");
  Run("fT\r", Keys({SaveKeys("out"), {Plain('y')}}));
  ASSERT_TRUE(std::filesystem::exists("out"));
  EXPECT_EQ(std::filesystem::file_size("out"), 0u);
}

TEST_F(SaveTest, FileNameFieldIsShown) {
  SimRun run = Run(NumberedLines(3, "fT\r"), {Plain('p'), Plain('f')});
  // The name field spans 28 columns from offset 14: seven for OUTFILE and 21 blanks. Columns 14
  // and 15 in the checks below are the last cell of the prompt and the first of the field.
  EXPECT_EQ(Row(run, 25).substr(0, 42), "Send to file: OUTFILE" + std::string(21, ' '));
  EXPECT_EQ(run->AttrAt(14, 25), 0x1E);
  EXPECT_EQ(run->AttrAt(15, 25), 0x1F);
}

TEST_F(SaveTest, EscInTheFileNameField) {
  SimRun run =
      Run(NumberedLines(3, "fT\r"), Keys({{Plain('p'), Plain('f')}, Typed("out"), {Named("Esc")}}));
  EXPECT_EQ(editAccepted, 0);
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
  EXPECT_TRUE(HelpBarShown(run));
}

TEST_F(SaveTest, ExistingFileAsksBeforeOverwriting) {
  WriteWholeFile("out", "old content");
  SimRun asked = Run(NumberedLines(2, "fT\r"), SaveKeys("out"));
  EXPECT_EQ(Row(asked, 25).substr(0, 40), "File already exists.  Overwrite ? (Y/N) ");
  EXPECT_EQ(ReadWholeFile("out"), "old content") << "nothing is touched before the answer";

  // The first run is still waiting at its question, so the channel is reset before another viewer
  // starts.
  OutputChannel = TextFile{};
  // No: the run ends there, and the key after the answer is the key loop's
  // (no body is sent, which would use it up).
  SimRun no = Run(NumberedLines(30, "fT\r"), Keys({SaveKeys("out"), {Plain('n'), Named("Down")}}));
  EXPECT_EQ(ReadWholeFile("out"), "old content");
  EXPECT_TRUE(HelpBarShown(no));
  // Row 1 holds the title. Down scrolled the text by one line, which proves that the key got past
  // the dialogue and reached the viewer.
  EXPECT_EQ(RowTrimmed(no, 2), "Line 2");

  SimRun yes = Run(NumberedLines(2, "fT\r"), Keys({SaveKeys("out"), {Plain('y')}}));
  EXPECT_EQ(ReadWholeFile("out"), PrintedLines(1, 2));
}

// The question comes whenever an entry of that name exists, whether it can
// be read or not; only a folder is no file. (As root a file of mode 0200 is
// read anyway: the robustness tests run that case as an unprivileged user.)
TEST_F(SaveTest, EveryEntryButAFolderIsAFileThatExists) {
  WriteWholeFile("target", "old");
  // Both targets exist before the loop, because the symlink cases and the plain folder case depend
  // on them. The cases share one scratch folder, so their names must stay distinct.
  std::filesystem::create_directory("folder");
  struct Case {
    const char* what;
    const char* name;
    std::function<void()> make;
    bool asks;
  };
  // The dangling link and the loop count as existing although following them fails, so the check
  // has to look at the entry itself. The FIFO is answered with N like the others and is never
  // written to; opening one for writing normally blocks until a reader appears.
  const Case cases[] = {
      {"a file", "file", [] { WriteWholeFile("file", "old"); }, true},
      {"a file of mode 0200", "writeonly",
       [] {
         WriteWholeFile("writeonly", "old");
         chmod("writeonly", 0200);
       },
       true},
      {"a symlink to a file", "link", [] { symlink("target", "link"); }, true},
      {"a symlink that leads nowhere", "dangling", [] { symlink("nowhere/x", "dangling"); }, true},
      {"a symlink loop", "loop", [] { symlink("loop", "loop"); }, true},
      {"a FIFO", "pipe", [] { mkfifo("pipe", 0644); }, true},
      {"a folder", "folder", [] {}, false},
      {"a symlink to a folder", "tofolder", [] { symlink("folder", "tofolder"); }, false},
      {"no entry", "absent", [] {}, false},
  };
  for (const Case& c : cases) {
    c.make();
    OutputChannel = TextFile{};
    // A dump at the next wait for a key: the question's, or the key loop's;
    // then N to the question (without one, a key that the viewer ignores).
    SimRun run =
        Run(NumberedLines(2, "fT\r"), Keys({SaveKeys(c.name), {SimKey::DumpScreen(), Plain('n')}}));
    const bool asked =
        run.output->find("\nFile already exists.  Overwrite ? (Y/N)") != std::string::npos;
    EXPECT_EQ(asked, c.asks) << c.what << "\n" << *run.output;
    EXPECT_FALSE(OutputChannel.open) << c.what;
    // A folder skips the question and then fails when the file is created, and this message is how
    // the user learns of it. The absent name also skips the question, but there the file can be
    // created.
    if (std::string(c.name) == "folder" || std::string(c.name) == "tofolder") {
      EXPECT_TRUE(ShowedMessage(run, "File not found")) << c.what << "\n" << *run.output;
    }
  }
  EXPECT_EQ(ReadWholeFile("target"), "old") << "N left the file that the symlink names alone";
  EXPECT_EQ(ReadWholeFile("file"), "old");
}

TEST_F(SaveTest, AnAcceptedNameGivesTheRowBackToTheHelpBar) {
  // What stands on the status row after the name: the banner while the file
  // is written, or the question about an existing file, over the help bar,
  // with nothing of the name field beside it.
  LoadDocument(NumberedLines(2, "fT\r"));
  // This viewer gets no keys, so its status row is the plain help bar that the later rows are
  // compared with. It keeps its own screen and can still be read after other runs have started.
  SimRun start = StartViewer();
  // Columns from+1..80 of the status row: their bytes, or their attributes.
  auto cells = [](const SimRun& run, size_t from, bool attrs) {
    std::string bytes;
    for (int col = static_cast<int>(from) + 1; col <= 80; ++col) {
      bytes += static_cast<char>(attrs ? run->AttrAt(col, 25) : run->CharAt(col, 25));
    }
    return bytes;
  };
  struct Case {
    const char* what;
    bool fileExists;
    std::string prompt;
  };
  const Case cases[] = {
      {"a new file", false, "  SENDING TO FILE "},
      {"an existing file", true, "File already exists.  Overwrite ? (Y/N) "},
  };
  for (const Case& c : cases) {
    // The first case leaves a saved file behind. It is removed so that each case starts from the
    // state its fileExists flag describes.
    std::filesystem::remove("out.txt");
    if (c.fileExists) WriteWholeFile("out.txt", "old");
    OutputChannel = TextFile{};
    const size_t width = c.prompt.size();
    if (c.fileExists) {
      // The question waits for its answer.
      SimRun run = Run(NumberedLines(2, "fT\r"), SaveKeys("out.txt"));
      EXPECT_EQ(cells(run, 0, false), c.prompt + cells(start, width, false)) << c.what;
      // The attributes are compared as well, since blanks in the colour of the old name field
      // would look right in the text alone.
      EXPECT_EQ(cells(run, width, true), cells(start, width, true)) << c.what;
    } else {
      // The banner stands while the body goes out; the dump caught it.
      SimRun run =
          Run(NumberedLines(2, "fT\r"), Keys({SaveKeys("out.txt"), {SimKey::DumpScreen()}}));
      // The banner is 18 characters and the rest of the row must equal the help bar from there on.
      // The line breaks around it in the search demand a match of the whole row. A dump is
      // searched for its text, so attributes are not compared here.
      const std::string wanted = c.prompt + Row(start, 25).substr(width);
      EXPECT_NE(run.output->find("\n" + wanted + "\n"), std::string::npos) << c.what << "\n"
                                                                           << *run.output;
    }
  }
}

struct Uncreatable {
  std::string name;
  std::string typed;
};

class UncreatableTest : public SaveTest, public ::testing::WithParamInterface<Uncreatable> {};

// The three names fail in different ways: one is a folder, the others need a folder that does not
// exist. None of them may create anything, whether the file or a folder on the way to it, and the
// failure shows a message but rings no bell.
TEST_P(UncreatableTest, FileNotFoundWithoutBell) {
  std::filesystem::create_directory("sub");
  SimConfig config;
  config.record = true;
  SimRun run =
      Run(NumberedLines(3, "fT\r"),
          Keys({{Plain('p'), Plain('f')}, Typed(GetParam().typed), {Named("Enter")}}), config);
  EXPECT_TRUE(ShowedMessage(run, "File not found")) << *run.output;
  EXPECT_EQ(run->Bells(), 0);
  EXPECT_FALSE(OutputChannel.open);
  EXPECT_TRUE(std::filesystem::is_empty("sub"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()),
                          std::filesystem::directory_iterator()),
            1)
      << "only the folder made for the test";
  EXPECT_TRUE(HelpBarShown(run));
}

INSTANTIATE_TEST_SUITE_P(Names, UncreatableTest,
                         ::testing::Values(Uncreatable{"Directory", "sub"},
                                           Uncreatable{"MissingFolder", "nofolder/out"},
                                           Uncreatable{"MissingFolderInside", "sub/no/out"}),
                         [](const auto& info) { return info.param.name; });

// The field emptied before Enter: no file is opened or created at all.
TEST_F(SaveTest, EmptyNameIsRefused) {
  SimConfig config;
  config.record = true;
  // Enter alone would keep OUTFILE. Typing a letter replaces the offered name, and Backspace then
  // leaves the field empty.
  SimRun run =
      Run(NumberedLines(3, "fT\r"),
          Keys({{Plain('p'), Plain('f'), Plain('a'), Named("Backspace"), Named("Enter")}}), config);
  EXPECT_TRUE(ShowedMessage(run, "File not found")) << *run.output;
  EXPECT_EQ(run->Bells(), 0);
  for (const std::string& entry : run->Log()) {
    // rfind with position 0 tests for a prefix, so any log entry that begins with "open" or
    // "create" fails the test. The log needs config.record.
    EXPECT_NE(entry.rfind("open", 0), 0u) << entry;
    EXPECT_NE(entry.rfind("create", 0), 0u) << entry;
  }
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

struct FullDisk {
  std::string name;
  int lines;  // 12 lines are under 128 bytes: the loss comes at close
};

class FullDiskTest : public SaveTest, public ::testing::WithParamInterface<FullDisk> {};

TEST_P(FullDiskTest, BellAndOutOfDiskSpace) {
  // /dev/full accepts an open but fails every write for lack of space. It exists, so the overwrite
  // question comes and needs the Y. Twelve lines are 9 * 8 + 3 * 9 = 99 bytes and stay in the
  // buffer until the close, while 100 lines are 892 bytes and fail midway. Either way the bell
  // must ring exactly once.
  SimRun run =
      Run(NumberedLines(GetParam().lines, "fT\r"), Keys({SaveKeys("/dev/full"), {Plain('y')}}));
  EXPECT_EQ(run->Bells(), 1);
  EXPECT_TRUE(ShowedMessage(run, "Out of disk space")) << *run.output;
  EXPECT_FALSE(OutputChannel.open);
  EXPECT_TRUE(HelpBarShown(run));
}

INSTANTIATE_TEST_SUITE_P(Bodies, FullDiskTest,
                         ::testing::Values(FullDisk{"DuringOutput", 100}, FullDisk{"AtClose", 12}),
                         [](const auto& info) { return info.param.name; });

TEST_F(SaveTest, EscDuringOutputKeepsWhatWasWritten) {
  SimRun run =
      Run(NumberedLines(100, "fT\r"), Keys({SaveKeys("out"), {WaitOutput(128), Named("Esc")}}));
  std::string saved = ReadWholeFile("out");
  std::string whole = PrintedLines(1, 100);
  EXPECT_GE(saved.size(), 128u);
  EXPECT_LT(saved.size(), 128u + 8u) << "Esc is seen before the next byte";
  EXPECT_EQ(whole.substr(0, saved.size()), saved);
  EXPECT_FALSE(OutputChannel.open);
  EXPECT_FALSE(run.result.exited);
}

// --- Pause and keys during printing ----------------------------------------

class PauseTest : public PrintDialogueTest {
 protected:
  // Page length 13, pause on: a question after every text line.
  std::vector<SimKey> PausedPrint() {
    return Keys({{Plain('p')}, Typed("13"), {Named("Enter"), Plain('y')}});
  }
  const std::string document = NumberedLines(3, "pT\r");
  // This is 3 + 86 + 8 = 97 bytes. The member below adds one for the form feed and reads this
  // string, so the two must stay in this order.
  const std::string firstPage = PageLengthCommand(13) + PageHeader(1) + PrintedLines(1, 1);
  // Keys typed ahead would be taken and dropped by the output's key polls:
  // the answers wait until the form feed has been printed.
  const uint32_t firstPageBytes = static_cast<uint32_t>(firstPage.size() + 1);
};

TEST_F(PauseTest, QuestionsBeforePrinting) {
  // The row of an untouched viewer serves as the reference for the part to the right of the
  // question.
  LoadDocument(document);
  const std::string helpBar = Row(StartViewer(), 25);
  SimRun run = Run(document, Keys({{Plain('p')}, Typed("13"), {Named("Enter")}}));
  EXPECT_EQ(Row(run, 25).substr(0, 30), "Pause after each page ? (Y/N) ");
  // Beside the question, the help bar again: nothing of the page-length
  // prompt's row.
  EXPECT_EQ(Row(run, 25).substr(30), helpBar.substr(30));
  // Even the page-length command waits for the answer to the pause question.
  EXPECT_TRUE(Printed(run).empty());
}

TEST_F(PauseTest, ContinueIsAskedAfterTheFormFeed) {
  SimRun run = Run(document, PausedPrint());
  EXPECT_EQ(Printed(run), firstPage + kFormFeed) << "the next header waits for the answer";
  EXPECT_EQ(Row(run, 25).substr(0, 32), "Continue with next page ? (Y/N) ");
}

// The page number moves on together with the form feed, before the question is asked. It is
// therefore 2 after N, although the header of page 2 was never printed.
TEST_F(PauseTest, NoStopsWithThePageNumberAdvanced) {
  SimRun run = Run(document, Keys({PausedPrint(), {WaitOutput(firstPageBytes), Plain('n')}}));
  EXPECT_EQ(Printed(run), firstPage + kFormFeed);
  EXPECT_EQ(viewer.pageNumber, 2);
  EXPECT_FALSE(OutputChannel.open);
  EXPECT_TRUE(HelpBarShown(run));
}

TEST_F(PauseTest, YesShowsTheBannerAndGoesOn) {
  // The second page is a header of 86 bytes, a line of 8 and the form feed, 95 in all. The second
  // wait is for the running total, 98 + 95 = 193.
  const uint32_t secondPageBytes = static_cast<uint32_t>(PageHeader(2).size() + 9);
  // The dump stands between Y and the next wait, so it catches the banner that has replaced the
  // question while page 2 is printed.
  SimRun run = Run(document, Keys({PausedPrint(),
                                   {WaitOutput(firstPageBytes), Plain('y'), SimKey::DumpScreen(),
                                    WaitOutput(firstPageBytes + secondPageBytes), Plain('n')}}));
  EXPECT_EQ(Printed(run), firstPage + kFormFeed + PageHeader(2) + PrintedLines(2, 2) + kFormFeed);
  EXPECT_EQ(viewer.pageNumber, 3);
  EXPECT_NE(run.output->find("\n  PRINTING (press Esc to cancel)  "), std::string::npos)
      << *run.output;
}

// The printer gets its bytes one at a time, so the stop is exact, unlike in a file: the wait ends
// after two lines of 8 bytes and nothing follows them. A cancelled page gets neither filling line
// ends nor a form feed.
TEST_F(PrintDialogueTest, EscDuringPrintingStopsAndCloses) {
  SimRun run = Run(NumberedLines(100, "pT\r"),
                   Keys({PrintKeys(), {WaitOutput(kPrinterPreamble + 16), Named("Esc")}}));
  EXPECT_EQ(Printed(run), PageLengthCommand(66) + PageHeader(1) + PrintedLines(1, 2));
  EXPECT_FALSE(OutputChannel.open);
  EXPECT_FALSE(run.result.exited) << "the Esc does not reach the viewer";
  EXPECT_TRUE(HelpBarShown(run));
}

TEST_F(PrintDialogueTest, OtherKeysDuringPrintingAreDropped) {
  SimRun run = Run(NumberedLines(30, "pT\r"),
                   Keys({PrintKeys(), {WaitOutput(kPrinterPreamble + 8), Named("PgDn")}}));
  EXPECT_EQ(Printed(run),
            PageLengthCommand(66) + PageHeader(1) + PrintedLines(1, 30) + LineEnds(30));
  // No key left over means that PgDn was really read during the output, not left waiting when the
  // run ended.
  EXPECT_EQ(run->KeysLeft(), 0u);
  EXPECT_EQ(RowTrimmed(run, 2), "Line 1") << "PgDn did not reach the viewer";
}

}  // namespace
