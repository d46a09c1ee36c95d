// zine80-pack end to end: the built builder on files in a scratch folder,
// the packed viewers it writes, and what the simulator shows of them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "pack/executable_block.h"
#include "pack/source_format.h"
#include "support/scratch_folder.h"
#include "viewer/document_block.h"

namespace {

const std::string kBuild = ZINE80_BINARY_DIR;
constexpr const char* kStderrFile = "tool-stderr.txt";

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string Built(const std::string& name) {
  return kBuild + "/" + name;
}

struct ToolResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs a program of the build with `args` (already quoted as needed).
ToolResult RunBuilt(const std::string& program, const std::string& args) {
  const std::string command = Quote(Built(program)) + " " + args + " 2>" + kStderrFile;
  ToolResult r;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot run " << command;
    return r;
  }
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
  const int status = pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.err = ReadWholeFile(kStderrFile);
  std::filesystem::remove(kStderrFile);
  return r;
}

ToolResult Pack(const std::string& args) {
  return RunBuilt("zine80-pack", args);
}

// The names in the working folder, sorted.
std::vector<std::string> FolderNames() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator("."))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<uint8_t> FileBytes(const std::string& path) {
  const std::string s = ReadWholeFile(path);
  return std::vector<uint8_t>(s.begin(), s.end());
}

// The offset of the block in a file (fails the test without one).
size_t BlockOffset(const std::vector<uint8_t>& image) {
  size_t offset = 0;
  std::string error;
  EXPECT_TRUE(FindDocumentBlock(image, offset, error)) << error;
  return offset;
}

std::string ViewerArg() {
  return "--viewer " + Quote(Built("zine80-viewer"));
}

std::string Lines(int count, const std::string& line) {
  std::string text;
  for (int i = 0; i < count; ++i) text += line + "\n";
  return text;
}

// A refused document: its message, and nothing written.
struct RefusalCase {
  const char* name;
  std::string input;
  bool raw;
  std::string message;  // a part of stderr
};
void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}

class PackRefusal : public testing::TestWithParam<RefusalCase> {
 protected:
  ScratchFolder folder_;
};

TEST_P(PackRefusal, SaysWhyAndWritesNothing) {
  const RefusalCase& c = GetParam();
  WriteWholeFile("in.txt", c.input);
  ToolResult r = Pack(std::string(c.raw ? "--raw " : "") + ViewerArg() + " in.txt -o out.exe");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"in.txt"});
  // --check finds the same.
  r = Pack(std::string("--check ") + (c.raw ? "--raw " : "") + "in.txt");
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
                    "zine80-pack: in.txt:2: link 3 leads to line 0"},
        RefusalCase{"LinkPastTheEnd", "# T\n{link 3 2}\n", false,
                    "zine80-pack: in.txt:2: link 3 leads to line 2, past the last line"},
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
                    "issue cannot hold"}));

class PackTool : public testing::Test {
 protected:
  ScratchFolder folder_;
};

TEST_F(PackTool, EveryFaultOnALineOfItsOwn) {
  WriteWholeFile("in.txt", "# T\n{nope}\n" + std::string(90, 'x') + "\n{link 9 7}\n");
  ToolResult r = Pack(ViewerArg() + " in.txt -o out.exe");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "zine80-pack: in.txt:2:1: unknown markup {nope}; the markup is {u} {/u} {b} {/b} {i} "
            "{/i}, {link D N}, {#N} and {#xHH}, and {{ for a literal '{'\n"
            "zine80-pack: in.txt:3: the line is 90 columns wide, more than 80 (a tab counts 8, "
            "style codes and hidden link targets nothing)\n"
            "zine80-pack: in.txt:4: link 9 leads to line 7, past the last line: the body has 3 "
            "lines\n");
}

TEST_F(PackTool, ARefusalLeavesAnOldOutputAsItWas) {
  WriteWholeFile("in.txt", std::string(81, 'x'));
  WriteWholeFile("out.exe", "old");
  EXPECT_EQ(Pack(ViewerArg() + " in.txt -o out.exe").status, 1);
  EXPECT_EQ(ReadWholeFile("out.exe"), "old");
  EXPECT_EQ(FolderNames(), (std::vector<std::string>{"in.txt", "out.exe"}));
}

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

TEST_P(BadViewer, IsRefused) {
  const ViewerCase& c = GetParam();
  std::string viewer(c.size, 'x');
  const std::array<uint8_t, 6> marker = BlockMarker();
  for (size_t at : c.markers) std::copy(marker.begin(), marker.end(), viewer.begin() + at);
  WriteWholeFile("viewer", viewer);
  WriteWholeFile("in.txt", "# T\nbody\n");
  ToolResult r = Pack("--viewer viewer in.txt -o out.exe");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("zine80-pack: viewer: " + c.message), std::string::npos) << r.err;
  r = Pack("--extract viewer -o out.txt");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("zine80-pack: viewer: " + c.message), std::string::npos) << r.err;
  EXPECT_EQ(FolderNames(), (std::vector<std::string>{"in.txt", "viewer"}));
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadViewer,
    testing::Values(
        ViewerCase{"NoMarker", {}, 70000, "no document block"},
        ViewerCase{"TwoMarkers",
                   {10, 70000},
                   140000,
                   "the block marker (byte 5 and \"ZZZZZ\") stands 2 times, at offsets "
                   "10 70000"},
        ViewerCase{"MarkerTooNearTheEnd",
                   {100},
                   1000,
                   "the block marker at offset 100 leaves no room for a whole document "
                   "block (63011 bytes)"},
        ViewerCase{"MarkerAtTheStart", {0}, 70000, "the block marker at offset 0 leaves no room"}));

TEST_F(PackTool, ExtractRefusesADamagedBlock) {
  std::vector<uint8_t> image = FileBytes(Built("zine80-viewer"));
  const size_t offset = BlockOffset(image);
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

TEST_F(PackTool, ARawDocumentLandsInTheBlockAndShows) {
  const std::string doc = "pA raw title\rfirst line\r\tsecond\x06 bold\x05\r";
  WriteWholeFile("in.raw", doc);
  ASSERT_EQ(Pack("--raw " + ViewerArg() + " in.raw -o out.exe").status, 0);

  const std::vector<uint8_t> viewer = FileBytes(Built("zine80-viewer"));
  const std::vector<uint8_t> packed = FileBytes("out.exe");
  ASSERT_EQ(packed.size(), viewer.size());
  const size_t offset = BlockOffset(packed);
  ASSERT_EQ(offset, BlockOffset(viewer));
  const DocumentBlock* block = reinterpret_cast<const DocumentBlock*>(packed.data() + offset);
  EXPECT_EQ(TextLengthOf(*block), doc.size() + 1);
  EXPECT_EQ(std::string(block->text, block->text + doc.size()), doc);
  EXPECT_TRUE(std::all_of(block->text + doc.size(), block->text + kTextCapacity,
                          [](uint8_t b) { return b == ' '; }));
  EXPECT_EQ(block->defaultBarAttr, 0x4F);
  EXPECT_EQ(block->defaultNormalAttr, 0x0F);
  EXPECT_EQ(block->defaultHighlightAttr, 0x0E);
  // Everything outside the block, and the marker, are the viewer's.
  const auto at = [](const std::vector<uint8_t>& v, size_t i) {
    return v.begin() + static_cast<std::ptrdiff_t>(i);
  };
  EXPECT_TRUE(std::equal(packed.begin(), at(packed, offset), viewer.begin()));
  EXPECT_TRUE(std::equal(at(packed, offset + 2), at(packed, offset + 8), at(viewer, offset + 2)));
  EXPECT_TRUE(std::equal(at(packed, offset + sizeof(DocumentBlock)), packed.end(),
                         at(viewer, offset + sizeof(DocumentBlock))));

  ToolResult shown = RunBuilt("zine80-sim", "--exe out.exe");
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out.substr(0, shown.out.find('\n')), "A raw title" + std::string(69, ' '));
  EXPECT_NE(shown.out.find("\nfirst line" + std::string(70, ' ') + "\n"), std::string::npos)
      << shown.out;
  EXPECT_NE(shown.out.find("\n        second bold" + std::string(61, ' ') + "\n"),
            std::string::npos)
      << shown.out;
}

TEST_F(PackTool, TheOutputIsAProgramWhateverTheUmask) {
  WriteWholeFile("in.txt", "# T\nx\n");
  const mode_t old = umask(077);
  const ToolResult r = Pack(ViewerArg() + " in.txt -o out.exe");
  umask(old);
  ASSERT_EQ(r.status, 0) << r.err;
  struct stat st {};
  ASSERT_EQ(stat("out.exe", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);
}

TEST_F(PackTool, AttrsLandInTheBlocksLastThreeBytes) {
  WriteWholeFile("in.txt", "# T\nx\n");
  ASSERT_EQ(Pack("--attrs 1f,2E,3 " + ViewerArg() + " in.txt -o out.exe").status, 0);
  const std::vector<uint8_t> packed = FileBytes("out.exe");
  const size_t end = BlockOffset(packed) + sizeof(DocumentBlock);
  EXPECT_EQ(std::vector<uint8_t>(packed.begin() + static_cast<std::ptrdiff_t>(end - 3),
                                 packed.begin() + static_cast<std::ptrdiff_t>(end)),
            (std::vector<uint8_t>{0x1F, 0x2E, 0x03}));
  // Extracting tells the attributes, to be given again when packing.
  ToolResult r = Pack("--extract out.exe -o back.txt");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("zine80-pack: out.exe: note: its colours are 1F,2E,03; pack with --attrs "
                       "1F,2E,03 to keep them"),
            std::string::npos)
      << r.err;
}

TEST_F(PackTool, PackThenExtractGivesTheSourceBack) {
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
  EXPECT_EQ(raw, ParseSource(source).document);
}

TEST_F(PackTool, ExtractThenPackGivesTheSameViewer) {
  // build/zine80 is the shipped issue packed into zine80-viewer with the
  // default attributes: packing its extracted source again gives it back.
  ASSERT_EQ(Pack("--extract " + Quote(Built("zine80")) + " -o issue.txt").status, 0);
  ASSERT_EQ(Pack(ViewerArg() + " issue.txt -o again.exe").status, 0);
  EXPECT_TRUE(FileBytes("again.exe") == FileBytes(Built("zine80")));
  ASSERT_EQ(Pack("--extract --raw " + Quote(Built("zine80")) + " -o issue.raw").status, 0);
  ASSERT_EQ(Pack("--raw " + ViewerArg() + " issue.raw -o again-raw.exe").status, 0);
  EXPECT_TRUE(FileBytes("again-raw.exe") == FileBytes(Built("zine80")));
}

TEST_F(PackTool, TheDefaultViewerIsTheOneBesideTheBuilder) {
  WriteWholeFile("in.txt", "#Default\nx\n");
  ASSERT_EQ(Pack("in.txt -o out.exe").status, 0);
  const std::vector<uint8_t> packed = FileBytes("out.exe");
  const std::vector<uint8_t> beside = FileBytes(Built("zine80"));
  ASSERT_EQ(packed.size(), beside.size());
  const size_t offset = BlockOffset(packed);
  EXPECT_TRUE(std::equal(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(offset),
                         beside.begin()));
}

TEST_F(PackTool, NeverOverwritesTheInputOrTheViewer) {
  WriteWholeFile("in.txt", "# T\nx\n");
  ToolResult r = Pack(ViewerArg() + " in.txt -o ./in.txt");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("zine80-pack: ./in.txt: is the input issue"), std::string::npos) << r.err;
  EXPECT_EQ(ReadWholeFile("in.txt"), "# T\nx\n");

  std::filesystem::copy_file(Built("zine80-viewer"), "viewer");
  r = Pack("--viewer viewer in.txt -o viewer");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("zine80-pack: viewer: is the viewer being copied"), std::string::npos)
      << r.err;
  EXPECT_TRUE(FileBytes("viewer") == FileBytes(Built("zine80-viewer")));

  r = Pack("--extract viewer -o viewer");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("zine80-pack: viewer: is the program being read"), std::string::npos)
      << r.err;
}

TEST_F(PackTool, CheckTellsWhatItFound) {
  WriteWholeFile("in.txt", "p The Title\nsee {link 2 3} here\n{b}wide{/b}\tline\nThe target\n");
  ToolResult r = Pack("--check in.txt");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "header: p (print), title: \" The Title\" (10 columns)\n"
            "in.txt: the issue fits the reader\n"
            "  body lines: 3\n"
            "  widest line: 16 columns (body line 2, line 3)\n"
            "  size: 48 bytes of at most 62,999 (62,951 to spare)\n"
            "  links: 1\n"
            "    line 2: 2 -> body line 3 (line 4): The target\n");
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"in.txt"});
}

struct UsageCase {
  const char* name;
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

TEST_P(PackUsage, BadOptionsGiveTheUsage) {
  const UsageCase& c = GetParam();
  WriteWholeFile("in.txt", "# T\nx\n");
  ToolResult r = Pack(c.args);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("zine80-pack: " + c.message), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("\nusage: zine80-pack"), std::string::npos) << r.err;
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"in.txt"});
}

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
        UsageCase{"CheckAndExtract", "--check --extract in.txt", "give --check or --extract"},
        UsageCase{"ExtractWithAttrs", "--extract --attrs 1,2,3 x -o out",
                  "--attrs does not go with --extract"},
        UsageCase{"FlagWithValue", "--raw=yes in.txt -o out", "option --raw takes no value"}));

TEST(PackHelp, DocumentsTheOptionsAndTheFormat) {
  ToolResult r = RunBuilt("zine80-pack", "--help");
  EXPECT_EQ(r.status, 0);
  for (const char* part : {"usage: zine80-pack", "--raw", "--attrs", "--viewer", "--check",
                           "--extract", "{link D N}", "{#xHH}", "{{", "80 columns"}) {
    EXPECT_NE(r.out.find(part), std::string::npos) << part;
  }
}

TEST(BuiltViewers, CarryExactlyOneMarker) {
  for (const char* name :
       {"zine80-viewer", "zine80-sim-viewer", "zine80", "zine80-sim", "zine80-demo"}) {
    const std::vector<uint8_t> image = FileBytes(Built(name));
    ASSERT_FALSE(image.empty()) << name;
    EXPECT_EQ(FindMarkers(image.data(), image.size()).size(), 1u) << name;
  }
}

}  // namespace
