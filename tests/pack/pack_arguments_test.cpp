// zine80-pack's command line: each argument list and the request it makes,
// or the message that refuses it. Running the requests is pack_tool_test's.
#include "pack/pack_arguments.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The fields of a parse result that a case can get wrong, on one line.
std::string Describe(const PackArguments& a) {
  // Indexed below by the value of the enumerator, so the words must stand in the order in which
  // the actions and modes are declared. An enumerator put in the middle would shift the words
  // without a compile error, and the cases would then fail with the wrong action named.
  static const char* const kActions[] = {"run", "preview", "help", "version"};
  static const char* const kModes[] = {"pack", "check", "extract"};
  const PackRequest& r = a.request;
  char attrs[16];
  // Two digits in upper case, however the user spelled them: --attrs 1,2f,0E is described as
  // 01,2F,0E. Three bytes and two commas take 8 characters and the closing zero, and snprintf is
  // bounded by the array in any case.
  std::snprintf(attrs, sizeof attrs, "%02X,%02X,%02X", r.attrs.bar, r.attrs.normal,
                r.attrs.highlight);
  std::string s = kActions[static_cast<int>(a.action)];
  // For help and version the request is left out, so options read before them do not show: in.txt
  // -h gives just "help".
  if (a.action == PackArguments::Action::kHelp || a.action == PackArguments::Action::kVersion) {
    return s;
  }
  // in= and out= are printed even when empty. A case such as --check in.txt thereby states that no
  // output was set, with "out=" at its end. The words that follow come in the fixed order of this
  // function, not in the order of the arguments: --html --plain --ascii reads "ascii html plain".
  s += std::string(" ") + kModes[static_cast<int>(r.mode)] + " in=" + r.input + " out=" + r.output;
  if (r.raw) s += " raw";
  if (r.ascii) s += " ascii";
  if (r.html) s += " html";
  if (r.plain) s += " plain";
  if (r.wrap) s += " wrap";
  // A title that was given but is empty still prints "title=", which tells it from no title at
  // all. The header letter is shown only beside a title; the Plain case gives no --header and
  // expects f.
  if (r.title) s += " title=" + *r.title + " header=" + r.headerLetter;
  // For this string and the ones below, empty stands for an option that was not given.
  if (!r.encoding.empty()) s += " encoding=" + r.encoding;
  if (!r.viewer.empty()) s += " viewer=" + r.viewer;
  if (!r.page.empty()) s += " page=" + r.page;
  // The default colours are left out, so that a case need not repeat them. Giving 4F,0F,0E
  // explicitly would therefore look the same as giving no --attrs.
  if (std::string(attrs) != "4F,0F,0E") s += std::string(" attrs=") + attrs;
  // Several --keys are expected as one string with a blank between the parts: PgDn and F "x"
  // become PgDn F "x".
  if (!a.keys.empty()) s += " keys=" + a.keys;
  return s;
}

// One row of either table. A row fills want or error, not both: an empty error is what tells the
// test that the arguments must be accepted, so a refusal entered without its message would be run
// as a success.
struct ArgumentsCase {
  // Shown by PrintTo in the test's output. The suites pass no name generator, so GoogleTest
  // numbers the tests by their position in the table, and this is what identifies a row.
  const char* name;
  // The words after the program's name, already split as a shell would split them. Quotes inside a
  // word are part of it, as in --keys=F "x", which is a single argument.
  std::vector<std::string> args;
  std::string want;   // Describe() of the result, or
  std::string error;  // the message that refuses the arguments
};

// GoogleTest finds this overload by argument-dependent lookup. Without it a parameter would be
// printed as the raw bytes of the struct.
void PrintTo(const ArgumentsCase& c, std::ostream* os) {
  *os << c.name;
}

// The fixture is empty, since parsing is run here on lists in memory. Both suites below use it,
// one for accepted arguments and one for refused ones.
class PackArgumentsTable : public testing::TestWithParam<ArgumentsCase> {};

// Checks the parser's return value first and then the one output that belongs to it: the request
// on success, the message on failure.
TEST_P(PackArgumentsTable, GiveTheRequestOrTheReason) {
  const ArgumentsCase& c = GetParam();
  PackArguments arguments;
  std::string error;
  const bool ok = ParsePackArguments(c.args, arguments, error);
  // ASSERT_ ends the test when the parser decides the wrong way, because the output compared next
  // would then mean nothing. The failure prints the other output: the message of a wrong refusal,
  // or the request that was wrongly accepted.
  if (c.error.empty()) {
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(Describe(arguments), c.want);
  } else {
    ASSERT_FALSE(ok) << Describe(arguments);
    // A part of the message is enough, so rows can give just the telling end, such as not
    // '4F,0G,0E', while AttrsTwoBytes holds the full sentence. Accepted requests are compared
    // whole.
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

// These rows fix the spellings: a value may follow its option as the next word or after '=', and
// the input may stand before, between or after the options. A lone "-" is taken as a file name and
// reaches the request unchanged. --extract is accepted without an output, whereas packing needs
// one.
INSTANTIATE_TEST_SUITE_P(
    Requests, PackArgumentsTable,
    testing::Values(
        ArgumentsCase{"Pack", {"in.txt", "-o", "out"}, "run pack in=in.txt out=out", ""},
        ArgumentsCase{"PackEverything",
                      {"--viewer=v", "--attrs", "1,2f,0E", "--encoding", "latin1", "--ascii",
                       "in.txt", "-o", "out"},
                      "run pack in=in.txt out=out ascii encoding=latin1 viewer=v attrs=01,2F,0E",
                      ""},
        ArgumentsCase{"StandardStreams", {"-", "-o", "-"}, "run pack in=- out=-", ""},
        ArgumentsCase{
            "PackRaw", {"--raw", "in.bin", "-o", "out"}, "run pack in=in.bin out=out raw", ""},
        ArgumentsCase{"Html",
                      {"--html", "in.txt", "-o", "p.html", "--page", "page.html"},
                      "run pack in=in.txt out=p.html html page=page.html",
                      ""},
        ArgumentsCase{"Check", {"--check", "in.txt"}, "run check in=in.txt out=", ""},
        ArgumentsCase{"Extract", {"--extract", "--raw", "exe"}, "run extract in=exe out= raw", ""},
        ArgumentsCase{"ExtractTo",
                      {"exe", "--extract", "-o", "out.txt"},
                      "run extract in=exe out=out.txt",
                      ""},
        ArgumentsCase{"PreviewKeysJoined",
                      {"--preview", "--keys", "PgDn", "--keys=F \"x\"", "in.txt", "-o", "a.png"},
                      "preview pack in=in.txt out=a.png keys=PgDn F \"x\"",
                      ""},
        ArgumentsCase{"PreviewAttrs",
                      {"--preview", "--attrs=1F,07,0A", "in", "-o", "a.png"},
                      "preview pack in=in out=a.png attrs=1F,07,0A",
                      ""},
        ArgumentsCase{"Plain",
                      {"--plain", "--wrap", "--title", " GPL-3", "in.txt", "-o", "out"},
                      "run pack in=in.txt out=out plain wrap title= GPL-3 header=f",
                      ""},
        ArgumentsCase{
            "PlainEverywhere",
            {"--check", "--plain", "--title=T", "--header=#", "--encoding", "latin1", "in.txt"},
            "run check in=in.txt out= plain title=T header=# encoding=latin1",
            ""},
        ArgumentsCase{"PlainPreview",
                      {"--preview", "--plain", "--wrap", "in", "-o", "a.png"},
                      "preview pack in=in out=a.png plain wrap",
                      ""},
        ArgumentsCase{"PlainHtml",
                      {"--html", "--plain", "--ascii", "in", "-o", "p.html"},
                      "run pack in=in out=p.html ascii html plain",
                      ""},
        // A title for a source with markup: its every line is body.
        ArgumentsCase{"TitleWithMarkup",
                      {"--title", "", "--header", "p", "in", "-o", "o"},
                      "run pack in=in out=o title= header=p",
                      ""},
        // --help and --version win over what follows them, not over a fault
        // before them.
        ArgumentsCase{"Help", {"--help", "--nonsense"}, "help", ""},
        ArgumentsCase{"ShortHelp", {"in.txt", "-h"}, "help", ""},
        ArgumentsCase{"Version", {"--version"}, "version", ""},
        ArgumentsCase{
            "FaultBeforeHelp", {"--nonsense", "--help"}, "", "unknown option --nonsense"}));

// Some rows break two rules and so fix which one is told: --raw=yes in has no output either, yet
// the message is about the flag's value, and in --attrs is refused for the missing value.
// UnknownEncoding and TitleWithoutGlyph show that the encoding's name and the title's characters
// are already judged while parsing, before an input is read. The column in the title counts from
// 1: in "a ✓" the mark is the third character.
INSTANTIATE_TEST_SUITE_P(
    Refusals, PackArgumentsTable,
    testing::Values(
        ArgumentsCase{"Nothing", {}, "", "no input file given"},
        ArgumentsCase{"UnknownOption", {"--pack", "in", "-o", "o"}, "", "unknown option --pack"},
        ArgumentsCase{"SingleDashIsAnInputButDashXIsNot", {"-x"}, "", "unknown option -x"},
        ArgumentsCase{"FlagWithValue", {"--raw=yes", "in"}, "", "option --raw takes no value"},
        ArgumentsCase{"ValueMissing", {"in", "--attrs"}, "", "option --attrs needs a value"},
        ArgumentsCase{
            "TwoInputs", {"a", "b", "-o", "o"}, "", "more than one input file given: a, b"},
        ArgumentsCase{"NoOutput",
                      {"in"},
                      "",
                      "no output file given: add -o OUTPUT (-o - for standard output)"},
        ArgumentsCase{"AttrsTwoBytes",
                      {"--attrs", "4F,0F", "in", "-o", "o"},
                      "",
                      "--attrs takes three hex bytes BAR,NORMAL,HIGHLIGHT such as 4F,0F,0E, not "
                      "'4F,0F'"},
        ArgumentsCase{
            "AttrsThreeDigits", {"--attrs", "4F,0F,0E0", "in", "-o", "o"}, "", "not '4F,0F,0E0'"},
        ArgumentsCase{
            "AttrsNotHex", {"--attrs", "4F,0G,0E", "in", "-o", "o"}, "", "not '4F,0G,0E'"},
        ArgumentsCase{"AttrsEmptyByte", {"--attrs", "4F,,0E", "in", "-o", "o"}, "", "not '4F,,0E'"},
        ArgumentsCase{"CheckAndExtract",
                      {"--check", "--extract", "in"},
                      "",
                      "give --check or --extract, not both"},
        ArgumentsCase{"PreviewAndCheck",
                      {"--preview", "--check", "in"},
                      "",
                      "--preview does not go with --check or --extract"},
        ArgumentsCase{"KeysWithoutPreview",
                      {"--keys", "PgDn", "in", "-o", "o"},
                      "",
                      "--keys goes only with --preview"},
        ArgumentsCase{"RawAndEncoding",
                      {"--raw", "--encoding", "latin1", "in", "-o", "o"},
                      "",
                      "give --raw or --encoding, not both"},
        ArgumentsCase{"RawAndAscii",
                      {"--raw", "--ascii", "in", "-o", "o"},
                      "",
                      "--ascii does not go with --raw"},
        ArgumentsCase{"PageWithoutHtml",
                      {"--page", "p.html", "in", "-o", "o"},
                      "",
                      "--page goes only with --html"},
        ArgumentsCase{"HtmlWithViewer",
                      {"--html", "--viewer", "v", "in", "-o", "o"},
                      "",
                      "--html packs a page: it does not go with --check, --extract, --preview or "
                      "--viewer"},
        ArgumentsCase{"HtmlWithCheck", {"--html", "--check", "in"}, "", "--html packs a page"},
        ArgumentsCase{"PreviewWithViewer",
                      {"--preview", "--viewer", "v", "in", "-o", "a.png"},
                      "",
                      "--viewer does not go with --preview"},
        ArgumentsCase{"PreviewWithoutPicture",
                      {"--preview", "in"},
                      "",
                      "no picture file given: add -o FILE.png"},
        ArgumentsCase{"CheckWithAttrs",
                      {"--check", "--attrs", "1,2,3", "in"},
                      "",
                      "--attrs does not go with --check"},
        ArgumentsCase{"ExtractWithViewer",
                      {"--extract", "--viewer", "v", "exe"},
                      "",
                      "--viewer does not go with --extract"},
        ArgumentsCase{"ExtractWithEncoding",
                      {"--extract", "--encoding", "latin1", "exe"},
                      "",
                      "--encoding does not go with --extract"},
        ArgumentsCase{"ExtractWithAscii",
                      {"--extract", "--ascii", "exe"},
                      "",
                      "--ascii does not go with --extract"},
        ArgumentsCase{
            "UnknownEncoding", {"--encoding", "no-such-code", "in", "-o", "o"}, "", "no-such-code"},
        ArgumentsCase{"CheckWithOutput",
                      {"--check", "in", "-o", "o"},
                      "",
                      "--check writes no file: leave out -o"},
        ArgumentsCase{"WrapWithoutPlain",
                      {"--wrap", "in", "-o", "o"},
                      "",
                      "--wrap goes only with --plain: wrapping a source with markup would move "
                      "the lines that its links lead to"},
        ArgumentsCase{"PlainAndRaw",
                      {"--raw", "--plain", "in", "-o", "o"},
                      "",
                      "--plain does not go with --raw"},
        ArgumentsCase{"TitleAndRaw",
                      {"--raw", "--title", "T", "in", "-o", "o"},
                      "",
                      "--title does not go with --raw"},
        ArgumentsCase{"HeaderWithoutTitle",
                      {"--plain", "--header", "p", "in", "-o", "o"},
                      "",
                      "--header goes only with --title"},
        ArgumentsCase{"HeaderLetterUnknown",
                      {"--title", "T", "--header", "P", "in", "-o", "o"},
                      "",
                      "--header takes p (print), f (print or save) or # (neither), not 'P'"},
        ArgumentsCase{"HeaderTwoLetters",
                      {"--title", "T", "--header", "pf", "in", "-o", "o"},
                      "",
                      "not 'pf'"},
        ArgumentsCase{"TitleWithoutGlyph",
                      {"--title", "a ✓", "in", "-o", "o"},
                      "",
                      "--title: column 3: '✓' (U+2713) has no code-page-437 byte"},
        ArgumentsCase{"PlainWithExtract",
                      {"--extract", "--plain", "exe"},
                      "",
                      "--plain does not go with --extract: the issue comes out as a source with "
                      "markup"},
        ArgumentsCase{"TitleWithExtract",
                      {"--extract", "--title", "T", "exe"},
                      "",
                      "--title does not go with --extract"}));

}  // namespace
