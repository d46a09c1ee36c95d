/*
 * Checks the simulator's command line through two tables, one of arguments that are accepted and
 * one of arguments that are refused. An accepted list is parsed into fresh options, which Describe
 * flattens into one line, so that a single comparison also catches a setting that changed by
 * mistake. A refused list is compared by its full error text. The last test covers reading a whole
 * file, with its bytes and its error messages.
 */
#include "machine/sim/sim_options.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "machine/posix_files.h"
#include "support/scratch_folder.h"

namespace {

// Every setting that an option can change, on one line.
std::string Describe(const SimOptions& o) {
  const SimConfig& c = o.config;
  // Both name tables are indexed by the enum's numeric value, so their order must follow the
  // enums, and a new enum value needs an entry here before a case can use it.
  const char* adapters[] = {"vga", "cga", "mono"};
  const char* dumps[] = {"text", "attr", "cells"};
  char status[8];
  std::snprintf(status, sizeof status, "%02X", c.printerStatus);
  std::string words;
  for (const SimKey& k : c.keys) {
    char w[8];
    // A space and four hex digits take six bytes with the terminator. The space leads each word
    // and the closing bracket brings its own, so an empty script reads "[ ]".
    std::snprintf(w, sizeof w, " %04X", k.word);
    words += w;
  }
  // Help, version and line are added only when set, and at the end, so a case can append them to
  // kDefaults.
  return std::string("adapter=") + adapters[static_cast<int>(c.adapter)] + " keys=[" + words +
         " ] status=" + status + " printer=" + c.printerFile +
         " dump=" + dumps[static_cast<int>(c.dumpFormat)] + " tail='" + c.commandTail +
         "' doc=" + o.docPath + " exe=" + o.exePath + (o.help ? " help" : "") +
         (o.version ? " version" : "") +
         (c.startLine != 0 ? " line=" + std::to_string(c.startLine) : "");
}

// What Describe gives when no argument is passed. The cases for help, version and line build on
// it; those that change a setting in the middle spell out the whole line.
const std::string kDefaults = "adapter=vga keys=[ ] status=90 printer= dump=text tail='' doc= exe=";

struct GoodCase {
  const char* name;
  // The arguments as the parser gets them, without a program name in front.
  std::vector<std::string> args;
  // The whole line expected from Describe, unchanged settings included.
  std::string options;
};
void PrintTo(const GoodCase& c, std::ostream* os) {
  *os << c.name;
}

class SimOptionsGood : public testing::TestWithParam<GoodCase> {};

// A failed parse stops the test here and shows the parser's message, since comparing the options
// would say nothing more.
TEST_P(SimOptionsGood, SetTheseOptions) {
  const GoodCase& c = GetParam();
  SimOptions options;
  std::string error;
  ASSERT_TRUE(ParseSimOptions(c.args, options, error)) << error;
  EXPECT_EQ(Describe(options), c.options);
}

// Values are taken both as the next argument and after an equals sign. A repeated --keys adds to
// the script: PgDn gives 5100, the quoted text 1E61 3920 3062, and the second option 011B. Words
// after -- are joined with single spaces, and a --dump among them leaves the dump setting at text.
// The line number 4294967296 is 2 to the power 32, which would become 0 if cut to 16 or 32 bits;
// it is held at 65535 instead. The lambda turns the names into test names, so they must be unique
// and contain no spaces or dashes.
INSTANTIATE_TEST_SUITE_P(
    Arguments, SimOptionsGood,
    testing::Values(
        GoodCase{"None", {}, kDefaults},
        GoodCase{"Doc",
                 {"--doc", "issue.txt"},
                 "adapter=vga keys=[ ] status=90 printer= dump=text tail='' doc=issue.txt exe="},
        GoodCase{"ExeWithEquals",
                 {"--exe=build/zine80"},
                 "adapter=vga keys=[ ] status=90 printer= dump=text tail='' doc= exe=build/zine80"},
        GoodCase{"AdapterCga",
                 {"--adapter", "cga"},
                 "adapter=cga keys=[ ] status=90 printer= dump=text tail='' doc= exe="},
        GoodCase{"AdapterMono",
                 {"--adapter=mono"},
                 "adapter=mono keys=[ ] status=90 printer= dump=text tail='' doc= exe="},
        GoodCase{"KeysAddUp",
                 {"--keys", "PgDn \"a b\"", "--keys", "Esc"},
                 "adapter=vga keys=[ 5100 1E61 3920 3062 011B ] status=90 printer= dump=text "
                 "tail='' doc= exe="},
        GoodCase{"PrinterStatus",
                 {"--printer-status", "18"},
                 "adapter=vga keys=[ ] status=18 printer= dump=text tail='' doc= exe="},
        GoodCase{"PrinterStatusOneDigitLowerCase",
                 {"--printer-status", "a"},
                 "adapter=vga keys=[ ] status=0A printer= dump=text tail='' doc= exe="},
        GoodCase{"PrinterStatusFF",
                 {"--printer-status", "fF"},
                 "adapter=vga keys=[ ] status=FF printer= dump=text tail='' doc= exe="},
        GoodCase{"PrinterFile",
                 {"--printer", "lpt.out"},
                 "adapter=vga keys=[ ] status=90 printer=lpt.out dump=text tail='' doc= exe="},
        GoodCase{"DumpAttr",
                 {"--dump", "attr"},
                 "adapter=vga keys=[ ] status=90 printer= dump=attr tail='' doc= exe="},
        GoodCase{"DumpCells",
                 {"--dump", "cells"},
                 "adapter=vga keys=[ ] status=90 printer= dump=cells tail='' doc= exe="},
        GoodCase{"OneWord",
                 {"--", "19"},
                 "adapter=vga keys=[ ] status=90 printer= dump=text tail='19' doc= exe="},
        // Everything after -- is the viewer's, options included.
        GoodCase{"WordsAfterDashDash",
                 {"--adapter", "cga", "--", "3", "--dump", "x"},
                 "adapter=cga keys=[ ] status=90 printer= dump=text tail='3 --dump x' doc= exe="},
        GoodCase{"NoWordsAfterDashDash", {"--"}, kDefaults},
        GoodCase{"Help", {"--help"}, kDefaults + " help"},
        GoodCase{"Line", {"--line", "120"}, kDefaults + " line=120"},
        GoodCase{"LineOne", {"--line=1"}, kDefaults + " line=1"},
        // Past every body line: all the same to the viewer, the last page.
        GoodCase{"LineBeyondSixteenBits", {"--line", "4294967296"}, kDefaults + " line=65535"},
        GoodCase{"Version", {"--version"}, kDefaults + " version"}),
    [](const testing::TestParamInfo<GoodCase>& info) { return std::string(info.param.name); });

struct BadCase {
  const char* name;
  std::vector<std::string> args;
  // The complete message, so a change of wording in the parser has to be repeated here.
  std::string says;
};
void PrintTo(const BadCase& c, std::ostream* os) {
  *os << c.name;
}

class SimOptionsBad : public testing::TestWithParam<BadCase> {};

// The options are not looked at after a refusal; only the result and the message are fixed.
TEST_P(SimOptionsBad, AreRefusedNamingTheArgument) {
  const BadCase& c = GetParam();
  SimOptions options;
  std::string error;
  EXPECT_FALSE(ParseSimOptions(c.args, options, error));
  EXPECT_EQ(error, c.says);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, SimOptionsBad,
    testing::Values(
        BadCase{"Unknown", {"--colour", "3"}, "unknown option '--colour'"},
        BadCase{"UnknownWithEquals", {"--colour=3"}, "unknown option '--colour'"},
        BadCase{"UnknownLast", {"--colour"}, "unknown option '--colour'"},
        BadCase{
            "StrayWord", {"19"}, "unexpected argument '19'; the viewer's own words go after --"},
        BadCase{"MissingValue", {"--adapter", "cga", "--doc"}, "option --doc needs a value"},
        BadCase{"EmptyFileName", {"--doc="}, "option --doc takes a file name, not ''"},
        BadCase{"EmptyPictureName", {"--png="}, "option --png takes a file name, not ''"},
        BadCase{
            "EmptyPictureFolder", {"--png-dir="}, "option --png-dir takes a folder name, not ''"},
        BadCase{
            "Adapter", {"--adapter", "ega"}, "option --adapter takes vga, cga or mono, not 'ega'"},
        BadCase{"StatusTooLong",
                {"--printer-status", "100"},
                "option --printer-status takes a hexadecimal byte 00..FF, not '100'"},
        BadCase{"StatusNotHex",
                {"--printer-status", "0x"},
                "option --printer-status takes a hexadecimal byte 00..FF, not '0x'"},
        BadCase{"StatusEmpty",
                {"--printer-status="},
                "option --printer-status takes a hexadecimal byte 00..FF, not ''"},
        BadCase{"Dump", {"--dump", "html"}, "option --dump takes text, attr or cells, not 'html'"},
        BadCase{"DocAndExe",
                {"--doc", "a", "--exe", "b"},
                "options --doc and --exe both name a document; give only one of them"},
        BadCase{"KeyScript",
                {"--keys", "Esc Foo"},
                "option --keys: key script token 'Foo' at character 5: not a key name or a single "
                "printable character; a key script holds key names (Esc, PgDn, Alt-F1, ...), "
                "single characters, \"text\", raw:A:S, click:COL:ROW, back:LINE, forward:LINE, "
                "dump and "
                "wait-output:N"},
        BadCase{"LineZero", {"--line", "0"}, "--line needs a line number from 1, not '0'"},
        BadCase{"LineNegative", {"--line", "-3"}, "--line needs a line number from 1, not '-3'"},
        BadCase{"LineNotWhole", {"--line", "1.5"}, "--line needs a line number from 1, not '1.5'"},
        BadCase{"LineEmpty", {"--line="}, "--line needs a line number from 1, not ''"}),
    [](const testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

TEST(SimOptionsFiles, ReadWholeFileGivesEveryByteOrSaysWhy) {
  ScratchFolder folder;
  // The length is explicit because the second byte is zero and would end the string. The zero, the
  // carriage return and FF would expose a reader that stops early or converts text.
  std::string bytes("a\0\r\xFF", 4);
  WriteWholeFile("doc.bin", bytes);
  std::vector<uint8_t> read;
  std::string error;
  ASSERT_TRUE(ReadWholeFile("doc.bin", read, error)) << error;
  EXPECT_EQ(std::string(read.begin(), read.end()), bytes);

  // The vector still holds the bytes of the first read; after a failure only the result and the
  // message are checked.
  EXPECT_FALSE(ReadWholeFile("missing.txt", read, error));
  EXPECT_EQ(error, "cannot read 'missing.txt': No such file or directory");
  // On Linux a folder can be opened for reading and fails only when it is read, so this covers a
  // different failure from the missing file.
  EXPECT_FALSE(ReadWholeFile(".", read, error));
  EXPECT_EQ(error, "cannot read '.': Is a directory");
}

}  // namespace
