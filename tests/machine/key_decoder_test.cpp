/*
 * Feeds terminal bytes to KeyDecoder and compares the BIOS words it appends with words looked up
 * by key name. Tables drive most tests: one sequence per key, input cut short by the Esc wait, and
 * input that must vanish; random streams close the file. Streams are decoded whole and in pieces,
 * because a read may end inside a sequence, and both ways must agree. Bytes that could still grow
 * into a sequence stay in the decoder until Feed brings more or TimePassed settles them, so the
 * order of those two calls is part of what is tested.
 */
#include "machine/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/key_names.h"

namespace {

// Feeds `bytes` in one piece, then (when timeout) lets the Esc wait pass.
std::vector<uint16_t> Decode(const std::string& bytes, bool timeout = false) {
  // A fresh decoder for each call, so nothing held back from one stream can reach the next.
  // Without the timeout an unfinished ending gives no key and is lost with the decoder.
  KeyDecoder decoder;
  std::vector<uint16_t> keys;
  decoder.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), keys);
  // Appends to the same list, so a key settled by the wait stands after those that Feed gave.
  if (timeout) decoder.TimePassed(keys);
  return keys;
}

// The same, one byte per read.
std::vector<uint16_t> DecodeByteByByte(const std::string& bytes) {
  // One decoder has to live through the whole loop, since it carries the unfinished sequence from
  // call to call: ESC [ A arrives in three calls and Up can only come out of the third.
  KeyDecoder decoder;
  std::vector<uint16_t> keys;
  for (char c : bytes) {
    // The byte is gone after each pass, so the decoder may not rely on the pointer once Feed
    // returns.
    uint8_t b = static_cast<uint8_t>(c);
    decoder.Feed(&b, 1, keys);
  }
  return keys;
}

// Writes each word as four hex digits and a space, so 011Bh followed by 1C0Dh reads "011B 1C0D ".
// An empty list gives an empty string, which is what input that leaves no key is compared with.
std::string Hex(const std::vector<uint16_t>& keys) {
  std::string s;
  // Four digits, the space and the closing zero take 6 of the 8 bytes; a 16-bit word has no fifth
  // digit.
  char buffer[8];
  for (uint16_t k : keys) {
    std::snprintf(buffer, sizeof buffer, "%04X ", k);
    s += buffer;
  }
  return s;
}

// ESC shown as "ESC", for messages.
std::string Printable(const std::string& bytes) {
  std::string s;
  // Both branches build a string to give the conditional one type. ESC [ 6 ~ comes out as "ESC
  // [6~"; other control bytes go into the message as they are.
  for (char c : bytes) s += c == '\x1b' ? std::string("ESC ") : std::string(1, c);
  return s;
}

// The bytes are a std::string and not a C string because Ctrl-2 is a zero byte, which would end a
// C string before its first character.
struct KeyCase {
  const char* what;
  std::string bytes;
  // Besides names such as Ctrl-Up this may be the character itself, as "a" or the UTF-8 of a
  // glyph. The row for beta names sharp s, since both give the same byte.
  const char* key;  // the key the PC gives, by name
};

// The terminal's sequences for each key and the BIOS word the PC gives.
const std::vector<KeyCase> kKeyCases = {
    {"Up", "\x1b[A", "Up"},
    {"Up (application mode)", "\x1bOA", "Up"},
    {"Down", "\x1b[B", "Down"},
    {"Down (application mode)", "\x1bOB", "Down"},
    {"Right", "\x1b[C", "Right"},
    {"Right (application mode)", "\x1bOC", "Right"},
    {"Left", "\x1b[D", "Left"},
    {"Left (application mode)", "\x1bOD", "Left"},
    {"Home", "\x1b[H", "Home"},
    {"Home (application mode)", "\x1bOH", "Home"},
    {"Home (tmux, Linux)", "\x1b[1~", "Home"},
    {"Home (rxvt)", "\x1b[7~", "Home"},
    {"End", "\x1b[F", "End"},
    {"End (application mode)", "\x1bOF", "End"},
    {"End (tmux, Linux)", "\x1b[4~", "End"},
    {"End (rxvt)", "\x1b[8~", "End"},
    {"PgUp", "\x1b[5~", "PgUp"},
    {"PgDn", "\x1b[6~", "PgDn"},
    {"Ins", "\x1b[2~", "Ins"},
    {"Del", "\x1b[3~", "Del"},
    // The modifier parameter 1 stands for none.
    {"Up with the modifier 1", "\x1b[1;1A", "Up"},
    {"PgUp with the modifier 1", "\x1b[5;1~", "PgUp"},
    {"Shift-Up", "\x1b[1;2A", "Shift-Up"},
    {"Shift-Down", "\x1b[1;2B", "Shift-Down"},
    {"Shift-Right", "\x1b[1;2C", "Shift-Right"},
    {"Shift-Left", "\x1b[1;2D", "Shift-Left"},
    {"Shift-End", "\x1b[1;2F", "Shift-End"},
    {"Shift-Ins", "\x1b[2;2~", "Shift-Ins"},
    {"Shift-PgDn", "\x1b[6;2~", "Shift-PgDn"},
    {"Shift-Up (rxvt)", "\x1b[a", "Shift-Up"},
    {"Shift-Left (rxvt)", "\x1b[d", "Shift-Left"},
    {"Shift-Home (rxvt)", "\x1b[7$", "Shift-Home"},
    {"Shift-End (rxvt)", "\x1b[8$", "Shift-End"},
    {"Shift-Del (rxvt)", "\x1b[3$", "Shift-Del"},
    {"Ctrl-Up", "\x1b[1;5A", "Ctrl-Up"},
    {"Ctrl-Up (rxvt)", "\x1bOa", "Ctrl-Up"},
    {"Ctrl-Down", "\x1b[1;5B", "Ctrl-Down"},
    {"Ctrl-Down (rxvt)", "\x1bOb", "Ctrl-Down"},
    {"Ctrl-Right", "\x1b[1;5C", "Ctrl-Right"},
    {"Ctrl-Right (rxvt)", "\x1bOc", "Ctrl-Right"},
    {"Ctrl-Left", "\x1b[1;5D", "Ctrl-Left"},
    {"Ctrl-Left (rxvt)", "\x1bOd", "Ctrl-Left"},
    {"Ctrl-Home", "\x1b[1;5H", "Ctrl-Home"},
    {"Ctrl-Home (rxvt)", "\x1b[7^", "Ctrl-Home"},
    {"Ctrl-End", "\x1b[1;5F", "Ctrl-End"},
    {"Ctrl-End (rxvt)", "\x1b[8^", "Ctrl-End"},
    {"Ctrl-PgUp", "\x1b[5;5~", "Ctrl-PgUp"},
    {"Ctrl-PgUp (rxvt)", "\x1b[5^", "Ctrl-PgUp"},
    {"Ctrl-PgDn", "\x1b[6;5~", "Ctrl-PgDn"},
    {"Ctrl-PgDn (rxvt)", "\x1b[6^", "Ctrl-PgDn"},
    {"Ctrl-Ins", "\x1b[2;5~", "Ctrl-Ins"},
    {"Ctrl-Ins (rxvt)", "\x1b[2^", "Ctrl-Ins"},
    {"Ctrl-Del", "\x1b[3;5~", "Ctrl-Del"},
    {"Ctrl-Del (rxvt)", "\x1b[3^", "Ctrl-Del"},
    {"Alt-Up", "\x1b[1;3A", "Alt-Up"},
    {"Alt-Down", "\x1b[1;3B", "Alt-Down"},
    {"Alt-Right", "\x1b[1;3C", "Alt-Right"},
    {"Alt-Left", "\x1b[1;3D", "Alt-Left"},
    {"Alt-Home", "\x1b[1;3H", "Alt-Home"},
    {"Alt-End", "\x1b[1;3F", "Alt-End"},
    {"Alt-PgUp", "\x1b[5;3~", "Alt-PgUp"},
    {"Alt-PgDn", "\x1b[6;3~", "Alt-PgDn"},
    {"Alt-Ins", "\x1b[2;3~", "Alt-Ins"},
    {"Alt-Del", "\x1b[3;3~", "Alt-Del"},
    {"F1", "\x1bOP", "F1"},
    {"F1 (old xterm, rxvt)", "\x1b[11~", "F1"},
    {"F1 (Linux)", "\x1b[[A", "F1"},
    {"Shift-F1", "\x1b[1;2P", "Shift-F1"},
    {"Ctrl-F1", "\x1b[1;5P", "Ctrl-F1"},
    {"Ctrl-F1 (rxvt)", "\x1b[11^", "Ctrl-F1"},
    {"Alt-F1", "\x1b[1;3P", "Alt-F1"},
    {"F2", "\x1bOQ", "F2"},
    {"F2 (old xterm, rxvt)", "\x1b[12~", "F2"},
    {"F2 (Linux)", "\x1b[[B", "F2"},
    {"Shift-F2", "\x1b[1;2Q", "Shift-F2"},
    {"Ctrl-F2", "\x1b[1;5Q", "Ctrl-F2"},
    {"Ctrl-F2 (rxvt)", "\x1b[12^", "Ctrl-F2"},
    {"Alt-F2", "\x1b[1;3Q", "Alt-F2"},
    {"F3", "\x1bOR", "F3"},
    {"F3 (old xterm, rxvt)", "\x1b[13~", "F3"},
    {"F3 (Linux)", "\x1b[[C", "F3"},
    {"Shift-F3", "\x1b[1;2R", "Shift-F3"},
    {"Shift-F3 (rxvt, Linux)", "\x1b[25~", "Shift-F3"},
    {"Ctrl-F3", "\x1b[1;5R", "Ctrl-F3"},
    {"Ctrl-F3 (rxvt)", "\x1b[13^", "Ctrl-F3"},
    {"Alt-F3", "\x1b[1;3R", "Alt-F3"},
    {"F4", "\x1bOS", "F4"},
    {"F4 (old xterm, rxvt)", "\x1b[14~", "F4"},
    {"F4 (Linux)", "\x1b[[D", "F4"},
    {"Shift-F4", "\x1b[1;2S", "Shift-F4"},
    {"Shift-F4 (rxvt, Linux)", "\x1b[26~", "Shift-F4"},
    {"Ctrl-F4", "\x1b[1;5S", "Ctrl-F4"},
    {"Ctrl-F4 (rxvt)", "\x1b[14^", "Ctrl-F4"},
    {"Alt-F4", "\x1b[1;3S", "Alt-F4"},
    {"F5", "\x1b[15~", "F5"},
    {"F5 (Linux)", "\x1b[[E", "F5"},
    {"Shift-F5", "\x1b[15;2~", "Shift-F5"},
    {"Shift-F5 (rxvt, Linux)", "\x1b[28~", "Shift-F5"},
    {"Ctrl-F5", "\x1b[15;5~", "Ctrl-F5"},
    {"Ctrl-F5 (rxvt)", "\x1b[15^", "Ctrl-F5"},
    {"Alt-F5", "\x1b[15;3~", "Alt-F5"},
    {"F6", "\x1b[17~", "F6"},
    {"Shift-F6", "\x1b[17;2~", "Shift-F6"},
    {"Shift-F6 (rxvt, Linux)", "\x1b[29~", "Shift-F6"},
    {"Ctrl-F6", "\x1b[17;5~", "Ctrl-F6"},
    {"Ctrl-F6 (rxvt)", "\x1b[17^", "Ctrl-F6"},
    {"Alt-F6", "\x1b[17;3~", "Alt-F6"},
    {"F7", "\x1b[18~", "F7"},
    {"Shift-F7", "\x1b[18;2~", "Shift-F7"},
    {"Shift-F7 (rxvt, Linux)", "\x1b[31~", "Shift-F7"},
    {"Ctrl-F7", "\x1b[18;5~", "Ctrl-F7"},
    {"Ctrl-F7 (rxvt)", "\x1b[18^", "Ctrl-F7"},
    {"Alt-F7", "\x1b[18;3~", "Alt-F7"},
    {"F8", "\x1b[19~", "F8"},
    {"Shift-F8", "\x1b[19;2~", "Shift-F8"},
    {"Shift-F8 (rxvt, Linux)", "\x1b[32~", "Shift-F8"},
    {"Ctrl-F8", "\x1b[19;5~", "Ctrl-F8"},
    {"Ctrl-F8 (rxvt)", "\x1b[19^", "Ctrl-F8"},
    {"Alt-F8", "\x1b[19;3~", "Alt-F8"},
    {"F9", "\x1b[20~", "F9"},
    {"Shift-F9", "\x1b[20;2~", "Shift-F9"},
    {"Shift-F9 (rxvt, Linux)", "\x1b[33~", "Shift-F9"},
    {"Ctrl-F9", "\x1b[20;5~", "Ctrl-F9"},
    {"Ctrl-F9 (rxvt)", "\x1b[20^", "Ctrl-F9"},
    {"Alt-F9", "\x1b[20;3~", "Alt-F9"},
    {"F10", "\x1b[21~", "F10"},
    {"Shift-F10", "\x1b[21;2~", "Shift-F10"},
    {"Shift-F10 (rxvt, Linux)", "\x1b[34~", "Shift-F10"},
    {"Ctrl-F10", "\x1b[21;5~", "Ctrl-F10"},
    {"Ctrl-F10 (rxvt)", "\x1b[21^", "Ctrl-F10"},
    {"Alt-F10", "\x1b[21;3~", "Alt-F10"},
    {"F11", "\x1b[23~", "F11"},
    {"Shift-F11", "\x1b[23;2~", "Shift-F11"},
    {"Shift-F11 (rxvt)", "\x1b[23$", "Shift-F11"},
    {"Ctrl-F11", "\x1b[23;5~", "Ctrl-F11"},
    {"Ctrl-F11 (rxvt)", "\x1b[23^", "Ctrl-F11"},
    {"Alt-F11", "\x1b[23;3~", "Alt-F11"},
    {"F12", "\x1b[24~", "F12"},
    {"Shift-F12", "\x1b[24;2~", "Shift-F12"},
    {"Shift-F12 (rxvt)", "\x1b[24$", "Shift-F12"},
    {"Ctrl-F12", "\x1b[24;5~", "Ctrl-F12"},
    {"Ctrl-F12 (rxvt)", "\x1b[24^", "Ctrl-F12"},
    {"Alt-F12", "\x1b[24;3~", "Alt-F12"},
    // Modifier combinations: Alt wins over Ctrl, Ctrl over Shift; Meta is Alt.
    {"Ctrl-Shift-Left", "\x1b[1;6D", "Ctrl-Left"},
    {"Ctrl-Alt-Up", "\x1b[1;7A", "Alt-Up"},
    {"Meta-Up", "\x1b[1;9A", "Alt-Up"},
    // Older forms of the modifiers.
    {"Ctrl-Up (SS3 m)", "\x1bO5A", "Ctrl-Up"},
    {"Shift-F1 (SS3 m)", "\x1bO2P", "Shift-F1"},
    {"Ctrl-Home (SS3 m)", "\x1bO5H", "Ctrl-Home"},
    {"Ctrl-F1 (old VTE)", "\x1bO1;5P", "Ctrl-F1"},
    {"Ctrl-Up (CSI m)", "\x1b[5A", "Ctrl-Up"},
    // Esc before a whole sequence: the old Meta prefix, Alt + that key.
    {"Alt-Up (Meta prefix)", "\x1b\x1b[A", "Alt-Up"},
    {"Alt-F1 (Meta prefix)", "\x1b\x1bOP", "Alt-F1"},
    {"Alt-PgDn (Meta prefix)", "\x1b\x1b[6~", "Alt-PgDn"},
    // Alt-Left, the viewer's Back, in every form a terminal sends it.
    {"Alt-Left (Meta prefix)", "\x1b\x1b[D", "Alt-Left"},
    {"Alt-Left (Meta prefix, application mode)", "\x1b\x1bOD", "Alt-Left"},
    {"Alt-Left (SS3 m)", "\x1bO3D", "Alt-Left"},
    {"Alt-Left (CSI m)", "\x1b[3D", "Alt-Left"},
    {"Alt-Left (old VTE)", "\x1bO1;3D", "Alt-Left"},
    {"Meta-Left", "\x1b[1;9D", "Alt-Left"},
    // Single bytes.
    {"Enter", "\r", "Enter"},
    {"Keypad Enter (application keypad)", "\x1bOM", "KeypadEnter"},
    {"Backspace (DEL)", "\x7f", "Backspace"},
    {"Backspace (BS)", "\b", "Backspace"},
    {"Tab", "\t", "Tab"},
    {"Shift-Tab", "\x1b[Z", "Shift-Tab"},
    {"Space", " ", "Space"},
    {"a", "a", "a"},
    {"A", "A", "A"},
    {"Ctrl-A", "\x01", "Ctrl-A"},
    {"Ctrl-J", "\n", "Ctrl-J"},
    {"Ctrl-L, which the terminal PC keeps for its repaint", "\x0c", "Ctrl-L"},
    {"Ctrl-2", std::string(1, '\0'), "Ctrl-2"},
    {"Ctrl-C is Ctrl-Break", "\x03", "Ctrl-Break"},
    // Alt + a character: ESC and the character.
    {"Alt-D",
     "\x1b"
     "d",
     "Alt-D"},
    {"Alt-Shift-D",
     "\x1b"
     "D",
     "Alt-D"},
    {"Ctrl-Alt-D", "\x1b\x04", "Alt-D"},
    // Alt + Enter, Backspace and Tab: the BIOS's own words, not Alt-M, Alt-H, Alt-I.
    {"Alt-Enter", "\x1b\r", "Alt-Enter"},
    {"Alt-Backspace (DEL)", "\x1b\x7f", "Alt-Backspace"},
    {"Alt-Backspace (BS)", "\x1b\b", "Alt-Backspace"},
    {"Alt-Tab", "\x1b\t", "Alt-Tab"},
    {"Alt-1",
     "\x1b"
     "1",
     "Alt-1"},
    {"Alt-9",
     "\x1b"
     "9",
     "Alt-9"},
    {"Alt-0",
     "\x1b"
     "0",
     "Alt-0"},
    {"Alt-minus", "\x1b-", "Alt-Minus"},
    {"Alt-=", "\x1b=", "Alt-Equals"},
    // UTF-8 of a code-page glyph: its byte, with scan code 0.
    {"e acute", "\xc3\xa9", "\xC3\xA9"},
    {"pound sign", "\xc2\xa3", "\xC2\xA3"},
    {"beta, the same glyph as sharp s", "\xce\xb2", "\xC3\x9F"},
    {"double box corner", "\xe2\x95\x94", "\xE2\x95\x94"},
    // Esc before a character outside ASCII: no Alt word exists for it, so
    // the character is typed and the Alt dropped.
    {"Alt-e acute", "\x1b\xc3\xa9", "\xC3\xA9"},
    {"Alt-double box corner", "\x1b\xe2\x95\x94", "\xE2\x95\x94"},
};

// Each row must give exactly one word, so a tail typed as extra characters fails just as a wrong
// word does. TimePassed is not called: the last byte of a sequence has to bring out the key by
// itself, and ESC [ 1 ; 5 A is Ctrl-Up as soon as the A is in.
TEST(KeyDecoder, EachReferenceSequenceGivesItsBiosWord) {
  for (const KeyCase& c : kKeyCases) {
    std::vector<uint16_t> expected = {KeyNamed(c.key)};
    EXPECT_EQ(Hex(Decode(c.bytes)), Hex(expected)) << c.what;
    // The terminal may hand the bytes over in any split.
    EXPECT_EQ(Hex(DecodeByteByByte(c.bytes)), Hex(expected)) << c.what << ", byte by byte";
  }
  // The terminal PC's repaint key is what Ctrl-L decodes to.
  EXPECT_EQ(Decode("\x0c"), std::vector<uint16_t>{kRedrawWord});
}

// Each sequence must use up its own bytes and no more. The first stream gives five keys: a, then
// PgDn from ESC [ 6 ~, F1 from ESC O P, Enter from the carriage return, and b. In the second, the
// x cannot continue ESC ESC as a prefixed sequence, so the pair is settled as Alt-Esc without any
// wait and x is typed.
TEST(KeyDecoder, KeysInOneReadComeOutInOrder) {
  EXPECT_EQ(Hex(Decode("a\x1b[6~\x1bOP\rb")), Hex(KeysNamed("a PgDn F1 Enter b")));
  // Alt-Esc, then a plain letter: the letter is not taken for Alt + letter.
  EXPECT_EQ(Hex(Decode("\x1b\x1b"
                       "x")),
            Hex(KeysNamed("Alt-Esc x")));
}

// Two pieces of input with the Esc wait between them. The keys named are those of both pieces
// together, in order, because one list collects them all.
struct TimedCase {
  const char* what;
  std::string before;  // fed, then the Esc wait passes
  std::string after;   // fed afterwards
  const char* keys;    // by name
};

// The first piece of each row ends in something unfinished, and the wait settles it in one of two
// ways. A single ESC becomes Esc and a pair becomes Alt-Esc, as these are keys in their own right.
// A longer beginning is dropped whole: ESC [ 1 ; 5 gives nothing, and ESC ESC [ does not even
// leave an Alt-Esc behind.
TEST(KeyDecoder, TheEscWaitDecides) {
  const std::vector<TimedCase> cases = {
      {"a lone Esc", "\x1b", "", "Esc"},
      {"Esc, then an arrow after the wait", "\x1b", "\x1b[B", "Esc Down"},
      {"Esc Esc is Alt-Esc", "\x1b\x1b", "", "Alt-Esc"},
      {"a key before the Esc", "x\x1b", "", "x Esc"},
      // Sequences cut short are dropped, never typed as characters, and
      // the next key is read normally.
      {"CSI cut short", "\x1b[", "a", "a"},
      {"CSI with parameters cut short", "\x1b[1;5", "a", "a"},
      {"SS3 cut short", "\x1bO", "a", "a"},
      {"Linux F-key form cut short", "\x1b[[", "a", "a"},
      {"Meta prefix cut short", "\x1b\x1b[", "a", "a"},
      {"a UTF-8 character cut short", "\xc3", "a", "a"},
  };
  for (const TimedCase& c : cases) {
    // Decode does not serve here, because the second piece has to reach the same decoder after the
    // wait.
    KeyDecoder decoder;
    std::vector<uint16_t> keys;
    decoder.Feed(reinterpret_cast<const uint8_t*>(c.before.data()), c.before.size(), keys);
    // Something must be held at this point, otherwise the wait would have nothing to decide and
    // the row would prove nothing.
    EXPECT_TRUE(decoder.Waiting()) << c.what;
    decoder.TimePassed(keys);
    // The held bytes must be gone even where no key came of them. If ESC [ were kept, the a that
    // follows would complete ESC [ a, which is rxvt's Shift-Up, and a kept ESC would turn the
    // later Down into Alt-Down.
    EXPECT_FALSE(decoder.Waiting()) << c.what;
    // Where the second piece is empty this feeds zero bytes, which must add no key.
    decoder.Feed(reinterpret_cast<const uint8_t*>(c.after.data()), c.after.size(), keys);
    EXPECT_EQ(Hex(keys), Hex(KeysNamed(c.keys))) << c.what;
  }
}

// The counterpart of the timed cases: as long as no wait has passed, a lone ESC may still begin a
// sequence and ESC [ 1 ; may still get its modifier. An Esc given too early would be followed by
// the rest of an arrow key typed as text.
TEST(KeyDecoder, AnEscWithoutTheWaitIsNoKeyYet) {
  EXPECT_TRUE(Decode("\x1b").empty());
  EXPECT_TRUE(Decode("\x1b[1;").empty());
}

// Input of which only part, or nothing, may come through as keys. An empty key list means that the
// whole input disappears.
struct DroppedCase {
  const char* what;
  std::string bytes;
  const char* keys;  // the keys left, by name
};

// A well-formed but unknown sequence goes together with its final byte. One broken by a byte that
// cannot belong to it ends before that byte, which is then read afresh: ESC [ 5 and a carriage
// return leave Enter, ESC [ 5 ESC [ B leaves Down. Broken UTF-8 follows the same rule, so C3h
// before an a leaves the a. In the runaway sequence the forty digits and the a after them vanish,
// and only the b is typed.
TEST(KeyDecoder, UnknownAndBrokenInputIsDroppedWhole) {
  // Several literals are split in two because a hex escape takes in every hex digit that follows:
  // written in one piece, \x80 and the letter a would be read as a single escape with three
  // digits.
  const std::vector<DroppedCase> cases = {
      {"bracketed paste marks around text", "\x1b[200~hi\x1b[201~", "h i"},
      {"focus in and out", "\x1b[I\x1b[O", ""},
      {"a device attributes answer", "\x1b[?64;1;2c", ""},
      {"a cursor position report", "\x1b[12;40R", ""},
      {"keypad 5 (Begin)", "\x1b[E\x1b[G", ""},
      {"an unknown SS3 key", "\x1bOx", ""},
      {"CSI and an F-key letter without a modifier", "\x1b[P\x1b[Q\x1b[R\x1b[S", ""},
      {"an unknown Linux F-key form", "\x1b[[Z", ""},
      {"an unknown Linux F-key form in lower case", "\x1b[[x", ""},
      {"an unknown Linux F-key form, then a letter", "\x1b[[Za", "a"},
      {"an unknown rxvt form", "\x1b[9$", ""},
      {"a CSI with intermediates", "\x1b[1 q", ""},
      {"a CSI broken by a control byte", "\x1b[5\r", "Enter"},
      {"a CSI broken by a parameter byte after an intermediate", "\x1b[ 0A", "0 A"},
      {"a CSI broken by the control byte below the intermediates",
       "\x1b[1\x1f"
       "A",
       "Ctrl-Minus A"},
      {"a CSI broken by the next sequence", "\x1b[5\x1b[B", "Down"},
      {"a runaway sequence", "\x1b[" + std::string(40, '1') + "ab", "b"},
      {"a character outside the code page", "\xe2\x82\xac", ""},
      {"a glyph of a control byte (smiley)", "\xe2\x98\xba", ""},
      {"a stray continuation byte",
       "\x80"
       "a",
       "a"},
      {"stray continuation bytes around a character", "\xa9\xc3\xa9\xa9\x82", "\xC3\xA9"},
      {"a character cut short by the next sequence", "\xc3\x1b[B", "Down"},
      {"a character cut short by Alt and a letter",
       "\xe2\x95\x1b"
       "d",
       "Alt-D"},
      {"an overlong form",
       "\xc0\xaf"
       "a",
       "a"},
      {"a lead byte past the last character (F5h)",
       "\xf5\x80\x80\x80"
       "a",
       "a"},
      {"a surrogate",
       "\xed\xa0\x80"
       "a",
       "a"},
      {"a character broken by ASCII",
       "\xc3"
       "a",
       "a"},
      {"Ctrl-C inside a sequence still breaks", "\x1b[1\x03", "Ctrl-Break"},
  };
  for (const DroppedCase& c : cases) {
    // The expected text is built once and serves all three ways of feeding the row.
    const std::string keys = Hex(KeysNamed(c.keys));
    EXPECT_EQ(Hex(Decode(c.bytes)), keys) << c.what;
    // Here a sequence ends several calls after it began, so the decoder has to remember that it is
    // inside one. If it forgot, the 200~ of a paste mark would be typed as characters.
    EXPECT_EQ(Hex(DecodeByteByByte(c.bytes)), keys) << c.what << ", byte by byte";
    // Nothing is held back: the Esc wait adds no Esc (which would end the
    // viewer).
    EXPECT_EQ(Hex(Decode(c.bytes, true)), keys) << c.what << ", after the Esc wait";
  }
}

// Complete means that the bytes are a known key, Partial that they are the beginning of one, None
// that no key starts this way. ESC [ 6 is Partial because ~ may follow, and ESC [ 6 x is None. ESC
// [ 9 ~ is None too, although its form is valid, as no key has that number.
TEST(KeyDecoder, LookUpAnswersCompletePartialOrNone) {
  struct LookUpCase {
    std::string bytes;
    SequenceMatch match;
  };
  const std::vector<LookUpCase> cases = {
      {"\x1b[6~", SequenceMatch::Complete}, {"\x1b[6", SequenceMatch::Partial},
      {"\x1b[", SequenceMatch::Partial},    {"\x1b[1;5", SequenceMatch::Partial},
      {"\x1b[9~", SequenceMatch::None},     {"\x1b[6x", SequenceMatch::None},
  };
  for (const LookUpCase& c : cases) {
    // Only the answer is compared in this loop; the two words are checked after it, for a complete
    // match.
    uint16_t word = 0, altWord = 0;
    EXPECT_EQ(LookUpSequence(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), word,
                             altWord),
              c.match)
        << Printable(c.bytes);
  }
  uint16_t word = 0, altWord = 0;
  // An assertion that stops the test, since the words below mean something only after a complete
  // match. The length 6 counts ESC [ 1 ; 5 A without the closing zero of the literal.
  ASSERT_EQ(LookUpSequence(reinterpret_cast<const uint8_t*>("\x1b[1;5A"), 6, word, altWord),
            SequenceMatch::Complete);
  // One lookup fills in both words. The sequence carries Ctrl, which the Alt word leaves out: it
  // is plain Alt-Up, just as Ctrl-Alt-Up gives Alt-Up in the key table.
  EXPECT_EQ(word, KeyNamed("Ctrl-Up"));
  EXPECT_EQ(altWord, KeyNamed("Alt-Up"));  // the same key with Alt
}

}  // namespace

namespace {

// Random streams weighted towards the bytes sequences are made of: however a
// stream is split into reads, the keys are the same, and after the Esc wait
// nothing is held.
TEST(KeyDecoder, AnySplitOfAnyStreamGivesTheSameKeys) {
  // Repeating ESC, [, O, ; and ~ makes them likelier than the other bytes. The last four bytes can
  // meet as whole characters (C3 A9, or E2 95 A9), as characters cut short, or as stray
  // continuation bytes.
  const std::string alphabet =
      "\x1b\x1b\x1b[[OO0123456789;;~~^$ABCDHFPQRSZam\r\x03\x7f\xc3\xa9\xe2\x95";
  // A fixed seed, so that each run sees the same streams and a failure can be repeated. The
  // numbers of mt19937 are laid down by the C++ standard, and taking remainders keeps them
  // independent of the library's distributions.
  std::mt19937 random(80251);
  for (int round = 0; round < 2000; ++round) {
    std::string stream;
    // From 1 to 24 bytes, so a stream is never empty.
    int length = static_cast<int>(random() % 24) + 1;
    for (int i = 0; i < length; ++i) stream += alphabet[random() % alphabet.size()];
    // Decoded without the wait: an ending that is still held shows in neither list.
    std::vector<uint16_t> whole = Decode(stream);
    std::vector<uint16_t> split;
    KeyDecoder decoder;
    for (size_t at = 0; at < stream.size();) {
      // Pieces of 1 to 5 bytes, the last one cut to what is left: with 3 bytes to go and a 5
      // drawn, n is 3 and the loop ends exactly at the end of the stream.
      size_t n = std::min<size_t>(random() % 5 + 1, stream.size() - at);
      decoder.Feed(reinterpret_cast<const uint8_t*>(stream.data() + at), n, split);
      at += n;
    }
    // This must stand before TimePassed. The wait can add an Esc for a trailing ESC, which the
    // whole decoding never had the chance to give, and the lists would then differ for no fault of
    // the split.
    ASSERT_EQ(Hex(split), Hex(whole)) << Printable(stream);
    decoder.TimePassed(split);
    // Whatever the stream ended in, a single wait must settle it.
    ASSERT_FALSE(decoder.Waiting()) << Printable(stream);
  }
}

}  // namespace
