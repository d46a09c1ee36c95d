// zine80-pack end to end: the built builder on files in a scratch folder,
// the packed viewers it writes, and what the simulator shows of them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "pack/executable_block.h"
#include "pack/html_edition.h"
#include "pack/pack_command.h"
#include "pack/source_format.h"
#include "support/run_program.h"
#include "support/scratch_folder.h"
#include "version.h"
#include "viewer/document_block.h"

namespace {

// Set by the build. The tests work with relative names in a scratch folder, so the programs under
// test have to be named by their folder.
const std::string kBuild = ZINE80_BINARY_DIR;
// A relative name, so the file lies in the working folder of the moment. RunCommand takes it away
// again before it returns.
constexpr const char* kStderrFile = "tool-stderr.txt";

// The path is not quoted here: some callers hand it to file functions, and those that build a
// shell line pass it through ShellQuote.
std::string Built(const std::string& name) {
  return kBuild + "/" + name;
}

// What one run left behind. The status stays -1 when no exit status could be had, a value that
// differs from each status the tests expect.
struct ToolResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs a shell command line, its standard error going to kStderrFile.
ToolResult RunCommand(const std::string& line) {
  // The braces make the redirection cover the whole line, also when it holds several commands, as
  // in "mkdir ro; chmod 555 ro; timeout 60 ...". A redirection of standard output inside the line
  // still works.
  const std::string command = "{ " + line + "; } 2>" + kStderrFile;
  ToolResult r;
  // Standard output comes through the pipe and standard error goes to a file. With two pipes read
  // one after the other, a program that filled the second could block while this side waited on
  // the first.
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot run " << command;
    // ASSERT_ macros cannot be used in a function that returns a value, so the failure is recorded
    // and the result with status -1 goes back to the caller.
    return r;
  }
  // The output is appended by length, not as a C string, because a packed program written to
  // standard output contains zero bytes.
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
  // Waits for the shell to end. This has to come after the pipe is drained, or a long output could
  // block the program, and before the error file is read, so that the file is complete.
  const int status = pclose(pipe);
  // The shell ends with the status of the last command in the line, so setup commands go in front.
  // WEXITSTATUS has a meaning only after a normal exit; if a signal ended the shell itself, the
  // status is -1.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.err = ReadWholeFile(kStderrFile);
  // Many tests compare the whole content of the folder afterwards, and this file would show up
  // there.
  std::filesystem::remove(kStderrFile);
  return r;
}

// Runs a program of the build with `args` (already quoted as needed).
ToolResult RunBuilt(const std::string& program, const std::string& args) {
  // Only the program's path is quoted. The arguments reach the shell as they are, which lets cases
  // carry quoted titles and redirections such as "< in.txt".
  return RunCommand(ShellQuote(Built(program)) + " " + args);
}

// The usual way to run the builder in these tests. The exit statuses they expect are 0 for
// success, 1 for an input or output that is refused, and 2 for bad options.
ToolResult Pack(const std::string& args) {
  return RunBuilt("zine80-pack", args);
}

// The names in the working folder, sorted.
std::vector<std::string> FolderNames() {
  std::vector<std::string> names;
  // Hidden files are listed too, and folders as well, so a temporary file left behind is noticed
  // whatever its name.
  for (const auto& entry : std::filesystem::directory_iterator("."))
    names.push_back(entry.path().filename().string());
  // The iterator gives no particular order; sorted names can be compared with a plain list.
  std::sort(names.begin(), names.end());
  return names;
}

// For comparing programs byte by byte. Bytes from 80h up may be negative as char, but the
// conversion to uint8_t gives the same bit pattern back.
std::vector<uint8_t> FileBytes(const std::string& path) {
  const std::string s = ReadWholeFile(path);
  return std::vector<uint8_t>(s.begin(), s.end());
}

// The offset of the block in a file (fails the test without one).
size_t BlockOffset(const std::vector<uint8_t>& image) {
  // A failed search is recorded with EXPECT_, since this function returns a value. The caller
  // therefore goes on with whatever offset is left, and the first failure in the log is the one to
  // look at.
  size_t offset = 0;
  std::string error;
  EXPECT_TRUE(FindDocumentBlock(image, offset, error)) << error;
  return offset;
}

// Names the viewer explicitly, so that most tests do not depend on how the builder finds its
// default one. That search has a test of its own.
std::string ViewerArg() {
  return "--viewer " + ShellQuote(Built("zine80-viewer"));
}

// Takes a string because a character outside ASCII is several bytes in UTF-8: '━' is three, and
// std::string(79, c) could not repeat it.
std::string Times(int count, const std::string& piece) {
  std::string text;
  for (int i = 0; i < count; ++i) text += piece;
  return text;
}

// Each copy gets its own line end, so Lines(7000, "") is 7,000 blank lines.
std::string Lines(int count, const std::string& line) {
  std::string text;
  for (int i = 0; i < count; ++i) text += line + "\n";
  return text;
}

// A refused document: its message, and nothing written.
struct RefusalCase {
  // Shown by PrintTo when GoogleTest prints the parameter; the tests themselves are numbered by
  // position.
  const char* name;
  std::string input;
  // True puts --raw in front of the other options.
  bool raw;
  std::string message;       // a part of stderr
  std::string options = "";  // more options, before INPUT
};
// Keeps the test's output readable: without such an overload GoogleTest prints the bytes of the
// struct. The other case types below that have a name do the same.
void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}

class PackRefusal : public testing::TestWithParam<RefusalCase> {
 protected:
  // The tests do not use this member by name; its lifetime is what matters. GoogleTest makes a new
  // fixture for each case, so the relative file names of one case do not meet those of another.
  ScratchFolder folder_;
};

// Runs the same document through packing and through --check with the same options and expects the
// same message, so the two ways cannot drift apart in what they refuse.
TEST_P(PackRefusal, SaysWhyAndWritesNothing) {
  const RefusalCase& c = GetParam();
  WriteWholeFile("in.txt", c.input);
  // Ends in a blank even when no option is given, so the next word can be joined on directly.
  const std::string options = std::string(c.raw ? "--raw " : "") + c.options + " ";
  ToolResult r = Pack(options + ViewerArg() + " in.txt -o out.exe");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  // Neither the output nor a temporary file may be left: the folder holds the input and nothing
  // else.
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"in.txt"});
  // --check finds the same.
  r = Pack("--check " + options + "in.txt");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Documents, PackRefusal,
    testing::Values(
        RefusalCase{"WideLine", "# T\nok\n" + std::string(81, 'x') + "\n", false,
                    "zine80-pack: in.txt:3: the line is 81 columns wide, more than 80"},
        RefusalCase{"TooManyLines", "# T\n" + Lines(7000, ""), false,
                    "zine80-pack: in.txt:7001: the body has 7,000 lines, more than 6,999"},
        RefusalCase{"TooManyBytes", Lines(788, std::string(79, 'x')), false,
                    "zine80-pack: in.txt:788: the issue is 41 bytes too long (62,999 at most"},
        RefusalCase{"HeaderWithoutLineEnd", "p Title", false,
                    "zine80-pack: in.txt:1: the header line ('p' and the title) has no line end"},
        RefusalCase{"LinkToZero", "# T\n{link 3 0}\n", false,
                    "zine80-pack: in.txt:2:1: link 3 leads to line 0"},
        RefusalCase{"LinkPastTheEnd", "# T\n{link 3 2}\n", false,
                    "zine80-pack: in.txt:2:1: link 3 leads to line 2, past the last line"},
        RefusalCase{"Empty", "", false, "zine80-pack: in.txt:1: the issue is empty"},
        RefusalCase{"UnknownMarkup", "# T\nab {xyz}\n", false,
                    "zine80-pack: in.txt:2:4: unknown markup {xyz}"},
        RefusalCase{"CharacterWithoutByte", "# T\nprice: 5€\n", false,
                    "zine80-pack: in.txt:2:9: '€' (U+20AC) has no code-page-437 byte"},
        RefusalCase{"RefusedGlyph", "I ♥ it\n", false, "zine80-pack: in.txt:1:3: '♥' (U+2665)"},
        RefusalCase{"RawWideLine",
                    "# T\r" + std::string(50, 'a') + "\n" + std::string(50, 'b') + "\r", true,
                    "zine80-pack: in.txt:2: the line is 101 columns wide"},
        RefusalCase{"AProgram",
                    std::string("\x7f"
                                "ELF\x02\x01\x01"),
                    false,
                    "zine80-pack: in.txt: is a program, not an issue; to take the issue out of a "
                    "zine80 program, use --extract"},
        RefusalCase{"RawMarker", std::string("a\x05ZZZZZ\r"), true,
                    "zine80-pack: in.txt:1: byte 5 followed by \"ZZZZZ\" is the one sequence an "
                    "issue cannot hold"},
        // One line for a run of a character without a byte, and the totals
        // last.
        RefusalCase{"HeavyRule", "# T\n" + Lines(10, "x") + "1234" + Times(79, "━") + "\n", false,
                    "zine80-pack: in.txt:12:5: 79 × '━' (U+2501), columns 5–83, have no "
                    "code-page-437 byte; ═ (double) or ─ (single) are the nearest\n"
                    "zine80-pack: in.txt: 1 fault and 0 warnings in 1 line\n"},
        // A plain text refuses the glyphs of the bytes that have a meaning,
        // and, without --wrap, its wide lines.
        RefusalCase{"PlainHeart", "# T\nI ♥ {it}\n", false,
                    "zine80-pack: in.txt:2:3: '♥' (U+2665) cannot stand in the text: its byte 3 "
                    "switches underline on and would not show; use another character (a plain "
                    "text has no markup)",
                    "--plain"},
        RefusalCase{"PlainLinkMark", "{a}\t☼\n", false,
                    "zine80-pack: in.txt:1:5: '☼' (U+263C) cannot stand in the text",
                    "--plain --wrap"},
        RefusalCase{"PlainWideLine", "# T\n" + std::string(81, '{') + "\n", false,
                    "zine80-pack: in.txt:2: the line is 81 columns wide", "--plain"}));

// For the tests that are not driven by a table and need just a folder of their own.
class PackTool : public testing::Test {
 protected:
  ScratchFolder folder_;
};

// Texts not written for zine80, made into issues as they are: an excerpt
// of a Debian copyright file (tabs, braces, curly quotes, lines wider than
// 80 columns) and a C source.
struct PlainCase {
  const char* name;
  // Read from the source tree and copied to in.txt, so messages and outputs have the same names
  // for each text.
  const char* file;     // in tests/pack/plain
  std::string options;  // with --plain
  std::string header;   // the first line --check prints
};
void PrintTo(const PlainCase& c, std::ostream* os) {
  *os << c.name;
}

class PlainTexts : public testing::TestWithParam<PlainCase> {
 protected:
  ScratchFolder folder_;
};

// The last line of a message.
std::string LastLine(const std::string& text) {
  // The search starts before the final line end, or it would find that one: in "a\nb\n" it starts
  // at the b, finds the first line end and returns "b\n". A text without an inner line end is
  // returned whole.
  const size_t start = text.rfind('\n', text.size() - 2);
  return text.substr(start == std::string::npos ? 0 : start + 1);
}

// Follows one text through refusal as markup, --check, packing, extraction and packing again. The
// steps build on each other's files, so most of them use ASSERT_ and stop the test when one fails.
TEST_P(PlainTexts, AreCheckedPackedAndExtracted) {
  const PlainCase& c = GetParam();
  const std::string text =
      ReadWholeFile(std::string(ZINE80_SOURCE_DIR) + "/tests/pack/plain/" + c.file);
  // Without this, an empty text would be refused further down for being empty, and the failure
  // would point to the wrong place.
  ASSERT_FALSE(text.empty());
  WriteWholeFile("in.txt", text);
  // As a source with markup it is refused, with the totals last.
  ToolResult r = Pack("--check in.txt");
  EXPECT_EQ(r.status, 1);
  // rfind with position 0 can match only at the start, so this asks whether the line begins with
  // the prefix. The blank after "in.txt:" tells the totals from a fault, which has a line number
  // there.
  EXPECT_EQ(LastLine(r.err).rfind("zine80-pack: in.txt: ", 0), 0u) << r.err;
  EXPECT_NE(LastLine(r.err).find(" faults and "), std::string::npos) << r.err;

  r = Pack("--check " + c.options + " in.txt");
  EXPECT_EQ(r.status, 0) << r.err;
  // Compared whole, so a warning would fail the test as well as a fault.
  EXPECT_EQ(r.err, "zine80-pack: in.txt: 0 faults and 0 warnings\n");
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), c.header);
  const size_t widest = r.out.find("widest line: ");
  ASSERT_NE(widest, std::string::npos) << r.out;
  // 13 is the length of "widest line: ", and stoi stops at the blank after the number. The text
  // has lines that are too wide or markup that is not meant as such, so this shows that the
  // options brought it within the screen.
  EXPECT_LE(std::stoi(r.out.substr(widest + 13)), 80) << r.out;

  ASSERT_EQ(Pack(c.options + " " + ViewerArg() + " in.txt -o out.exe").status, 0);
  // Line ends in CR LF make the same issue.
  std::string crlf;
  // Each LF becomes CR LF; the other characters are copied one by one.
  for (char ch : text) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  WriteWholeFile("crlf.txt", crlf);
  ASSERT_EQ(Pack(c.options + " " + ViewerArg() + " crlf.txt -o crlf.exe").status, 0);
  // EXPECT_TRUE on the comparison, not EXPECT_EQ, which would print two whole programs when they
  // differ. The other comparisons of programs are written the same way.
  EXPECT_TRUE(FileBytes("crlf.exe") == FileBytes("out.exe"));
  // The source that --extract gives packs, as markup, into the same viewer.
  r = Pack("--extract out.exe -o source.txt");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string source = ReadWholeFile("source.txt");
  // The text holds braces that are no markup, and in a source each must be written as two. Without
  // them the next step would read the text's own braces as markup.
  EXPECT_NE(source.find("{{"), std::string::npos) << source;
  // None of the plain options is given: the title, the header letter and the wrapped lines are
  // already part of the extracted source.
  ASSERT_EQ(Pack(ViewerArg() + " source.txt -o again.exe").status, 0);
  EXPECT_TRUE(FileBytes("again.exe") == FileBytes("out.exe"));
  // The page carries the same issue.
  if (!std::filesystem::exists(Built("zine80-page.html"))) return;
  // Reached only in a build that made the page; otherwise the test ends before this, without a
  // failure.
  r = Pack("--html " + c.options + " in.txt -o out.html");
  ASSERT_EQ(r.status, 0) << r.err;
  // Without -o the source goes to standard output. It must equal the one taken from the program,
  // so both kinds of output carry the same issue.
  EXPECT_EQ(Pack("--extract out.html").out, source);
}

INSTANTIATE_TEST_SUITE_P(
    Files, PlainTexts,
    testing::Values(PlainCase{"DebianCopyright", "copyright.txt",
                              "--plain --wrap --ascii --title ' libgcrypt20: copyright'",
                              "header: f (print or save), title: \" libgcrypt20: copyright\" (23 "
                              "columns)"},
                    PlainCase{"CSource", "count_words.c",
                              "--plain --wrap --title ' count_words.c' --header '#'",
                              "header: # (no printing or saving), title: \" count_words.c\" (14 "
                              "columns)"}));

// What the plain options make of a small text, as the source --extract
// gives back.
TEST_F(PackTool, PlainTextsAsTheirSource) {
  // In the last row the tab counts 8 columns, so 72 of the 80 letters fill the line up to column
  // 80. The other 8 go to a new line that repeats the tab, followed by the " b" that still fits.
  // In the third row the title is empty, and the header line is the letter alone.
  const struct {
    std::string input;
    std::string options;
    std::string source;
  } cases[] = {
      // The first line is the header, unless --title gives it.
      {"p Title\n{b} x\n", "--plain", "p Title\n{{b} x\n"},
      {"p Title\n{b} x\n", "--plain --title ' T'", "f T\np Title\n{{b} x\n"},
      {"p Title\n{b} x\n", "--plain --title '' --header p", "p\np Title\n{{b} x\n"},
      // --title goes with markup too: then every line of it is body.
      {"{b}x{/b}\n", "--title ' T' --header '#'", "# T\n{b}x{/b}\n"},
      {"# T\n\t" + std::string(80, 'a') + " b\n", "--plain --wrap",
       "# T\n\t" + std::string(72, 'a') + "\n\t" + std::string(8, 'a') + " b\n"},
  };
  // Each round overwrites in.txt and out.exe. ASSERT_ on the status keeps a failed round from
  // extracting the out.exe of the round before.
  for (const auto& c : cases) {
    WriteWholeFile("in.txt", c.input);
    ToolResult r = Pack(c.options + " " + ViewerArg() + " in.txt -o out.exe");
    ASSERT_EQ(r.status, 0) << c.options << ": " << r.err;
    // Packing without a warning says nothing at all; the line of totals with zero faults belongs
    // to --check.
    EXPECT_EQ(r.err, "") << c.options;
    EXPECT_EQ(Pack("--extract out.exe").out, c.source) << c.options;
  }
}

TEST_F(PackTool, EveryFaultOnALineOfItsOwn) {
  // In the order of the lines, whichever check found them.
  WriteWholeFile("in.txt", "# T\n" + std::string(90, 'x') + "\n{nope}\n{link 9 7}\n");
  ToolResult r = Pack(ViewerArg() + " in.txt -o out.exe");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "zine80-pack: in.txt:2: the line is 90 columns wide, more than 80 (a tab counts 8, "
            "style codes and hidden link targets nothing)\n"
            "zine80-pack: in.txt:3:1: unknown markup {nope}; the markup is {u} {/u} {b} {/b} {i} "
            "{/i}, {link D N}, {#N} and {#xHH}, and {{ for a literal '{'\n"
            "zine80-pack: in.txt:4:1: link 9 leads to line 7, past the last line: the body has 3 "
            "lines\n"
            "zine80-pack: in.txt: 3 faults and 0 warnings in 3 lines\n");
}

// At most 200 faults and warnings are told; the rest are counted, and the
// totals count them all.
struct CapCase {
  // Each fault is one line {x} after the header, so fault number n stands on line n + 1 of the
  // file.
  int faults;
  size_t lines;          // lines of stderr
  std::string lastLine;  // the last but one; the last is the totals
  std::string totals;
};

class DiagnosticCap : public testing::TestWithParam<CapCase> {
 protected:
  ScratchFolder folder_;
};

// The exit status, the number of lines and the last two lines together show that the cap shortens
// what is printed but not what is counted.
TEST_P(DiagnosticCap, TellsAtMost200) {
  const CapCase& c = GetParam();
  WriteWholeFile("in.txt", "# T\n" + Lines(c.faults, "{x}"));
  ToolResult r = Pack("--check in.txt");
  EXPECT_EQ(r.status, 1);
  // Each message ends in a line end, so counting these counts the messages, the totals included.
  EXPECT_EQ(static_cast<size_t>(std::count(r.err.begin(), r.err.end(), '\n')), c.lines);
  // Finds the line end before the totals, skipping the final one. The next search starts just
  // before it and finds the end of the line before that, so the text from there on is exactly the
  // last two lines.
  const size_t last = r.err.rfind('\n', r.err.size() - 2);
  const size_t lastButOne = r.err.rfind('\n', last - 1);
  EXPECT_EQ(r.err.substr(lastButOne + 1), c.lastLine + "\nzine80-pack: in.txt: " + c.totals + "\n");
}

// At the limit nothing is held back: 200 faults and the totals make 201 lines. One fault more adds
// the line about those not shown, which gives 202, and with 250 faults it stays at 202 with 50
// reported as hidden. The rows with 1 and 50 also cover the singular and the plural.
INSTANTIATE_TEST_SUITE_P(
    Counts, DiagnosticCap,
    testing::Values(
        CapCase{200, 201,
                "zine80-pack: in.txt:201:1: unknown markup {x}; the markup is {u} {/u} {b} {/b} "
                "{i} {/i}, {link D N}, {#N} and {#xHH}, and {{ for a literal '{'",
                "200 faults and 0 warnings in 200 lines"},
        CapCase{201, 202, "zine80-pack: in.txt: 1 more fault or warning not shown",
                "201 faults and 0 warnings in 201 lines"},
        CapCase{250, 202, "zine80-pack: in.txt: 50 more faults and warnings not shown",
                "250 faults and 0 warnings in 250 lines"}));

// An output that cannot be written: exit status 1 with the reason, and no
// file left behind, not even the temporary one.
struct OutputFaultCase {
  const char* name;
  // Each command brings its own semicolon, because the call of the builder is put directly behind
  // it.
  std::string before;  // shell commands run first
  std::string output;  // -o
  std::string message;
  bool needsNonRoot = false;  // root writes into a read-only folder
};
void PrintTo(const OutputFaultCase& c, std::ostream* os) {
  *os << c.name;
}

class OutputFault : public testing::TestWithParam<OutputFaultCase> {
 protected:
  ScratchFolder folder_;
};

// Packs a good document to a bad output, so the output is the one thing that can be refused.
TEST_P(OutputFault, IsReportedAndLeavesNothing) {
  const OutputFaultCase& c = GetParam();
  // For root the write would succeed and the expected message would not come.
  if (c.needsNonRoot && geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  WriteWholeFile("in.txt", "# T\nx\n");
  // The setup and the builder run in one shell, so ulimit applies to the builder and not to this
  // test process. The timeout turns an endless retry of a failing write into exit status 124,
  // which fails the check below.
  ToolResult r = RunCommand(c.before + " timeout 60 " + ShellQuote(Built("zine80-pack")) + " " +
                            ViewerArg() + " in.txt -o " + c.output);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.err, "zine80-pack: " + c.message + "\n");
  // Whatever was made before, and nothing beside it.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(".")) {
    // The walk goes into subfolders, since a temporary file could lie beside the output in one of
    // them. Folders made by the setup may stay; of the files, just the input.
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "in.txt" || entry.is_directory()) << name;
  }
}

// The reason at the end of a message is the system's own text for the error, so these rows expect
// the errors of Linux. A path in a missing folder is told apart from a folder that exists but
// takes no file.
INSTANTIATE_TEST_SUITE_P(
    Outputs, OutputFault,
    testing::Values(OutputFaultCase{"AFolder", "mkdir dir;", "dir",
                                    "cannot write 'dir': it is a folder; name a file to write"},
                    OutputFaultCase{"InAMissingFolder", "", "nowhere/out.exe",
                                    "cannot write 'nowhere/out.exe': there is no folder 'nowhere'"},
                    OutputFaultCase{
                        "InAFolderThatTakesNoFile", "", "/proc/out.exe",
                        "cannot write '/proc/out.exe': the folder '/proc' takes no new file (No "
                        "such file or directory)"},
                    OutputFaultCase{"InAReadOnlyFolder", "mkdir ro; chmod 555 ro;", "ro/out.exe",
                                    "cannot write 'ro/out.exe': the folder 'ro' takes no new file "
                                    "(Permission denied)",
                                    true},
                    // Past the file size limit a write fails as on a full disk: once,
                    // and reported, not retried and not killed by SIGXFSZ.
                    OutputFaultCase{"PastTheFileSizeLimit", "ulimit -f 64;", "out.exe",
                                    "cannot write 'out.exe': File too large"}));

// A file that cannot be read gives status 1, not 2: the command line itself was in order. Nothing
// may go to standard output, where a report would be expected.
TEST_F(PackTool, AnUnreadableInputIsNamed) {
  ToolResult r = Pack("--check missing.txt");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "zine80-pack: cannot read 'missing.txt': No such file or directory\n");
  EXPECT_EQ(r.out, "");
}

TEST_F(PackTool, ARefusalLeavesAnOldOutputAsItWas) {
  // One line of 81 columns, too wide to be packed.
  WriteWholeFile("in.txt", std::string(81, 'x'));
  WriteWholeFile("out.exe", "old");
  EXPECT_EQ(Pack(ViewerArg() + " in.txt -o out.exe").status, 1);
  // The old content shows that the output is not opened for writing until the document has been
  // accepted.
  EXPECT_EQ(ReadWholeFile("out.exe"), "old");
  EXPECT_EQ(FolderNames(), (std::vector<std::string>{"in.txt", "out.exe"}));
}

// A warning goes to standard error but changes neither the exit status nor the output. The line
// named is the one at whose end the style is still on, not the one that turns it off.
TEST_F(PackTool, AStyleLeftOnIsOnlyAWarning) {
  WriteWholeFile("in.txt", "# T\n{b}bold\nstill{/b}\n");
  ToolResult r = Pack(ViewerArg() + " in.txt -o out.exe");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("zine80-pack: in.txt:2: warning: {b} is still on at the end of the line"),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(std::filesystem::exists("out.exe"));
}

// Viewer files whose block cannot be told, for packing and for extracting.
struct ViewerCase {
  const char* name;
  std::vector<size_t> markers;  // where the marker stands
  // The length of the whole file, which is filled with 'x' around the markers.
  size_t size;
  std::string message;
};
void PrintTo(const ViewerCase& c, std::ostream* os) {
  *os << c.name;
}

class BadViewer : public testing::TestWithParam<ViewerCase> {
 protected:
  ScratchFolder folder_;
};

// Uses the same file as the viewer to copy and as the program to extract from. Both have to find
// the block first and must give the same reason when they cannot.
TEST_P(BadViewer, IsRefused) {
  const ViewerCase& c = GetParam();
  // The filler shares no byte with the marker, so the markers in the file are exactly the ones
  // placed here.
  std::string viewer(c.size, 'x');
  const std::array<uint8_t, 6> marker = BlockMarker();
  // A marker must fit before the end of the file, as copy does not check: each offset in the table
  // leaves at least the 6 bytes it needs.
  for (size_t at : c.markers) std::copy(marker.begin(), marker.end(), viewer.begin() + at);
  WriteWholeFile("viewer", viewer);
  WriteWholeFile("in.txt", "# T\nbody\n");
  ToolResult r = Pack("--viewer viewer in.txt -o out.exe");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("zine80-pack: viewer: " + c.message), std::string::npos) << r.err;
  r = Pack("--extract viewer -o out.txt");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("zine80-pack: viewer: " + c.message), std::string::npos) << r.err;
  // Checked once after both runs, so it covers out.exe as well as out.txt.
  EXPECT_EQ(FolderNames(), (std::vector<std::string>{"in.txt", "viewer"}));
}

// The sizes are chosen so that one thing is wrong at a time. 70,000 bytes would hold a block of
// 63,011, so NoMarker fails for the marker and not for the size, and in TwoMarkers 140,000 bytes
// leave room for a block at either place. The block starts two bytes before its marker, so a
// marker at offset 0 has no room in front of it.
INSTANTIATE_TEST_SUITE_P(
    Files, BadViewer,
    testing::Values(
        ViewerCase{"NoMarker",
                   {},
                   70000,
                   "holds no place for an issue (the bytes 5 and \"ZZZZZ\" that mark it are not "
                   "in the file): it is not a zine80 program"},
        // Shorter than the start of a page, too.
        ViewerCase{"ThreeBytes",
                   {},
                   3,
                   "holds no place for an issue (the bytes 5 and \"ZZZZZ\" that mark it are not "
                   "in the file): it is not a zine80 program"},
        ViewerCase{"TwoMarkers",
                   {10, 70000},
                   140000,
                   "the place for the issue cannot be told: the bytes 5 and \"ZZZZZ\" that mark "
                   "it stand 2 times, at offsets 10 70000"},
        ViewerCase{"MarkerTooNearTheEnd",
                   {100},
                   1000,
                   "the bytes 5 and \"ZZZZZ\" at offset 100 leave no room for a whole issue "
                   "(63,011 bytes)"},
        ViewerCase{"MarkerAtTheStart",
                   {0},
                   70000,
                   "the bytes 5 and \"ZZZZZ\" at offset 0 leave no room"}));

TEST_F(PackTool, ADamagedPageIsRefused) {
  // The element is found but its third character, '*', is not base64. The text before it is 15
  // bytes of doctype and 57 of script tag, so the text starts at offset 72 and the fault is at 74.
  WriteWholeFile("page.html",
                 "<!doctype html><script id=\"zine80-wasm\" "
                 "type=\"application/octet-stream\">Zm*v</script>");
  WriteWholeFile("in.txt", "# T\nbody\n");
  // And an HTML page that is no edition of the reader.
  WriteWholeFile("other.html", "<!doctype html><p>no edition</p>\n");
  const struct {
    std::string page, says;
  } pages[] = {
      {"page.html",
       "zine80-pack: page.html: has a damaged WebAssembly element: a byte that is not base64 at "
       "offset 74"},
      {"other.html",
       "zine80-pack: other.html: is an HTML page without the zine80 web edition's WebAssembly "
       "element"},
  };
  for (const auto& c : pages) {
    // Each page is tried as the page to copy and as the input of --extract, which must both name
    // the same fault.
    for (const std::string& args : {"--html --page " + c.page + " in.txt -o out.html",
                                    "--extract " + c.page + " -o out.txt"}) {
      ToolResult r = Pack(args);
      EXPECT_EQ(r.status, 1) << args;
      EXPECT_NE(r.err.find(c.says), std::string::npos) << args << ": " << r.err;
    }
  }
  // Covers the four runs above: none of them may leave an output or a temporary file.
  EXPECT_EQ(FolderNames(), (std::vector<std::string>{"in.txt", "other.html", "page.html"}));
  std::filesystem::remove("other.html");
  // A viewer program is no page to copy.
  std::filesystem::copy_file(Built("zine80-viewer"), "viewer");
  // The opposite mix-up: --page is given a program that does hold a block for an issue, but --html
  // has to copy a page.
  ToolResult r = Pack("--html --page viewer in.txt -o out.html");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("zine80-pack: viewer: is not the web edition's page; name the page to "
                       "copy with --page FILE"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(FolderNames(), (std::vector<std::string>{"in.txt", "page.html", "viewer"}));
}

TEST_F(PackTool, ExtractRefusesADamagedBlock) {
  std::vector<uint8_t> image = FileBytes(Built("zine80-viewer"));
  const size_t offset = BlockOffset(image);
  // The first two bytes of the block hold the text length. Both are cleared, so the order of the
  // bytes does not matter. The marker behind them stays whole, so the block is still found and the
  // refusal is about its content.
  image[offset] = 0;
  image[offset + 1] = 0;
  WriteWholeFile("viewer", std::string(image.begin(), image.end()));
  ToolResult r = Pack("--extract viewer -o out.txt");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("zine80-pack: viewer: the document block is damaged: its text length is 0"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(std::filesystem::exists("out.txt"));
}

// Follows a raw document from the file into the block and on to the screen, and compares the rest
// of the program with the viewer it was copied from.
TEST_F(PackTool, ARawDocumentLandsInTheBlockAndShows) {
  // In a raw document CR ends a line. The bytes 6 and 5 around " bold" take no column, as the row
  // expected from the simulator shows.
  const std::string doc = "pA raw title\rfirst line\r\tsecond\x06 bold\x05\r";
  WriteWholeFile("in.raw", doc);
  ASSERT_EQ(Pack("--raw " + ViewerArg() + " in.raw -o out.exe").status, 0);

  const std::vector<uint8_t> viewer = FileBytes(Built("zine80-viewer"));
  const std::vector<uint8_t> packed = FileBytes("out.exe");
  // The issue overwrites the block in place, so the program neither grows nor shrinks and offsets
  // in both files can be compared directly.
  ASSERT_EQ(packed.size(), viewer.size());
  const size_t offset = BlockOffset(packed);
  ASSERT_EQ(offset, BlockOffset(viewer));
  // The block is read through the struct that describes it, so the fields are checked at the
  // places where the struct puts them.
  const DocumentBlock* block = reinterpret_cast<const DocumentBlock*>(packed.data() + offset);
  // The stored length is one more than the number of bytes in the document.
  EXPECT_EQ(TextLengthOf(*block), doc.size() + 1);
  EXPECT_EQ(std::string(block->text, block->text + doc.size()), doc);
  // The rest of the text area, up to its full capacity, must be blanks, so nothing of the viewer's
  // own text remains there.
  EXPECT_TRUE(std::all_of(block->text + doc.size(), block->text + kTextCapacity,
                          [](uint8_t b) { return b == ' '; }));
  // No --attrs was given, so these are the builder's default colours 4F,0F,0E.
  EXPECT_EQ(block->defaultBarAttr, 0x4F);
  EXPECT_EQ(block->defaultNormalAttr, 0x0F);
  EXPECT_EQ(block->defaultHighlightAttr, 0x0E);
  // Everything outside the block, and the marker, are the viewer's.
  const auto at = [](const std::vector<uint8_t>& v, size_t i) {
    return v.begin() + static_cast<std::ptrdiff_t>(i);
  };
  // The part in front of the block. The two comparisons after it cover the marker, bytes 2 to 7 of
  // the block, and the part behind the block. What is left out is what packing may change: the
  // length, the text and the colours.
  EXPECT_TRUE(std::equal(packed.begin(), at(packed, offset), viewer.begin()));
  EXPECT_TRUE(std::equal(at(packed, offset + 2), at(packed, offset + 8), at(viewer, offset + 2)));
  EXPECT_TRUE(std::equal(at(packed, offset + sizeof(DocumentBlock)), packed.end(),
                         at(viewer, offset + sizeof(DocumentBlock))));

  ToolResult shown = RunBuilt("zine80-sim", "--exe out.exe");
  ASSERT_EQ(shown.status, 0) << shown.err;
  // The screen has 80 columns and its rows are printed with their blanks: the title's 11
  // characters and 69 blanks. The header letter p is not shown.
  EXPECT_EQ(shown.out.substr(0, shown.out.find('\n')), "A raw title" + std::string(69, ' '));
  // The line ends on both sides make this a whole row, not a part of one. In the row after it the
  // tab shows as 8 blanks: 8 + 11 + 61 = 80.
  EXPECT_NE(shown.out.find("\nfirst line" + std::string(70, ' ') + "\n"), std::string::npos)
      << shown.out;
  EXPECT_NE(shown.out.find("\n        second bold" + std::string(61, ' ') + "\n"),
            std::string::npos)
      << shown.out;
}

// A viewer straight from the build must already hold a readable issue of its own, so that running
// it tells the user what to do.
TEST_F(PackTool, TheBareViewerTellsThatItCarriesNoIssue) {
  ToolResult shown = RunBuilt("zine80-sim", "--exe " + ShellQuote(Built("zine80-viewer")));
  ASSERT_EQ(shown.status, 0) << shown.err;
  const std::string title = "zine80: no issue has been packed into this viewer";
  EXPECT_EQ(shown.out.substr(0, shown.out.find('\n')), title + std::string(80 - title.size(), ' '));
  // The two rows are searched for as one text, so they must follow each other. Each is filled to
  // 80 columns: 33 + 47 and 34 + 46.
  EXPECT_NE(shown.out.find("\nThis viewer carries no issue yet." + std::string(47, ' ') +
                           "\nPack one into it with zine80-pack." + std::string(46, ' ') + "\n"),
            std::string::npos)
      << shown.out;
}

TEST_F(PackTool, TheOutputIsAProgramWhateverTheUmask) {
  WriteWholeFile("in.txt", "# T\nx\n");
  // The builder inherits this mask. Under it a file created with mode 0777 would end up as 0700,
  // so the expected 0755 shows that the mode is set in spite of the mask.
  const mode_t old = umask(077);
  const ToolResult r = Pack(ViewerArg() + " in.txt -o out.exe");
  // The mask belongs to the whole test process. It is put back before the first ASSERT_, which
  // could leave the test early and pass the mask on to later tests.
  umask(old);
  ASSERT_EQ(r.status, 0) << r.err;
  struct stat st {};
  ASSERT_EQ(stat("out.exe", &st), 0);
  // 07777 cuts off the file type and keeps the permission bits along with the set-user-id,
  // set-group-id and sticky bits, so none of those may be set either.
  EXPECT_EQ(st.st_mode & 07777, 0755u);
}

TEST_F(PackTool, AttrsLandInTheBlocksLastThreeBytes) {
  WriteWholeFile("in.txt", "# T\nx\n");
  // Lower case, upper case and a single digit in one option, to show that the spelling does not
  // matter: 1f,2E,3 is stored as the bytes 1Fh, 2Eh and 03h.
  ASSERT_EQ(Pack("--attrs 1f,2E,3 " + ViewerArg() + " in.txt -o out.exe").status, 0);
  const std::vector<uint8_t> packed = FileBytes("out.exe");
  // One past the end of the block. The three bytes before it are the colours for the bar, normal
  // text and highlight, in the order of the option.
  const size_t end = BlockOffset(packed) + sizeof(DocumentBlock);
  EXPECT_EQ(std::vector<uint8_t>(packed.begin() + static_cast<std::ptrdiff_t>(end - 3),
                                 packed.begin() + static_cast<std::ptrdiff_t>(end)),
            (std::vector<uint8_t>{0x1F, 0x2E, 0x03}));
  // Extracting tells the attributes, to be given again when packing.
  ToolResult r = Pack("--extract out.exe -o back.txt");
  EXPECT_EQ(r.status, 0);
  // The source has no place for the colours, so they would be lost without this note. With the
  // default colours extraction says nothing, as the stream cases below show.
  EXPECT_NE(r.err.find("zine80-pack: out.exe: note: its colours are 1F,2E,03; pack with --attrs "
                       "1F,2E,03 to keep them"),
            std::string::npos)
      << r.err;
}

TEST_F(PackTool, PackThenExtractGivesTheSourceBack) {
  // Chosen for what could get lost on the way: a tab in the title, a no-break space, a doubled
  // brace, characters given by number, the leading zeros in the link's target 0004, a blank line
  // and the missing line end of the last line. The link is valid, since the body has four lines.
  const std::string source =
      "fA title\twith a tab\n"
      "╔═══╗ {b}bold{/b} {u}under{/u} {i}italic{/i} ☺ ⌂ ß\u00a0é\n"
      "{{braces} and {#0}{#10}{#15} and {link 3 0004}.\n"
      "\n"
      "last line, no line end";
  WriteWholeFile("in.txt", source);
  ASSERT_EQ(Pack(ViewerArg() + " in.txt -o out.exe").status, 0);
  ToolResult r = Pack("--extract out.exe -o back.txt");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadWholeFile("back.txt"), source);
  ASSERT_EQ(Pack("--extract --raw out.exe -o back.raw").status, 0);
  const std::vector<uint8_t> raw = FileBytes("back.raw");
  // The raw output is compared with the document that the parser makes from the source, so the
  // program carries the parsed bytes unchanged.
  EXPECT_EQ(raw, ParseSource(source).document);
}

TEST_F(PackTool, ExtractThenPackGivesTheSameViewer) {
  // build/zine80 is the shipped issue packed into zine80-viewer with the
  // default attributes: packing its extracted source again gives it back.
  ASSERT_EQ(Pack("--extract " + ShellQuote(Built("zine80")) + " -o issue.txt").status, 0);
  // Goes by way of the markup source; the raw issue below is taken through the same round. Both
  // must give the same program, so neither form loses a byte of the shipped issue.
  ASSERT_EQ(Pack(ViewerArg() + " issue.txt -o again.exe").status, 0);
  EXPECT_TRUE(FileBytes("again.exe") == FileBytes(Built("zine80")));
  ASSERT_EQ(Pack("--extract --raw " + ShellQuote(Built("zine80")) + " -o issue.raw").status, 0);
  ASSERT_EQ(Pack("--raw " + ViewerArg() + " issue.raw -o again-raw.exe").status, 0);
  EXPECT_TRUE(FileBytes("again-raw.exe") == FileBytes(Built("zine80")));
}

// Packs without --viewer, first as usual and then in a place without /proc, where the builder
// cannot ask the system for its own path.
TEST_F(PackTool, TheDefaultViewerIsTheOneBesideTheBuilder) {
  WriteWholeFile("in.txt", "#Default\nx\n");
  ASSERT_EQ(Pack("in.txt -o out.exe").status, 0);
  const std::vector<uint8_t> packed = FileBytes("out.exe");
  const std::vector<uint8_t> beside = FileBytes(Built("zine80"));
  ASSERT_EQ(packed.size(), beside.size());
  // The issues differ, so just the program in front of the block is compared with build/zine80,
  // which was made from the same viewer.
  const size_t offset = BlockOffset(packed);
  EXPECT_TRUE(std::equal(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(offset),
                         beside.begin()));
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the sanitizers' leak check cannot run without /proc";
#endif
#endif
  // Where /proc is not mounted, the builder is found by the name it was
  // started with. In a mount namespace of its own, when the system gives one.
  ToolResult r = RunCommand("unshare -m sh -c " + ShellQuote("umount -l /proc && exec " +
                                                             ShellQuote(Built("zine80-pack")) +
                                                             " in.txt -o no-proc.exe"));
  // Tells a system that refuses the namespace from a builder that fails in it. If nothing was
  // written and the builder's name is not in the messages, the builder did not get to run, and the
  // test is skipped. A message from the builder itself counts as a failure.
  if (r.status != 0 && !std::filesystem::exists("no-proc.exe") &&
      r.err.find("zine80-pack") == std::string::npos) {
    GTEST_SKIP() << "no mount namespace here: " << r.err;
  }
  EXPECT_EQ(r.status, 0) << r.err;
  // The same input and the same viewer must give the same bytes, whichever way the viewer was
  // found.
  EXPECT_TRUE(FileBytes("no-proc.exe") == packed);
  // The web edition's page is found the same way.
  if (!std::filesystem::exists(Built("zine80-page.html"))) return;
  ASSERT_EQ(Pack("--html in.txt -o out.html").status, 0);
  // No skip is needed here, because the namespace was already given for the run above.
  r = RunCommand("unshare -m sh -c " +
                 ShellQuote("umount -l /proc && exec " + ShellQuote(Built("zine80-pack")) +
                            " --html in.txt -o no-proc.html"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(FileBytes("no-proc.html") == FileBytes("out.html"));
}

// The output is refused when it is one of the files being read, for each of the three roles such a
// file can have: input, viewer, and program to extract from.
TEST_F(PackTool, NeverOverwritesTheInputOrTheViewer) {
  WriteWholeFile("in.txt", "# T\nx\n");
  // ./in.txt is another spelling of in.txt, so comparing the two names as text would not notice
  // that they are one file.
  ToolResult r = Pack(ViewerArg() + " in.txt -o ./in.txt");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("zine80-pack: ./in.txt: is the input issue"), std::string::npos) << r.err;
  EXPECT_EQ(ReadWholeFile("in.txt"), "# T\nx\n");

  // A copy in the scratch folder, so the viewer of the build is not at risk if the refusal should
  // fail.
  std::filesystem::copy_file(Built("zine80-viewer"), "viewer");
  r = Pack("--viewer viewer in.txt -o viewer");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("zine80-pack: viewer: is the viewer being copied"), std::string::npos)
      << r.err;
  // A refusal alone is not enough: the file must not have been touched before it came.
  EXPECT_TRUE(FileBytes("viewer") == FileBytes(Built("zine80-viewer")));

  r = Pack("--extract viewer -o viewer");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("zine80-pack: viewer: is the program being read"), std::string::npos)
      << r.err;
}

// What --check prints: the header line first, then the facts.
struct CheckCase {
  const char* name;
  std::string input;
  // Begins with the header line, since the test looks for the first line end to split it.
  std::string out;  // all of standard output, after "in.txt: the issue fits the reader\n"
};
void PrintTo(const CheckCase& c, std::ostream* os) {
  *os << c.name;
}

class CheckReport : public testing::TestWithParam<CheckCase> {
 protected:
  ScratchFolder folder_;
};

// Compares the whole report, so a new fact in the output needs a change in each row of the table.
TEST_P(CheckReport, TellsWhatItFound) {
  const CheckCase& c = GetParam();
  WriteWholeFile("in.txt", c.input);
  ToolResult r = Pack("--check in.txt");
  EXPECT_EQ(r.status, 0) << r.err;
  // The start of the second line. The sentence that is the same in each report is put in there, so
  // the rows need not repeat it.
  const size_t facts = c.out.find('\n') + 1;
  EXPECT_EQ(r.out,
            c.out.substr(0, facts) + "in.txt: the issue fits the reader\n" + c.out.substr(facts));
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"in.txt"});
}

INSTANTIATE_TEST_SUITE_P(
    Documents, CheckReport,
    testing::Values(
        CheckCase{"HeaderLinesAndLinks",
                  "p The Title\nsee {link 2 3} here\n{b}wide{/b}\tline\nThe target\n",
                  "header: p (print), title: \" The Title\" (10 columns)\n"
                  "  body lines: 3 of at most 6,999 (6,996 to spare)\n"
                  "  widest line: 16 columns (body line 2, line 3)\n"
                  "  size: 48 bytes of at most 62,999 (62,951 to spare)\n"
                  "  links: 1\n"
                  "    line 2: 2 -> body line 3 (line 4): The target\n"},
        CheckCase{"OneBodyLine", "f Title\nabc",
                  "header: f (print or save), title: \" Title\" (6 columns)\n"
                  "  body lines: 1 of at most 6,999 (6,998 to spare)\n"
                  "  widest line: 3 columns (body line 1, line 2)\n"
                  "  size: 11 bytes of at most 62,999 (62,988 to spare)\n"
                  "  links: 0\n"},
        CheckCase{"OneByteNoHeader", "x",
                  "header: none (the first line is body text): no title, and the P key does "
                  "nothing\n"
                  "  body lines: 1 of at most 6,999 (6,998 to spare)\n"
                  "  widest line: 1 columns (body line 1, line 1)\n"
                  "  size: 1 byte of at most 62,999 (62,998 to spare)\n"
                  "  links: 0\n"},
        // The preview shows a target line as the reader does: hidden
        // targets left out.
        CheckCase{"LinkPreviewHidesTargets", "# T\n{link 1 2}\nsee {link 2 3} end\nthird\n",
                  "header: # (no printing or saving), title: \" T\" (2 columns)\n"
                  "  body lines: 3 of at most 6,999 (6,996 to spare)\n"
                  "  widest line: 9 columns (body line 2, line 3)\n"
                  "  size: 26 bytes of at most 62,999 (62,973 to spare)\n"
                  "  links: 2\n"
                  "    line 2: 1 -> body line 2 (line 3): see 2 end\n"
                  "    line 3: 2 -> body line 3 (line 4): third\n"},
        // With no line wider than 0 columns, the first is the widest.
        CheckCase{"OnlyBlankLines", "# T\n\n\n",
                  "header: # (no printing or saving), title: \" T\" (2 columns)\n"
                  "  body lines: 2 of at most 6,999 (6,997 to spare)\n"
                  "  widest line: 0 columns (body line 1, line 2)\n"
                  "  size: 6 bytes of at most 62,999 (62,993 to spare)\n"
                  "  links: 0\n"},
        CheckCase{"LinkToABlankLine", "# T\n{link 1 2}\n  \t \n",
                  "header: # (no printing or saving), title: \" T\" (2 columns)\n"
                  "  body lines: 2 of at most 6,999 (6,997 to spare)\n"
                  "  widest line: 11 columns (body line 2, line 3)\n"
                  "  size: 13 bytes of at most 62,999 (62,986 to spare)\n"
                  "  links: 1\n"
                  "    line 2: 1 -> body line 2 (line 3): (blank line)\n"},
        // The preview shows 50 columns of the target line, a tab as 8.
        CheckCase{"LinkPreviewCutAt50Columns", "# T\n{link 1 2}\nx\t" + std::string(60, 'y') + "\n",
                  "header: # (no printing or saving), title: \" T\" (2 columns)\n"
                  "  body lines: 2 of at most 6,999 (6,997 to spare)\n"
                  "  widest line: 69 columns (body line 2, line 3)\n"
                  "  size: 71 bytes of at most 62,999 (62,928 to spare)\n"
                  "  links: 1\n"
                  "    line 2: 1 -> body line 2 (line 3): x        " +
                      std::string(41, 'y') + "\n"}));

// What --check takes the first line as, and the warning where that is
// likely not what the editor meant.
struct HeaderCase {
  const char* name;
  std::string input;
  // Compared whole, without its line end.
  std::string header;   // the first line of standard output
  std::string warning;  // a part of stderr; empty: no warning
};
void PrintTo(const HeaderCase& c, std::ostream* os) {
  *os << c.name;
}

class CheckHeader : public testing::TestWithParam<HeaderCase> {
 protected:
  ScratchFolder folder_;
};

// A doubtful first line is still accepted: the status is 0 with and without the warning.
TEST_P(CheckHeader, FirstLineAndWarning) {
  const HeaderCase& c = GetParam();
  WriteWholeFile("in.txt", c.input);
  ToolResult r = Pack("--check in.txt");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), c.header);
  if (c.warning.empty()) {
    EXPECT_EQ(r.err, "zine80-pack: in.txt: 0 faults and 0 warnings\n");
  } else {
    EXPECT_NE(r.err.find("zine80-pack: in.txt:1: warning: " + c.warning), std::string::npos)
        << r.err;
    // The totals make sure that the expected warning is the only one.
    EXPECT_NE(r.err.find("zine80-pack: in.txt: 0 faults and 1 warning in 1 line\n"),
              std::string::npos)
        << r.err;
  }
}

// The first character decides. With p, f or # there, the rest of the line is the title, so "from
// the editor: welcome!" loses its f and leaves 24 columns. A blank after the letter is taken as
// intended and gives no warning. A capital letter, or blanks before the '#', make the line body
// text, which is warned about because it looks like a header.
INSTANTIATE_TEST_SUITE_P(
    FirstLines, CheckHeader,
    testing::Values(
        HeaderCase{"LetterGlued", "from the editor: welcome!\nx\n",
                   "header: f (print or save), title: \"rom the editor: welcome!\" (24 columns)",
                   "the first line is the header line: 'f' (print or save) and the title \"rom "
                   "the editor: welcome!\"; if it is text, put a header line before it"},
        HeaderCase{"MarkdownTitle", "#Title\nx\n",
                   "header: # (no printing or saving), title: \"Title\" (5 columns)",
                   "the first line is the header line: '#' (no printing or saving) and the title "
                   "\"Title\""},
        HeaderCase{"Spaced", "p Title\nx\n", "header: p (print), title: \" Title\" (6 columns)",
                   ""},
        HeaderCase{"UpperCase", "Pascal for beginners\nx\n",
                   "header: none (the first line is body text): no title, and the P key does "
                   "nothing",
                   "the first line starts with 'P', so it is no header line"},
        HeaderCase{"Indented", "  #Title\nx\n",
                   "header: none (the first line is body text): no title, and the P key does "
                   "nothing",
                   "the first line starts with blanks before '#', so it is no header line"}));

// Files as editors save them: packed with the options given, or refused
// with the message, and nothing written.
struct EditorFileCase {
  const char* name;
  std::string file;     // the bytes of in.txt
  std::string options;  // before INPUT
  // 0 or 1. When it is not 0, source stays empty and is not looked at.
  int status;
  std::string message;  // a part of stderr; empty: stderr is empty
  std::string source;   // when packed: the source --extract gives back
};
void PrintTo(const EditorFileCase& c, std::ostream* os) {
  *os << c.name;
}

class EditorFiles : public testing::TestWithParam<EditorFileCase> {
 protected:
  ScratchFolder folder_;
};

// Packs the file as an editor saved it and, if that succeeds, extracts it again. The extracted
// source is UTF-8 with LF line ends, whatever the file had.
TEST_P(EditorFiles, ArePackedOrRefused) {
  const EditorFileCase& c = GetParam();
  WriteWholeFile("in.txt", c.file);
  ToolResult r = Pack(c.options + " " + ViewerArg() + " in.txt -o out.exe");
  EXPECT_EQ(r.status, c.status) << r.err;
  if (c.message.empty()) {
    EXPECT_EQ(r.err, "");
  } else {
    // The fault named is the first thing told (a conversion fault is not
    // followed by faults of a document that was never read).
    EXPECT_EQ(r.err.find(c.message), 0u) << r.err;
  }
  if (c.status != 0) {
    // A refused file has nothing to extract, so the test ends once it is sure that nothing was
    // written.
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"in.txt"});
    return;
  }
  r = Pack("--extract out.exe");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, c.source);
}

// "Café, 5 €" in Windows-1252, with CR LF line ends.
const std::string kWindows1252 = "# Caf\xe9\r\nCaf\xe9, 5 \x80\r\n";

// Makes the bytes of a little-endian UTF-16 file: the byte order mark FF FE first, then each unit
// with its low byte in front. U+2554 becomes 54h 25h.
std::string Utf16Le(const std::u16string& text) {
  std::string bytes = "\xff\xfe";
  for (char16_t c : text) {
    // The low half goes first. Appending single chars keeps the zero bytes that plain letters have
    // in their high half.
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

// Positions count characters of the original file. In "Café, 5 €" the euro sign is the ninth,
// though é would be two bytes in UTF-8. In ConversionFault the lines before take 4 + 3 bytes, so c
// is at offset 7, E9h at 8 and the bad byte at 9. Utf16CutShort adds half a unit after "cd", which
// puts the fault at column 3. In RawWithLineFeeds each LF belongs to the line after the CR, so
// extraction writes {#10} at the start of that line.
INSTANTIATE_TEST_SUITE_P(
    Encodings, EditorFiles,
    testing::Values(
        EditorFileCase{"Windows1252AsUtf8", kWindows1252, "", 1,
                       "zine80-pack: in.txt:1:6: invalid UTF-8 (byte E9h): name the file's "
                       "encoding with --encoding (windows-1252, latin1, cp850, cp437, ...), or "
                       "save it as UTF-8",
                       ""},
        EditorFileCase{"Windows1252EuroRefused", kWindows1252, "--encoding windows-1252", 1,
                       "zine80-pack: in.txt:2:9: '€' (U+20AC) has no code-page-437 byte; write "
                       "'EUR' instead, or pack with --ascii to replace such characters",
                       ""},
        EditorFileCase{"Windows1252WithAscii", kWindows1252, "--encoding windows-1252 --ascii", 0,
                       "", "# Café\nCafé, 5 EUR\n"},
        EditorFileCase{"Latin1", "# T\n\xc5ngstr\xf6m\n", "--encoding ISO-8859-1", 0, "",
                       "# T\nÅngström\n"},
        EditorFileCase{"Cp850", "# T\n\x82t\x82\n", "--encoding cp850", 0, "", "# T\nété\n"},
        EditorFileCase{"Utf16WithSignature", Utf16Le(u"# T\r\n\u2554\u2550\u2557 caf\u00e9\r\n"),
                       "--encoding utf-16", 0, "", "# T\n╔═╗ café\n"},
        // Code page 437 is read through the PC's own glyphs: the low bytes
        // are symbols, not control characters; tab and line ends stay.
        EditorFileCase{"Cp437", "# T\r\n\x01 \x82\t\xc9\xcd\xbb \x7f\xff\r\n", "--encoding cp437",
                       0, "", "# T\n☺ é\t╔═╗ ⌂\u00a0\n"},
        EditorFileCase{"Cp437MeaningfulByte", "# T\nI \x03 it\n", "--encoding CP437", 1,
                       "zine80-pack: in.txt:2:3: '♥' (U+2665) cannot stand in the text", ""},
        // A fault of the conversion is placed in the original file.
        EditorFileCase{"ConversionFault", "# T\nab\nc\xe9\x81 d\n", "--encoding windows-1252", 1,
                       "zine80-pack: in.txt:3:3: byte 81h (at byte offset 9) is no character of "
                       "windows-1252",
                       ""},
        EditorFileCase{"Utf16CutShort", Utf16Le(u"# T\nab\ncd") + "x", "--encoding utf-16", 1,
                       "zine80-pack: in.txt:3:3: the file ends inside a character of utf-16", ""},
        EditorFileCase{"Utf8ByName", "# T\ncafé\n", "--encoding UTF-8", 0, "", "# T\ncafé\n"},
        // Decomposed accents are composed; a mark that makes no glyph of
        // code page 437 is refused, shown on its letter.
        EditorFileCase{"DecomposedAccents", "# Cafe\xcc\x81\nA\xcc\x8angstro\xcc\x88m\n", "", 0, "",
                       "# Café\nÅngström\n"},
        EditorFileCase{"MarkThatDoesNotCompose", "# T\nfo\xcc\x83n\n", "", 1,
                       "zine80-pack: in.txt:2:2: 'o\xcc\x83' (U+006F with the combining mark "
                       "U+0303)",
                       ""},
        EditorFileCase{"TypographicRefused", "# T\n\xe2\x80\x9cyes\xe2\x80\x9d\n", "", 1,
                       "zine80-pack: in.txt:2:1: '“' (U+201C) has no code-page-437 byte; write "
                       "'\"' instead, or pack with --ascii",
                       ""},
        EditorFileCase{"TypographicAsAscii", "# T\n“it’s” — ok… ™ – 5€\n", "--ascii", 0, "",
                       "# T\n\"it's\" -- ok... (TM) - 5EUR\n"},
        // Under --raw the bytes are the issue's: an LF ends no line.
        EditorFileCase{"RawWithLineFeeds", "# T\r\nab\r\n", "--raw", 0,
                       "zine80-pack: in.txt:2: warning: a CR LF or LF line end (LF bytes in all: "
                       "2): in a --raw file only CR ends a line, and each LF shows as ◙",
                       "# T\n{#10}ab\n{#10}"}));

// The name of the encoding is checked as part of the options, so the status is 2 and not the 1 of
// a document that cannot be converted.
TEST_F(PackTool, AnUnknownEncodingIsABadOption) {
  WriteWholeFile("in.txt", "# T\nx\n");
  ToolResult r = Pack("--encoding klingon in.txt -o out.exe");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("zine80-pack: unknown encoding 'klingon' for --encoding: `iconv -l` lists "
                       "the names this system knows"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"in.txt"});
}

// Standard input as INPUT, standard output as OUTPUT.
struct StreamCase {
  const char* name;
  // Goes to the shell unquoted, so that <, > and <&- work in it.
  std::string command;  // arguments and redirections
  int status;
  std::string message;             // a part of stderr; empty: stderr is empty
  std::string out;                 // standard output; "packed": the bytes of packed.exe
  std::vector<std::string> files;  // the folder afterwards
};
void PrintTo(const StreamCase& c, std::ostream* os) {
  *os << c.name;
}

class StandardStreams : public testing::TestWithParam<StreamCase> {
 protected:
  ScratchFolder folder_;
};

// Sets up the same four files for each case and then runs its one command, so a row can use any of
// them as an input or a redirection.
TEST_P(StandardStreams, ReadAndWrite) {
  const StreamCase& c = GetParam();
  WriteWholeFile("in.txt", "# T\ncafé\n");
  // Packed the ordinary way from file to file, as the reference for the cases that write the
  // program to standard output.
  ASSERT_EQ(Pack(ViewerArg() + " in.txt -o packed.exe").status, 0);
  std::filesystem::copy_file(Built("zine80-viewer"), "viewer");
  std::string noise(3000, '\0');
  // Bytes that look random but are the same on each run. The values lie between 0 and 250: the
  // first is 13, the second (7919 + 13) % 251 = 151. As 251 is prime, they repeat only after all
  // 251 values have come up.
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 7919 + 13) % 251);
  WriteWholeFile("noise", noise);
  ToolResult r = Pack(c.command);
  EXPECT_EQ(r.status, c.status) << r.err;
  if (c.message.empty()) {
    EXPECT_EQ(r.err, "");
  } else {
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  if (c.out == "packed") {
    EXPECT_TRUE(r.out == ReadWholeFile("packed.exe"));
  } else {
    EXPECT_EQ(r.out, c.out);
  }
  std::vector<std::string> files = c.files;
  // A row lists just the files that its command adds. The names put in here are the ones present
  // beforehand, and the result is sorted as FolderNames sorts.
  for (const char* always : {"in.txt", "noise", "packed.exe", "viewer"}) files.push_back(always);
  std::sort(files.begin(), files.end());
  EXPECT_EQ(FolderNames(), files);
}

// Messages call standard input <stdin>. Extraction without -o writes to standard output, just as
// with "-o -". In CheckStandardInput é is one byte in the document, so the size is 4 + 5 = 9.
// /dev/full fails each write with "no space left", and the row expects no output because its
// standard output is redirected there. When packing to standard output is refused, nothing may
// have been written to it.
INSTANTIATE_TEST_SUITE_P(
    Streams, StandardStreams,
    testing::Values(
        StreamCase{
            "PackStandardInput", "--viewer viewer - -o out.exe < in.txt", 0, "", "", {"out.exe"}},
        StreamCase{"PackToStandardOutput", "--viewer viewer - -o - < in.txt", 0, "", "packed", {}},
        // A closed standard input: the output's file may get descriptor 0.
        StreamCase{
            "StandardInputClosed", "--viewer viewer in.txt -o out.exe <&-", 0, "", "", {"out.exe"}},
        StreamCase{"CheckStandardInput",
                   "--check - < in.txt",
                   0,
                   "zine80-pack: <stdin>: 0 faults and 0 warnings",
                   "header: # (no printing or saving), title: \" T\" (2 columns)\n"
                   "<stdin>: the issue fits the reader\n"
                   "  body lines: 1 of at most 6,999 (6,998 to spare)\n"
                   "  widest line: 4 columns (body line 1, line 2)\n"
                   "  size: 9 bytes of at most 62,999 (62,990 to spare)\n"
                   "  links: 0\n",
                   {}},
        StreamCase{"ExtractToStandardOutput", "--extract packed.exe", 0, "", "# T\ncafé\n", {}},
        StreamCase{"ExtractToDash", "--extract packed.exe -o -", 0, "", "# T\ncafé\n", {}},
        StreamCase{"ExtractStandardInput", "--extract - < packed.exe", 0, "", "# T\ncafé\n", {}},
        StreamCase{"ExtractToAFullDisk",
                   "--extract packed.exe > /dev/full",
                   1,
                   "zine80-pack: cannot write standard output: No space left on device",
                   "",
                   {}},
        // What is not text is refused like any bad input.
        StreamCase{"ProgramOnStandardInput",
                   "--viewer viewer - -o out.exe < viewer",
                   1,
                   "zine80-pack: <stdin>: is a program, not an issue",
                   "",
                   {}},
        StreamCase{"NoiseOnStandardInput",
                   "--viewer viewer - -o out.exe < noise",
                   1,
                   "zine80-pack: <stdin>:1:",
                   "",
                   {}},
        StreamCase{"NoiseToStandardOutput",
                   "--viewer viewer - -o - < noise",
                   1,
                   "zine80-pack: <stdin>:1:",
                   "",
                   {}}));

// Calls the command in this process, since it needs an output stream that is a terminal. A pseudo
// terminal stands in for it: the program writes to the slave side, and the test looks at the
// master side for what arrived.
TEST(PackToTerminal, WritesNoProgramToATerminal) {
  // O_NOCTTY keeps the pseudo terminal from becoming the controlling terminal of the test process.
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  // Possible only after grantpt and unlockpt: until then the slave side is locked.
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  // The stream takes over the descriptor, so closing the stream below closes the slave side too,
  // and slave must not be closed separately.
  FILE* terminal = fdopen(slave, "w");
  // A local folder, as this test has no fixture. It has to exist before the first relative file
  // name is used.
  ScratchFolder folder;
  WriteWholeFile("in.txt", "# T\nx\n");
  PackRequest request;
  request.input = "in.txt";
  request.output = "-";
  request.viewer = Built("zine80-viewer");
  // A file without a name, so it leaves nothing in the folder and vanishes when closed.
  FILE* err = tmpfile();
  EXPECT_EQ(RunPackRequest(request, terminal, err), 1);
  // Between writing to a stream and reading from it there must be a repositioning; this also goes
  // back to the start of the message.
  std::rewind(err);
  char message[300] = {};
  // One byte fewer than the array is read. The array was filled with zeros, so the message always
  // ends in one.
  EXPECT_GT(std::fread(message, 1, sizeof message - 1, err), 0u);
  EXPECT_NE(std::string(message).find("zine80-pack: will not write a program to the terminal"),
            std::string::npos)
      << message;
  std::fclose(err);
  // Closing flushes what the stream may still hold. It has to happen before the master side is
  // read, or buffered bytes would go unnoticed.
  std::fclose(terminal);
  // Nothing reached the terminal.
  const int flags = fcntl(master, F_GETFL);
  // Without this the read below could wait for ever on a terminal to which nothing was written.
  fcntl(master, F_SETFL, flags | O_NONBLOCK);
  char byte;
  // Both 0 and -1 mean that no byte came; which of them is returned after the slave side is closed
  // depends on the system.
  EXPECT_LE(read(master, &byte, 1), 0);
  close(master);
}

struct UsageCase {
  const char* name;
  // Everything after the program's name, as one piece of shell text.
  std::string args;
  std::string message;
};
void PrintTo(const UsageCase& c, std::ostream* os) {
  *os << c.name;
}

class PackUsage : public testing::TestWithParam<UsageCase> {
 protected:
  ScratchFolder folder_;
};

// Bad options are told with the usage and status 2, so a script can tell them from a document that
// was refused with status 1. The input is a good one, which leaves the options as the only reason.
TEST_P(PackUsage, BadOptionsGiveTheUsage) {
  const UsageCase& c = GetParam();
  WriteWholeFile("in.txt", "# T\nx\n");
  ToolResult r = Pack(c.args);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("zine80-pack: " + c.message), std::string::npos) << r.err;
  // The line end in front makes sure that the usage starts a line of its own after the message.
  EXPECT_NE(r.err.find("\nusage: zine80-pack"), std::string::npos) << r.err;
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"in.txt"});
}

// The parser's own test has most of these rules in full. Here a selection shows that a refusal
// gets through to the exit status and to standard error.
INSTANTIATE_TEST_SUITE_P(
    Options, PackUsage,
    testing::Values(
        UsageCase{"Nothing", "", "no input file given"},
        UsageCase{"UnknownOption", "--pack in.txt -o out", "unknown option --pack"},
        UsageCase{"NoOutput", "in.txt", "no output file given: add -o OUTPUT"},
        UsageCase{"OutputWithoutName", "in.txt -o", "option -o needs a value"},
        UsageCase{"TwoInputs", "in.txt in.txt -o out", "more than one input file given"},
        UsageCase{"BadAttrs", "--attrs 4F,0F in.txt -o out",
                  "--attrs takes three hex bytes BAR,NORMAL,HIGHLIGHT such as 4F,0F,0E, not "
                  "'4F,0F'"},
        UsageCase{"AttrsTooLong", "--attrs 4F,0F,0E0 in.txt -o out", "--attrs takes three hex"},
        UsageCase{"CheckWithOutput", "--check in.txt -o out", "--check writes no file"},
        UsageCase{"CheckAndExtract", "--check --extract in.txt",
                  "give --check or --extract, not both"},
        UsageCase{"HtmlWithCheck", "--html --check in.txt", "--html packs a page"},
        UsageCase{"PageWithoutHtml", "--page p.html in.txt -o out", "--page goes only with --html"},
        UsageCase{"ExtractWithAttrs", "--extract --attrs 1,2,3 x -o out",
                  "--attrs does not go with --extract"},
        UsageCase{"FlagWithValue", "--raw=yes in.txt -o out", "option --raw takes no value"}));

TEST(PackHelp, DocumentsTheOptionsAndTheFormat) {
  ToolResult r = RunBuilt("zine80-pack", "--help");
  EXPECT_EQ(r.status, 0);
  // Samples from the usage line, the options and the markup, and one of the limits. Asking for
  // help is no fault, so the text is looked for on standard output.
  for (const char* part : {"usage: zine80-pack", "--raw", "--attrs", "--viewer", "--check",
                           "--extract", "{link D N}", "{#xHH}", "{{", "80 columns"}) {
    EXPECT_NE(r.out.find(part), std::string::npos) << part;
  }
}

TEST(PackVersion, IsTold) {
  ToolResult r = RunBuilt("zine80-pack", "--version");
  EXPECT_EQ(r.status, 0);
  // Compared whole and against the constant of the build, so the test needs no change with a new
  // version.
  EXPECT_EQ(r.out, std::string("zine80-pack ") + kZine80Version + "\n");
}

// The editor's words: the names of the program's insides stay in the
// format section of --help.
TEST(PackHelp, NamesNoInsidesOutsideTheFormatSection) {
  ToolResult r = RunBuilt("zine80-pack", "--help");
  const size_t format = r.out.find("\nFormat: ");
  ASSERT_NE(format, std::string::npos) << r.out;
  // The section ends at the first blank line after its heading. There must be one: substr throws
  // when it is given npos as the start.
  const size_t end = r.out.find("\n\n", format + 1);
  // The help without its format section: what comes before the heading, and what follows from the
  // blank line on.
  const std::string outside = r.out.substr(0, format) + r.out.substr(end);
  for (const char* inside : {"textLength", "block", "marker"}) {
    EXPECT_EQ(outside.find(inside), std::string::npos) << inside;
  }
}

// The builder and --extract find the block by its marker and refuse a file in which it stands
// twice. A second copy, for example as a constant in the program's code, would make a built viewer
// useless for packing.
TEST(BuiltViewers, CarryExactlyOneMarker) {
  for (const char* name :
       {"zine80-viewer", "zine80-sim-viewer", "zine80", "zine80-sim", "zine80-demo"}) {
    const std::vector<uint8_t> image = FileBytes(Built(name));
    // Reports a program that was not built or could not be read as such, not as one without a
    // marker.
    ASSERT_FALSE(image.empty()) << name;
    EXPECT_EQ(FindMarkers(image.data(), image.size()).size(), 1u) << name;
  }
}

// The web edition's WebAssembly as base64 inside the page: every length's
// last group (one, two or three bytes), with and without padding.
std::vector<uint8_t> PageWith(const std::string& text) {
  // The element stands between other parts of a page, so reading has to pick it out by its id, and
  // writing has to leave what surrounds it alone.
  const std::string page =
      "<!doctype html><p>x</p><script id=\"zine80-wasm\" type=\"application/octet-stream\">" +
      text + "</script><script>run()</script>";
  return std::vector<uint8_t>(page.begin(), page.end());
}

// Base64 turns three bytes into four characters, so the length of the last group is where decoders
// differ. The rows run from no bytes to six; the last two leave out the padding and put line ends
// into the text, which reading must accept.
TEST(PageWasm, DecodesEveryLastGroupAndWritesItBack) {
  const struct {
    std::string text;
    std::string bytes;
  } cases[] = {
      {"", ""},
      {"Zg==", "f"},
      {"Zm8=", "fo"},
      {"Zm9v", "foo"},
      {"Zm9vYg==", "foob"},
      {"Zm9vYmE=", "fooba"},
      {"Zm9vYmFy", "foobar"},
      {"Zm8", "fo"},
      {"Zm9v\nYmE=\n", "fooba"},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> wasm;
    std::string error;
    ASSERT_TRUE(ReadPageWasm(PageWith(c.text), wasm, error)) << c.text << ": " << error;
    EXPECT_EQ(std::string(wasm.begin(), wasm.end()), c.bytes) << c.text;
    // Written into a page with other bytes, read back the same.
    std::vector<uint8_t> again;
    // The target page already holds another text, so the result shows that the old one is replaced
    // and not added to.
    ASSERT_TRUE(ReadPageWasm(WritePageWasm(PageWith("QUJD"), wasm), again, error)) << error;
    EXPECT_EQ(again, wasm) << c.text;
  }
  const std::vector<uint8_t> written =
      WritePageWasm(PageWith("QUJD"), std::vector<uint8_t>{'f', 'o'});
  // Compares the whole page: the two bytes are written as one padded group without a line end, and
  // the rest of the page stays as it was.
  EXPECT_EQ(written, PageWith("Zm8="));
}

// A last group of one character holds 6 bits, less than a byte, so "Z" and "Zm9vZ" are cut off,
// and "Zg=" lacks the second '=' of its padding. In "Zg==Zg==" the padding ends the text, so the
// characters after it are refused as not base64.
TEST(PageWasm, RefusesDamagedText) {
  const struct {
    std::string text;
    std::string says;
  } cases[] = {
      {"Z", "its base64 text is cut off"},     {"Zg=", "its base64 text is cut off"},
      {"Zm9vZ", "its base64 text is cut off"}, {"Zg==Zg==", "a byte that is not base64"},
      {"Zm*v", "a byte that is not base64"},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> wasm;
    std::string error;
    EXPECT_FALSE(ReadPageWasm(PageWith(c.text), wasm, error)) << c.text;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.text << ": " << error;
  }
}

}  // namespace
