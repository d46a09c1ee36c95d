// The issue source: each markup form and glyph and the byte it gives, the
// faults with their line and column, and the canonical source written back.
#include "pack/source_format.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Each char becomes one uint8_t, with no decoding, so the expected documents below are raw
// code-page bytes. A string with a NUL inside must reach here as a std::string built with its
// length: a bare literal would end at the first NUL.
std::vector<uint8_t> Bytes(std::string_view s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}

// Renders errors and warnings alike, one to a line, so that a failed assertion shows what the
// parser told. "in" stands where the input file's name would.
std::string Faults(const ParsedSource& p) {
  std::string all;
  for (const Diagnostic& d : p.diagnostics) all += FormatDiagnostic("in", d) + "\n";
  return all;
}

// A source that must parse without a single diagnostic, warnings included, and the exact bytes it
// must give.
struct ParseCase {
  const char* name;
  std::string source;
  // Raw document bytes held in a string: a line ends with byte 13, and bytes from 80h up are code
  // page 437, not UTF-8.
  std::string document;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case's name with it.
// Without it the parameter would be dumped as raw bytes. The same holds for the other PrintTo
// functions below.
void PrintTo(const ParseCase& c, std::ostream* os) {
  *os << c.name;
}

class SourceParse : public testing::TestWithParam<ParseCase> {};

// Both checks are EXPECT, so the bytes are still compared when a diagnostic turns up, and one run
// shows both.
TEST_P(SourceParse, GivesTheBytes) {
  const ParseCase& c = GetParam();
  ParsedSource p = ParseSource(c.source);
  EXPECT_TRUE(p.diagnostics.empty()) << Faults(p);
  EXPECT_EQ(p.document, Bytes(c.document));
}

// Some expected strings are split in two because a hex escape takes every hex digit that follows:
// "\x03a" would be the single byte 3Ah, while "\x03" "a" is byte 3 and then the letter. Keep the
// split wherever the next character is 0-9 or a-f. Cases that hold a NUL give std::string their
// length for the same reason as in Bytes: "\0\n\r\xff" has length 4, but would be empty if taken
// up to its first NUL.
INSTANTIATE_TEST_SUITE_P(
    Forms, SourceParse,
    testing::Values(
        ParseCase{"Underline", "{u}a{/u}",
                  "\x03"
                  "a\x04"},
        ParseCase{"Emphasis", "{b}a{/b}",
                  "\x06"
                  "a\x05"},
        ParseCase{"Italic", "{i}a{/i}",
                  "\x10"
                  "a\x11"},
        ParseCase{"Link", "see {link 3 120}.",
                  "see 3\x0f"
                  "120."},
        // The target's digits are kept as written, leading zeros and all.
        ParseCase{"LinkDigitsAsWritten", "{link 9 0120}",
                  "9\x0f"
                  "0120"},
        ParseCase{"ByteByNumber", "{#0}{#10}{#013}{#255}", std::string("\0\n\r\xff", 4)},
        ParseCase{"ByteByHex", "{#x1B}{#xfe}{#x00}", std::string("\x1b\xfe\0", 3)},
        ParseCase{"Braces", "{{u} and }", "{u} and }"},
        ParseCase{"BoxDrawing", "╔═╗│░▒▓█", "\xc9\xcd\xbb\xb3\xb0\xb1\xb2\xdb"},
        ParseCase{"LowGlyphs", "☺☻•◘◙♂♀♫↕‼¶§▬↨↑↓→←∟↔▲▼",
                  "\x01\x02\x07\x08\x0a\x0b\x0c\x0e\x12\x13\x14\x15\x16\x17\x18\x19\x1a\x1b\x1c"
                  "\x1d\x1e\x1f"},
        ParseCase{"HouseAndNoBreakSpace", "⌂\u00a0", "\x7f\xff"},
        ParseCase{"Accents", "café Ångström", "caf\x82 \x8fngstr\x94m"},
        // Decomposed, as some editors write them, and the characters that
        // Unicode NFC replaces by a glyph of code page 437.
        ParseCase{"DecomposedAccents", "cafe\u0301 A\u030angstro\u0308m n\u0303",
                  "caf\x82 \x8fngstr\x94m \xa4"},
        ParseCase{"AngstromAndKelvinSigns", "\u212b \u212a", "\x8f K"},
        // The alternative code points of the same glyphs.
        ParseCase{"Alternatives", "βμµ∑Ωϕ∈", "\xe1\xe6\xe6\xe4\xea\xed\xee"},
        ParseCase{"Tab", "a\tb", "a\tb"}, ParseCase{"LineFeed", "a\nb\n", "a\rb\r"},
        ParseCase{"CrLf", "a\r\nb\r\n", "a\rb\r"},
        ParseCase{"NoFinalLineEnd", "# T\nlast", "# T\rlast"},
        ParseCase{"EmptyLines", "\n\n", "\r\r"},
        ParseCase{"Utf8Signature", "\xEF\xBB\xBFpTitle\n", "pTitle\r"}));

// A source with at least one error, and where the first of them must be told. Line and column both
// count from 1.
struct FaultCase {
  const char* name;
  std::string source;
  uint32_t line;
  uint32_t column;
  // It is searched for inside the diagnostic's text, so a case can pin down only the words that
  // matter to it and leave the rest free.
  std::string message;  // a part of the message
  // It must match exactly, so a fault that sets off a second diagnostic has to say 2. Most cases
  // leave it out and so also check that one fault is told once.
  size_t count = 1;     // diagnostics in all; the first is the one described
};
void PrintTo(const FaultCase& c, std::ostream* os) {
  *os << c.name;
}

class SourceFault : public testing::TestWithParam<FaultCase> {};

// The diagnostics are taken in the order the parser gives them, without sorting, so the case
// describes the first one told.
TEST_P(SourceFault, NamesLineAndColumn) {
  const FaultCase& c = GetParam();
  ParsedSource p = ParseSource(c.source);
  // An ASSERT, because the next line indexes element 0: with an empty list the test has to stop
  // here.
  ASSERT_EQ(p.diagnostics.size(), c.count) << Faults(p);
  const Diagnostic& d = p.diagnostics[0];
  // The cases here are errors. Warnings, which leave their character in the document, are tested
  // with the runs and the links below.
  EXPECT_FALSE(d.warning);
  EXPECT_EQ(d.line, c.line);
  EXPECT_EQ(d.column, c.column);
  EXPECT_NE(d.text.find(c.message), std::string::npos) << d.text;
}

// In NoByte the two box characters take three bytes each, yet the euro sign after them is in
// column 3, not 7. Markup counts by its source characters, so the mark after {b} is in column 4. A
// letter and the mark that composes with it are one column: in ColumnsAfterAComposedLetter the e
// with its accent is column 1, x is 2 and the euro sign 3. A bad UTF-8 sequence is one fault
// together with its continuation bytes, as ED A0 80 shows. In E2 82 C0 the C0h belongs to no
// sequence before it and is a second fault.
INSTANTIATE_TEST_SUITE_P(
    Faults, SourceFault,
    testing::Values(
        // Glyphs whose byte has a meaning, each with the markup to write.
        FaultCase{"Heart", "ab ♥", 1, 4,
                  "byte 3 switches underline on and would not show; write {u}"},
        FaultCase{"Diamond", "♦", 1, 1, "write {/u}"}, FaultCase{"Club", "♣", 1, 1, "write {/b}"},
        FaultCase{"Spade", "♠", 1, 1, "write {b}"},
        FaultCase{"Circle", "○", 1, 1, "write a tab character"},
        FaultCase{"Note", "♪", 1, 1, "write a line end"},
        FaultCase{"Sun", "☼", 1, 1, "write {link D N} for a link, or {#15}"},
        FaultCase{"RightPointer", "►", 1, 1, "write {i}"},
        FaultCase{"RightTriangle", "▶", 1, 1, "write {i}"},
        FaultCase{"LeftPointer", "◄", 1, 1, "write {/i}"},
        // Columns count characters, not bytes; lines count line ends.
        FaultCase{"NoByte", "ok\n╔═€", 2, 3, "'€' (U+20AC) has no code-page-437 byte"},
        FaultCase{"NoByteAfterCrLf", "a\r\n\r\nxy✓", 3, 3, "(U+2713)"},
        FaultCase{"UnknownMarkup", "ab{xyz}", 1, 3, "unknown markup {xyz}"},
        FaultCase{"UpperCaseMarkup", "{U}", 1, 1, "unknown markup {U}"},
        FaultCase{"SpaceInMarkup", "{ b}", 1, 1, "unknown markup { b}"},
        FaultCase{"Unclosed", "a {b", 1, 3, "not closed on this line"},
        FaultCase{"ClosedOnlyOnNextLine", "{b\n}", 1, 1, "not closed on this line"},
        FaultCase{"ByteNumberTooBig", "{#256}", 1, 1, "outside 0..255"},
        FaultCase{"ByteMarkupEmpty", "{#}", 1, 1, "bad byte markup {#}"},
        FaultCase{"HexOneDigit", "{#x1}", 1, 1, "bad byte markup {#x1}"},
        FaultCase{"LinkWithoutTarget", "{link 3}", 1, 1, "bad link markup {link 3}"},
        FaultCase{"LinkTwoDigitKey", "{link 10 5}", 1, 1, "bad link markup"},
        FaultCase{"LinkLetterTarget", "{link 3 x}", 1, 1, "bad link markup"},
        FaultCase{"LinkTwoSpaces", "{link 3  5}", 1, 1, "bad link markup"},
        FaultCase{"LinkKeyZero", "{link 0 5}", 1, 1, "digit 0, which follows no link"},
        FaultCase{"BadUtf8Lead", "a\xff", 1, 2, "invalid UTF-8 (byte FFh)"},
        FaultCase{"LoneContinuation", "\x80", 1, 1, "invalid UTF-8 (byte 80h)"},
        FaultCase{"Overlong", "\xc0\xaf", 1, 1, "invalid UTF-8 (byte C0h)"},
        FaultCase{"Surrogate", "\xed\xa0\x80", 1, 1, "invalid UTF-8 (byte EDh)"},
        FaultCase{"CutShort", "ab\xe2\x95", 1, 3, "invalid UTF-8 (byte E2h)"},
        // C0h is past the continuation bytes (80h..BFh), in any place.
        FaultCase{"C0AsLastByte", "\xe2\x82\xc0", 1, 1, "invalid UTF-8 (byte E2h)", 2},
        FaultCase{"LastTwoByteLead", "\xdf\xbf", 1, 1, "(U+07FF) has no code-page-437 byte"},
        FaultCase{"FirstThreeBytes", "\xe0\xa0\x80", 1, 1, "(U+0800) has no code-page-437 byte"},
        FaultCase{"OverlongThreeBytes", "\xe0\x9f\xbf", 1, 1, "invalid UTF-8 (byte E0h)"},
        // Four-byte forms below U+10000 are overlong; F0 90 is the first
        // that is not.
        FaultCase{"OverlongFourBytes", "\xf0\x80\x80\x80", 1, 1, "invalid UTF-8 (byte F0h)"},
        FaultCase{"OverlongFourBytesHighest", "\xf0\x8f\xbf\xbf", 1, 1, "invalid UTF-8 (byte F0h)"},
        FaultCase{"LowestFourBytes", "\xf0\x90\x80\x80", 1, 1,
                  "(U+10000) has no code-page-437 byte"},
        FaultCase{"PastTheLastCodePoint", "\xf4\x90\x80\x80", 1, 1, "invalid UTF-8 (byte F4h)"},
        // 7Fh is no continuation byte: the sequence ends before it, and the
        // 7Fh is a character of its own.
        FaultCase{"DeleteInsideTwoBytes", "\xc3\x7f", 1, 1, "invalid UTF-8 (byte C3h)", 2},
        FaultCase{"DeleteInsideThreeBytes", "\xe2\x95\x7f", 1, 1, "invalid UTF-8 (byte E2h)", 2},
        // Accents written as combining marks.
        FaultCase{"MarkThatDoesNotCompose", "ax\xcc\x81", 1, 2,
                  "'x\xcc\x81' (U+0078 with the combining mark U+0301) has no code-page-437 "
                  "character"},
        FaultCase{"SecondMark", "e\xcc\x81\xcc\x81", 1, 1,
                  "(U+00E9 with the combining mark U+0301)"},
        FaultCase{"TwoMarksThatDoNotCompose", "x\xcc\x81\xcc\x81", 1, 1,
                  "(U+0078 with the combining mark U+0301 U+0301)"},
        FaultCase{"ColumnsAfterAComposedLetter", "e\xcc\x81x€", 1, 3, "'€' (U+20AC)"},
        FaultCase{"MarkOnNothing", "{b}\xcc\x81", 1, 4,
                  "the combining mark U+0301 follows no letter"},
        FaultCase{"TypographicQuote", "a’", 1, 2,
                  "'’' (U+2019) has no code-page-437 byte; write \"'\" instead, or pack with "
                  "--ascii"},
        FaultCase{"TypographicDash", "—", 1, 1, "write '--' instead"},
        FaultCase{"ThinSpace",
                  "a\xe2\x80\x89"
                  "b",
                  1, 2, "(U+2009) has no code-page-437 byte; write a space instead"},
        FaultCase{"C1Control", "\xc2\x82", 1, 1,
                  "control character U+0082 has no code-page-437 byte; if the file is in "
                  "windows-1252, read it with --encoding windows-1252"},
        FaultCase{"ControlCharacter", "a\x07", 1, 2,
                  "U+0007 cannot stand in the source; write its byte as {#7}"},
        FaultCase{"LoneCarriageReturn", "a\rb", 1, 2, "no line feed follows"},
        // The character after it is read too.
        FaultCase{"LoneCarriageReturnThenMarkup", "a\r{zz}", 1, 2, "no line feed follows", 2}));

// Characters without a code-page-437 byte are told once for each run: the
// same character again and again on one line, nothing between. Each case:
// the source and every diagnostic told, in order.
struct RunCase {
  const char* name;
  std::string source;
  // Sets SourceOptions::plain for the case. It changes the advice as well as the parsing, since
  // {#N} cannot be offered where braces are characters.
  bool plain;
  // These are whole lines, compared for equality and not searched, so a change to the wording or
  // to the prefix that FormatDiagnostic puts in front must be made here too.
  std::vector<std::string> told;  // FormatDiagnostic("in", ...) of each
  std::string document;           // what the document keeps
};
void PrintTo(const RunCase& c, std::ostream* os) {
  *os << c.name;
}

class SourceRuns : public testing::TestWithParam<RunCase> {};

// Unlike SourceFault, this compares the full list, so a run told twice, or one that is missing,
// fails the test.
TEST_P(SourceRuns, OneDiagnosticForEachRun) {
  const RunCase& c = GetParam();
  SourceOptions options;
  options.plain = c.plain;
  ParsedSource p = ParseSource(c.source, options);
  // The cases list their diagnostics by line and column. Sorting first keeps the comparison free
  // of the order in which the parser happens to report them.
  SortDiagnostics(p.diagnostics);
  std::vector<std::string> told;
  for (const Diagnostic& d : p.diagnostics) told.push_back(FormatDiagnostic("in", d));
  EXPECT_EQ(told, c.told);
  EXPECT_EQ(p.document, Bytes(c.document));
}

// Takes a string and not a char because the characters repeated here are several bytes long in
// UTF-8: std::string(n, c) could repeat only one byte of them.
std::string Repeated(int n, const std::string& character) {
  std::string s;
  for (int i = 0; i < n; ++i) s += character;
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, SourceRuns,
    testing::Values(
        RunCase{"HeavyRule",
                "# T\nx\nab\ncd\nefg\nh\nj\nk\nl\nm\nn\n1234" + Repeated(79, "━") + "\n",
                false,
                {"zine80-pack: in:12:5: 79 × '━' (U+2501), columns 5–83, have no code-page-437 "
                 "byte; ═ (double) or ─ (single) are the nearest"},
                "# T\rx\rab\rcd\refg\rh\rj\rk\rl\rm\rn\r1234\r"},
        RunCase{"OneHeavyCorner",
                "┏x",
                false,
                {"zine80-pack: in:1:1: '┏' (U+250F) has no code-page-437 byte; ╔ (double) or ┌ "
                 "(single) are the nearest"},
                "x"},
        // Another character, markup or a line end ends a run.
        RunCase{"BrokenRuns",
                "━━┃━{b}━\n━",
                false,
                {"zine80-pack: in:1:1: 2 × '━' (U+2501), columns 1–2, have no code-page-437 byte; "
                 "═ (double) or ─ (single) are the nearest",
                 "zine80-pack: in:1:3: '┃' (U+2503) has no code-page-437 byte; ║ (double) or │ "
                 "(single) are the nearest",
                 "zine80-pack: in:1:4: '━' (U+2501) has no code-page-437 byte; ═ (double) or ─ "
                 "(single) are the nearest",
                 "zine80-pack: in:1:8: '━' (U+2501) has no code-page-437 byte; ═ (double) or ─ "
                 "(single) are the nearest",
                 "zine80-pack: in:2:1: '━' (U+2501) has no code-page-437 byte; ═ (double) or ─ "
                 "(single) are the nearest"},
                "\x06\r"},
        // Light and heavy mixed become single and double mixed.
        RunCase{"MixedCorner",
                "┍",
                false,
                {"zine80-pack: in:1:1: '┍' (U+250D) has no code-page-437 byte; ╒ (double) or ┌ "
                 "(single) are the nearest"},
                ""},
        RunCase{"RoundedBox",
                "╭──╮\n╰──╯",
                false,
                {"zine80-pack: in:1:1: '╭' (U+256D) has no code-page-437 byte; ┌ is the nearest",
                 "zine80-pack: in:1:4: '╮' (U+256E) has no code-page-437 byte; ┐ is the nearest",
                 "zine80-pack: in:2:1: '╰' (U+2570) has no code-page-437 byte; └ is the nearest",
                 "zine80-pack: in:2:4: '╯' (U+256F) has no code-page-437 byte; ┘ is the nearest"},
                "\xc4\xc4\r\xc4\xc4"},
        RunCase{
            "DashedAndDiagonal",
            "┄┄┄ ╲",
            false,
            {"zine80-pack: in:1:1: 3 × '┄' (U+2504), columns 1–3, have no code-page-437 byte; "
             "─ is the nearest",
             "zine80-pack: in:1:5: '╲' (U+2572) has no code-page-437 byte; the backslash is the "
             "nearest"},
            " "},
        // Dashes and quotes: the ASCII that --ascii writes.
        RunCase{"Dashes",
                "a——b—",
                false,
                {"zine80-pack: in:1:2: 2 × '—' (U+2014), columns 2–3, have no code-page-437 byte; "
                 "write '--' instead, or pack with --ascii to replace such characters",
                 "zine80-pack: in:1:5: '—' (U+2014) has no code-page-437 byte; write '--' "
                 "instead, or pack with --ascii to replace such characters"},
                "ab"},
        // Two different characters are two runs, however alike.
        RunCase{"Quotes",
                "“”",
                false,
                {"zine80-pack: in:1:1: '“' (U+201C) has no code-page-437 byte; write '\"' "
                 "instead, or pack with --ascii to replace such characters",
                 "zine80-pack: in:1:2: '”' (U+201D) has no code-page-437 byte; write '\"' "
                 "instead, or pack with --ascii to replace such characters"},
                ""},
        RunCase{"NoStandIn",
                "€€€",
                false,
                {"zine80-pack: in:1:1: 3 × '€' (U+20AC), columns 1–3, have no code-page-437 "
                 "byte; write 'EUR' instead, or pack with --ascii to replace such characters"},
                ""},
        RunCase{"NothingNear",
                "✓✓",
                false,
                {"zine80-pack: in:1:1: 2 × '✓' (U+2713), columns 1–2, have no code-page-437 "
                 "byte; use a character of code page 437 or {#N}"},
                ""},
        // A word in another script is one fault, whatever its letters;
        // a character with something near ends it.
        RunCase{"AWordWithoutGlyphs",
                "a Привет✓ b ✓✓—",
                false,
                {"zine80-pack: in:1:3: 7 characters 'Привет✓', columns 3–9, have no "
                 "code-page-437 byte; use a character of code page 437 or {#N}",
                 "zine80-pack: in:1:13: 2 × '✓' (U+2713), columns 13–14, have no code-page-437 "
                 "byte; use a character of code page 437 or {#N}",
                 "zine80-pack: in:1:15: '—' (U+2014) has no code-page-437 byte; write '--' "
                 "instead, or pack with --ascii to replace such characters"},
                "a  b "},
        // A plain text has no markup to offer.
        RunCase{"NothingNearInAPlainText",
                "✓",
                true,
                {"zine80-pack: in:1:1: '✓' (U+2713) has no code-page-437 byte; use a character "
                 "of code page 437"},
                ""},
        // ø and Ø are written as the glyphs that stand for them, and told.
        RunCase{"StandIns",
                "Ærø Øø øø",
                false,
                {"zine80-pack: in:1:3: warning: 'ø' (U+00F8) has no code-page-437 byte and is "
                 "written as φ, its usual stand-in",
                 "zine80-pack: in:1:5: warning: 'Ø' (U+00D8) has no code-page-437 byte and is "
                 "written as Φ, its usual stand-in",
                 "zine80-pack: in:1:6: warning: 'ø' (U+00F8) has no code-page-437 byte and is "
                 "written as φ, its usual stand-in",
                 "zine80-pack: in:1:8: warning: 2 × 'ø' (U+00F8), columns 8–9, have no "
                 "code-page-437 byte and are written as φ, their usual stand-in"},
                "\x92r\xed \xe8\xed \xed\xed"}));

// A plain text: braces are characters, and only the glyphs whose bytes
// have a meaning are refused, with advice that needs no markup.
TEST(SourcePlain, BracesAreCharacters) {
  // The option is set by name, and this one object serves the accepted text and the refused ones.
  SourceOptions plain;
  plain.plain = true;
  // With markup on, "{{" would give one brace, {b} byte 6 and {#65} the letter A. Here they all
  // stay as typed, while the CR LF still becomes a single byte 13 and the box characters still
  // become code-page bytes.
  ParsedSource p = ParseSource("int f() { return {{1}; }\r\n{b}{link 3 1}{#65}\t╔═╗\n", plain);
  EXPECT_TRUE(p.diagnostics.empty()) << Faults(p);
  EXPECT_EQ(p.document, Bytes("int f() { return {{1}; }\r{b}{link 3 1}{#65}\t\xc9\xcd\xbb\r"));
  // Parts of the message, as in FaultCase, with no line number because each source is a single
  // line. In the second case the brace is an ordinary character of one column, so the glyph after
  // it is in column 2.
  const struct {
    std::string source;
    uint32_t column;
    std::string message;
  } refused[] = {
      {"a ♥", 3,
       "'♥' (U+2665) cannot stand in the text: its byte 3 switches underline on and would not "
       "show; use another character (a plain text has no markup)"},
      {"{☼", 2, "its byte 15 marks a hidden link target and would not show; use another character"},
      {"x►", 2, "its byte 16 switches italic on and would not show; use another character"},
      {"◄", 1, "its byte 17 switches italic off"},
      {"♪", 1, "its byte 13 ends a line and would not show; write a line end instead"},
      {"a\x0c", 2,
       "control character U+000C cannot stand in a plain text; remove it, or leave out --plain "
       "and write its byte as {#12}"},
  };
  for (const auto& c : refused) {
    p = ParseSource(c.source, plain);
    // Guards the indexing below. An ASSERT leaves the whole test, so after a wrong count the
    // remaining sources are not tried; the source is printed to tell which one it was.
    ASSERT_EQ(p.diagnostics.size(), 1u) << c.source << Faults(p);
    EXPECT_EQ(p.diagnostics[0].line, 1u) << c.source;
    EXPECT_EQ(p.diagnostics[0].column, c.column) << c.source;
    EXPECT_NE(p.diagnostics[0].text.find(c.message), std::string::npos) << p.diagnostics[0].text;
  }
}

// Each byte of the document knows the input column it came from: markup
// gives all its bytes the column of its brace.
TEST(SourceLines, EachByteKnowsItsColumn) {
  ParsedSource p = ParseSource("ab{b}\ncé{link 3 12}x");
  EXPECT_EQ(p.document, Bytes("ab\x06\rc\x82"
                              "3\x0f"
                              "12x"));
  // On the first line {b} covers columns 3 to 5, so the line end is in column 6. On the second, é
  // is two bytes of input but one column, and {link 3 12} opens in column 3. Its four bytes (3,
  // the mark, 1 and 2) all get column 3. The markup is 11 characters long, columns 3 to 13, which
  // puts x in column 14. The list must stay as long as the document, one column for each byte.
  EXPECT_EQ(p.lines.columns, (std::vector<uint32_t>{1, 2, 3, 6, 1, 2, 3, 3, 3, 3, 14}));
}

TEST(SourceMarks, TheBlocksOfMarksAndTheirNeighbours) {
  // At the start of a line a mark has no letter to go on; a character just
  // outside the blocks is an ordinary character without a byte.
  auto utf8 = [](uint32_t cp) {
    std::string s;
    // Two bytes hold code points up to 7FFh, three those up to FFFFh. The table below lies between
    // 02FFh and FE30h, so the one-byte and four-byte forms are left out; a case outside U+0080 to
    // U+FFFF would need them.
    if (cp < 0x800) {
      // The shift binds tighter than the |, so this is C0h joined with the top bits. U+0300 gives
      // C0h | 0Ch = CCh, and the last byte, added below, is 80h.
      s += static_cast<char>(0xC0 | cp >> 6);
    } else {
      // U+20D0 comes out as E2 83 90: 2 from the top four bits, 3 from the middle six and 10h from
      // the low six.
      s += static_cast<char>(0xE0 | cp >> 12);
      s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    }
    // Both forms end alike, with the low six bits in a continuation byte.
    s += static_cast<char>(0x80 | (cp & 0x3F));
    return s;
  };
  // Four code points for each block: the one before it, its first, its last and the one after it.
  // A limit that is off by one in either direction therefore turns a case over.
  const struct {
    uint32_t cp;
    bool mark;
  } cases[] = {
      {0x02FF, false}, {0x0300, true},  {0x036F, true},  {0x0370, false}, {0x1AAF, false},
      {0x1AB0, true},  {0x1AFF, true},  {0x1B00, false}, {0x1DBF, false}, {0x1DC0, true},
      {0x1DFF, true},  {0x1E00, false}, {0x20CF, false}, {0x20D0, true},  {0x20FF, true},
      {0x2100, false}, {0xFE1F, false}, {0xFE20, true},  {0xFE2F, true},  {0xFE30, false},
  };
  for (const auto& c : cases) {
    ParsedSource p = ParseSource(utf8(c.cp));
    // A mark and an ordinary character without a byte both give exactly one diagnostic, so the
    // count cannot tell them apart and the text has to.
    ASSERT_EQ(p.diagnostics.size(), 1u) << std::hex << c.cp << Faults(p);
    // Compares two truth values, so for the neighbours it also demands that the words are absent.
    EXPECT_EQ(p.diagnostics[0].text.find("follows no letter") != std::string::npos, c.mark)
        << std::hex << c.cp << ": " << p.diagnostics[0].text;
  }
}

TEST(SourceAscii, TypographicCharactersBecomeAscii) {
  // One character can become several bytes: an en dash gives one hyphen, an em dash two, and ™ the
  // four characters (TM). No warning is told for a replacement.
  ParsedSource p = ParseSource("“a” ‘b’ c–d—e… 5€ ™", SourceOptions{true});
  EXPECT_TRUE(p.diagnostics.empty()) << Faults(p);
  EXPECT_EQ(p.document, Bytes("\"a\" 'b' c-d--e... 5EUR (TM)"));
  p = ParseSource("‚a‛ „b‟ x′ y″ ‹c› 1‐2‑3‒4―5−6 © ® ´ × a\u2002b\u2003c\u2009d\u202Fe",
                  SourceOptions{true});
  EXPECT_TRUE(p.diagnostics.empty()) << Faults(p);
  EXPECT_EQ(p.document, Bytes(",a' \"b\" x' y\" <c> 1-2-3-4--5-6 (C) (R) ' x a b c d e"));
  // Characters of code page 437 and those without an ASCII form stay as
  // they are.
  p = ParseSource("«é» ✓", SourceOptions{true});
  // « é » and the space fill columns 1 to 4, so the check mark is in column 5. It is still an
  // error with the option on, and it leaves no byte behind.
  ASSERT_EQ(p.diagnostics.size(), 1u) << Faults(p);
  EXPECT_EQ(p.diagnostics[0].column, 5u);
  EXPECT_EQ(p.document, Bytes("\xae\x82\xaf "));
}

TEST(SourceFaults, TheRestOfTheLineIsStillRead) {
  // The three faults are the euro sign, {zz} and the brace that is not closed on its line. The
  // first two vanish whole. Of the last only the brace goes: its b is read as text, which is why
  // the first line ends in "cb", and the next line is read as usual.
  ParsedSource p = ParseSource("a€b{zz}c{b\nd");
  EXPECT_EQ(p.diagnostics.size(), 3u) << Faults(p);
  EXPECT_EQ(p.document, Bytes("abcb\rd"));
}

TEST(SourceWarnings, DigitsAfterALinkJoinItsTarget) {
  // The document has no end mark for a link's target, which runs on through the digits that
  // follow. The 5 typed as text would therefore make the target 125 instead of 12. This is a
  // warning: the bytes are kept as written.
  ParsedSource p = ParseSource("{link 3 12}5");
  ASSERT_EQ(p.diagnostics.size(), 1u) << Faults(p);
  EXPECT_TRUE(p.diagnostics[0].warning);
  EXPECT_NE(
      p.diagnostics[0].text.find("the digit 5 right after {link 3 12} joins its hidden target"),
      std::string::npos);
  EXPECT_EQ(p.document, Bytes("3\x0f"
                              "125"));
}

TEST(SourceLines, ByteThirteenStartsADocumentLineOnTheSameSourceLine) {
  ParsedSource p = ParseSource("# T\na{#13}b\nc");
  EXPECT_EQ(p.document, Bytes("# T\ra\rb\rc"));
  EXPECT_EQ(p.lines.firstInputLine, (std::vector<uint32_t>{1, 2, 2, 3}));
}

// A pair that must hold in both directions: the document is written as exactly this source, and
// the source reads back as exactly this document.
struct WriteCase {
  const char* name;
  std::string document;
  std::string source;
};
void PrintTo(const WriteCase& c, std::ostream* os) {
  *os << c.name;
}

class CanonicalSource : public testing::TestWithParam<WriteCase> {};

// Parsing starts from the case's own source and not from what WriteSource returned, so a fault in
// the writer does not hide one in the parser, or the other way round.
TEST_P(CanonicalSource, IsWrittenAndReadBack) {
  const WriteCase& c = GetParam();
  EXPECT_EQ(WriteSource(Bytes(c.document)), c.source);
  ParsedSource p = ParseSource(c.source);
  EXPECT_TRUE(p.diagnostics.empty()) << Faults(p);
  EXPECT_EQ(p.document, Bytes(c.document));
}

// Where several sources give the same byte, the writer has one form for it. Byte E1h is written as
// ß although β is read as E1h too, and byte 10 is written as {#10} although ◙ also gives it. A raw
// line feed would not do for byte 10, since it reads back as byte 13. A lone { must be doubled:
// written as it is, the text {u} would read back as the underline switch.
INSTANTIATE_TEST_SUITE_P(
    Bytes, CanonicalSource,
    testing::Values(WriteCase{"LineEnds", "pT\ra\r\rb", "pT\na\n\nb"},
                    WriteCase{"TabInTitleAndBody", "#a\tb\r\tc\r", "#a\tb\n\tc\n"},
                    WriteCase{"Styles",
                              "\x03"
                              "a\x04\x06"
                              "b\x05\x10"
                              "c\x11",
                              "{u}a{/u}{b}b{/b}{i}c{/i}"},
                    WriteCase{"Link",
                              "see 3\x0f"
                              "0120 x",
                              "see {link 3 0120} x"},
                    // A link mark that does not follow a digit 1..9, or that no digit
                    // follows, is no link.
                    WriteCase{"MarkAfterZero",
                              "0\x0f"
                              "12",
                              "0{#15}12"},
                    WriteCase{"MarkAfterLetter",
                              "a\x0f"
                              "12",
                              "a{#15}12"},
                    WriteCase{"MarkBeforeLetter",
                              "3\x0f"
                              "a",
                              "3{#15}a"},
                    WriteCase{"MarkAtEnd", "3\x0f", "3{#15}"},
                    // The target digits belong to the first link; the second mark then
                    // follows no visible digit of its own.
                    WriteCase{"MarkAfterTarget",
                              "3\x0f"
                              "12\x0f"
                              "5",
                              "{link 3 12}{#15}5"},
                    WriteCase{"StyleBeforeMark",
                              "3\x06\x0f"
                              "12",
                              "3{b}{#15}12"},
                    WriteCase{"NulAndLineFeed", std::string("a\0b\nc", 5), "a{#0}b{#10}c"},
                    WriteCase{"Braces", "{u}", "{{u}"},
                    WriteCase{"Glyphs", "\x01\x7f\xff\xc9\xe1\x82", "☺⌂\u00a0╔ßé"}));

// The cases above run under the name Bytes/CanonicalSource, so this plain TEST may share the suite
// name without a clash.
TEST(CanonicalSource, EveryByteReadsBack) {
  std::vector<uint8_t> all;
  // The counter is an int because a uint8_t would wrap from 255 to 0 and never reach 256.
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<uint8_t>(b));
  // The fixed seed makes a failure repeat from run to run. The distributions are left to each
  // standard library, so another one may draw other documents from the same seed.
  std::mt19937 random(80);
  std::uniform_int_distribution<int> byte(0, 255), digit('0', '9'), kind(0, 3);
  // Random documents, rich in digits and link marks.
  std::vector<std::vector<uint8_t>> documents{all};
  // Each document has 60 bytes, of which about a quarter are link marks put in on purpose and
  // another quarter digits. Evenly drawn bytes would seldom place a mark between digits, which is
  // where the writer must choose between {link D N} and {#15}.
  for (int n = 0; n < 200; ++n) {
    std::vector<uint8_t> doc;
    for (int i = 0; i < 60; ++i) {
      // The kind is drawn once and kept, since the nested choice looks at it twice: 0 gives the
      // mark, 1 a digit, and 2 or 3 a byte from the full range.
      const int k = kind(random);
      doc.push_back(static_cast<uint8_t>(k == 0 ? 15 : k == 1 ? digit(random) : byte(random)));
    }
    documents.push_back(doc);
  }
  for (const std::vector<uint8_t>& doc : documents) {
    const std::string source = WriteSource(doc);
    ParsedSource p = ParseSource(source);
    // Warnings count here too. If the writer closed a link before the last digit of its target,
    // the digit left behind the brace would raise the warning tested in
    // DigitsAfterALinkJoinItsTarget.
    ASSERT_TRUE(p.diagnostics.empty()) << source << "\n" << Faults(p);
    ASSERT_EQ(p.document, doc) << source;
    // The parsed document equals doc by now, so a second writing has to give the same text again.
    EXPECT_EQ(WriteSource(p.document), source);
  }
}

}  // namespace
