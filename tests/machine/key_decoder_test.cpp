#include "machine/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// Feeds `bytes` in one piece, then (when timeout) lets the Esc wait pass.
std::vector<uint16_t> Decode(const std::string& bytes, bool timeout = false) {
  KeyDecoder decoder;
  std::vector<uint16_t> keys;
  decoder.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), keys);
  if (timeout) decoder.TimePassed(keys);
  return keys;
}

// The same, one byte per read.
std::vector<uint16_t> DecodeByteByByte(const std::string& bytes) {
  KeyDecoder decoder;
  std::vector<uint16_t> keys;
  for (char c : bytes) {
    uint8_t b = static_cast<uint8_t>(c);
    decoder.Feed(&b, 1, keys);
  }
  return keys;
}

std::string Hex(const std::vector<uint16_t>& keys) {
  std::string s;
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
  for (char c : bytes) s += c == '\x1b' ? std::string("ESC ") : std::string(1, c);
  return s;
}

struct KeyCase {
  const char* key;
  std::string bytes;
  uint16_t word;
};

// The terminal's sequences for each key and the BIOS word the PC gives.
const std::vector<KeyCase> kKeyCases = {
    {"Up", "\x1b[A", 0x4800},
    {"Up (application mode)", "\x1bOA", 0x4800},
    {"Down", "\x1b[B", 0x5000},
    {"Down (application mode)", "\x1bOB", 0x5000},
    {"Right", "\x1b[C", 0x4D00},
    {"Right (application mode)", "\x1bOC", 0x4D00},
    {"Left", "\x1b[D", 0x4B00},
    {"Left (application mode)", "\x1bOD", 0x4B00},
    {"Home", "\x1b[H", 0x4700},
    {"Home (application mode)", "\x1bOH", 0x4700},
    {"Home (tmux, Linux)", "\x1b[1~", 0x4700},
    {"Home (rxvt)", "\x1b[7~", 0x4700},
    {"End", "\x1b[F", 0x4F00},
    {"End (application mode)", "\x1bOF", 0x4F00},
    {"End (tmux, Linux)", "\x1b[4~", 0x4F00},
    {"End (rxvt)", "\x1b[8~", 0x4F00},
    {"PgUp", "\x1b[5~", 0x4900},
    {"PgDn", "\x1b[6~", 0x5100},
    {"Ins", "\x1b[2~", 0x5200},
    {"Del", "\x1b[3~", 0x5300},
    // The modifier parameter 1 stands for none.
    {"Up with the modifier 1", "\x1b[1;1A", 0x4800},
    {"PgUp with the modifier 1", "\x1b[5;1~", 0x4900},
    {"Shift-Up", "\x1b[1;2A", 0x4800},
    {"Shift-Down", "\x1b[1;2B", 0x5000},
    {"Shift-Right", "\x1b[1;2C", 0x4D00},
    {"Shift-Left", "\x1b[1;2D", 0x4B00},
    {"Shift-End", "\x1b[1;2F", 0x4F00},
    {"Shift-Ins", "\x1b[2;2~", 0x5200},
    {"Shift-PgDn", "\x1b[6;2~", 0x5100},
    {"Shift-Up (rxvt)", "\x1b[a", 0x4800},
    {"Shift-Left (rxvt)", "\x1b[d", 0x4B00},
    {"Shift-Home (rxvt)", "\x1b[7$", 0x4700},
    {"Shift-End (rxvt)", "\x1b[8$", 0x4F00},
    {"Shift-Del (rxvt)", "\x1b[3$", 0x5300},
    {"Ctrl-Up", "\x1b[1;5A", 0x8D00},
    {"Ctrl-Up (rxvt)", "\x1bOa", 0x8D00},
    {"Ctrl-Down", "\x1b[1;5B", 0x9100},
    {"Ctrl-Down (rxvt)", "\x1bOb", 0x9100},
    {"Ctrl-Right", "\x1b[1;5C", 0x7400},
    {"Ctrl-Right (rxvt)", "\x1bOc", 0x7400},
    {"Ctrl-Left", "\x1b[1;5D", 0x7300},
    {"Ctrl-Left (rxvt)", "\x1bOd", 0x7300},
    {"Ctrl-Home", "\x1b[1;5H", 0x7700},
    {"Ctrl-Home (rxvt)", "\x1b[7^", 0x7700},
    {"Ctrl-End", "\x1b[1;5F", 0x7500},
    {"Ctrl-End (rxvt)", "\x1b[8^", 0x7500},
    {"Ctrl-PgUp", "\x1b[5;5~", 0x8400},
    {"Ctrl-PgUp (rxvt)", "\x1b[5^", 0x8400},
    {"Ctrl-PgDn", "\x1b[6;5~", 0x7600},
    {"Ctrl-PgDn (rxvt)", "\x1b[6^", 0x7600},
    {"Ctrl-Ins", "\x1b[2;5~", 0x9200},
    {"Ctrl-Ins (rxvt)", "\x1b[2^", 0x9200},
    {"Ctrl-Del", "\x1b[3;5~", 0x9300},
    {"Ctrl-Del (rxvt)", "\x1b[3^", 0x9300},
    {"Alt-Up", "\x1b[1;3A", 0x9800},
    {"Alt-Down", "\x1b[1;3B", 0xA000},
    {"Alt-Right", "\x1b[1;3C", 0x9D00},
    {"Alt-Left", "\x1b[1;3D", 0x9B00},
    {"Alt-Home", "\x1b[1;3H", 0x9700},
    {"Alt-End", "\x1b[1;3F", 0x9F00},
    {"Alt-PgUp", "\x1b[5;3~", 0x9900},
    {"Alt-PgDn", "\x1b[6;3~", 0xA100},
    {"Alt-Ins", "\x1b[2;3~", 0xA200},
    {"Alt-Del", "\x1b[3;3~", 0xA300},
    {"F1", "\x1bOP", 0x3B00},
    {"F1 (old xterm, rxvt)", "\x1b[11~", 0x3B00},
    {"F1 (Linux)", "\x1b[[A", 0x3B00},
    {"Shift-F1", "\x1b[1;2P", 0x5400},
    {"Ctrl-F1", "\x1b[1;5P", 0x5E00},
    {"Ctrl-F1 (rxvt)", "\x1b[11^", 0x5E00},
    {"Alt-F1", "\x1b[1;3P", 0x6800},
    {"F2", "\x1bOQ", 0x3C00},
    {"F2 (old xterm, rxvt)", "\x1b[12~", 0x3C00},
    {"F2 (Linux)", "\x1b[[B", 0x3C00},
    {"Shift-F2", "\x1b[1;2Q", 0x5500},
    {"Ctrl-F2", "\x1b[1;5Q", 0x5F00},
    {"Ctrl-F2 (rxvt)", "\x1b[12^", 0x5F00},
    {"Alt-F2", "\x1b[1;3Q", 0x6900},
    {"F3", "\x1bOR", 0x3D00},
    {"F3 (old xterm, rxvt)", "\x1b[13~", 0x3D00},
    {"F3 (Linux)", "\x1b[[C", 0x3D00},
    {"Shift-F3", "\x1b[1;2R", 0x5600},
    {"Shift-F3 (rxvt, Linux)", "\x1b[25~", 0x5600},
    {"Ctrl-F3", "\x1b[1;5R", 0x6000},
    {"Ctrl-F3 (rxvt)", "\x1b[13^", 0x6000},
    {"Alt-F3", "\x1b[1;3R", 0x6A00},
    {"F4", "\x1bOS", 0x3E00},
    {"F4 (old xterm, rxvt)", "\x1b[14~", 0x3E00},
    {"F4 (Linux)", "\x1b[[D", 0x3E00},
    {"Shift-F4", "\x1b[1;2S", 0x5700},
    {"Shift-F4 (rxvt, Linux)", "\x1b[26~", 0x5700},
    {"Ctrl-F4", "\x1b[1;5S", 0x6100},
    {"Ctrl-F4 (rxvt)", "\x1b[14^", 0x6100},
    {"Alt-F4", "\x1b[1;3S", 0x6B00},
    {"F5", "\x1b[15~", 0x3F00},
    {"F5 (Linux)", "\x1b[[E", 0x3F00},
    {"Shift-F5", "\x1b[15;2~", 0x5800},
    {"Shift-F5 (rxvt, Linux)", "\x1b[28~", 0x5800},
    {"Ctrl-F5", "\x1b[15;5~", 0x6200},
    {"Ctrl-F5 (rxvt)", "\x1b[15^", 0x6200},
    {"Alt-F5", "\x1b[15;3~", 0x6C00},
    {"F6", "\x1b[17~", 0x4000},
    {"Shift-F6", "\x1b[17;2~", 0x5900},
    {"Shift-F6 (rxvt, Linux)", "\x1b[29~", 0x5900},
    {"Ctrl-F6", "\x1b[17;5~", 0x6300},
    {"Ctrl-F6 (rxvt)", "\x1b[17^", 0x6300},
    {"Alt-F6", "\x1b[17;3~", 0x6D00},
    {"F7", "\x1b[18~", 0x4100},
    {"Shift-F7", "\x1b[18;2~", 0x5A00},
    {"Shift-F7 (rxvt, Linux)", "\x1b[31~", 0x5A00},
    {"Ctrl-F7", "\x1b[18;5~", 0x6400},
    {"Ctrl-F7 (rxvt)", "\x1b[18^", 0x6400},
    {"Alt-F7", "\x1b[18;3~", 0x6E00},
    {"F8", "\x1b[19~", 0x4200},
    {"Shift-F8", "\x1b[19;2~", 0x5B00},
    {"Shift-F8 (rxvt, Linux)", "\x1b[32~", 0x5B00},
    {"Ctrl-F8", "\x1b[19;5~", 0x6500},
    {"Ctrl-F8 (rxvt)", "\x1b[19^", 0x6500},
    {"Alt-F8", "\x1b[19;3~", 0x6F00},
    {"F9", "\x1b[20~", 0x4300},
    {"Shift-F9", "\x1b[20;2~", 0x5C00},
    {"Shift-F9 (rxvt, Linux)", "\x1b[33~", 0x5C00},
    {"Ctrl-F9", "\x1b[20;5~", 0x6600},
    {"Ctrl-F9 (rxvt)", "\x1b[20^", 0x6600},
    {"Alt-F9", "\x1b[20;3~", 0x7000},
    {"F10", "\x1b[21~", 0x4400},
    {"Shift-F10", "\x1b[21;2~", 0x5D00},
    {"Shift-F10 (rxvt, Linux)", "\x1b[34~", 0x5D00},
    {"Ctrl-F10", "\x1b[21;5~", 0x6700},
    {"Ctrl-F10 (rxvt)", "\x1b[21^", 0x6700},
    {"Alt-F10", "\x1b[21;3~", 0x7100},
    {"F11", "\x1b[23~", 0x8500},
    {"Shift-F11", "\x1b[23;2~", 0x8700},
    {"Shift-F11 (rxvt)", "\x1b[23$", 0x8700},
    {"Ctrl-F11", "\x1b[23;5~", 0x8900},
    {"Ctrl-F11 (rxvt)", "\x1b[23^", 0x8900},
    {"Alt-F11", "\x1b[23;3~", 0x8B00},
    {"F12", "\x1b[24~", 0x8600},
    {"Shift-F12", "\x1b[24;2~", 0x8800},
    {"Shift-F12 (rxvt)", "\x1b[24$", 0x8800},
    {"Ctrl-F12", "\x1b[24;5~", 0x8A00},
    {"Ctrl-F12 (rxvt)", "\x1b[24^", 0x8A00},
    {"Alt-F12", "\x1b[24;3~", 0x8C00},
    // Modifier combinations: Alt wins over Ctrl, Ctrl over Shift; Meta is Alt.
    {"Ctrl-Shift-Left", "\x1b[1;6D", 0x7300},
    {"Ctrl-Alt-Up", "\x1b[1;7A", 0x9800},
    {"Meta-Up", "\x1b[1;9A", 0x9800},
    // Older forms of the modifiers.
    {"Ctrl-Up (SS3 m)", "\x1bO5A", 0x8D00},
    {"Shift-F1 (SS3 m)", "\x1bO2P", 0x5400},
    {"Ctrl-Home (SS3 m)", "\x1bO5H", 0x7700},
    {"Ctrl-F1 (old VTE)", "\x1bO1;5P", 0x5E00},
    {"Ctrl-Up (CSI m)", "\x1b[5A", 0x8D00},
    // Esc before a whole sequence: the old Meta prefix, Alt + that key.
    {"Alt-Up (Meta prefix)", "\x1b\x1b[A", 0x9800},
    {"Alt-F1 (Meta prefix)", "\x1b\x1bOP", 0x6800},
    {"Alt-PgDn (Meta prefix)", "\x1b\x1b[6~", 0xA100},
    // Alt-Left, the viewer's Back, in every form a terminal sends it.
    {"Alt-Left (Meta prefix)", "\x1b\x1b[D", 0x9B00},
    {"Alt-Left (Meta prefix, application mode)", "\x1b\x1bOD", 0x9B00},
    {"Alt-Left (SS3 m)", "\x1bO3D", 0x9B00},
    {"Alt-Left (CSI m)", "\x1b[3D", 0x9B00},
    {"Alt-Left (old VTE)", "\x1bO1;3D", 0x9B00},
    {"Meta-Left", "\x1b[1;9D", 0x9B00},
    // Single bytes.
    {"Enter", "\r", 0x1C0D},
    {"Keypad Enter (application keypad)", "\x1bOM", 0x1C0D},
    {"Backspace (DEL)", "\x7f", 0x0E08},
    {"Backspace (BS)", "\b", 0x0E08},
    {"Tab", "\t", 0x0F09},
    {"Shift-Tab", "\x1b[Z", 0x0F00},
    {"Space", " ", 0x3920},
    {"a", "a", 0x1E61},
    {"A", "A", 0x1E41},
    {"Ctrl-A", "\x01", 0x1E01},
    {"Ctrl-J", "\n", 0x240A},
    {"Ctrl-L, which the terminal PC keeps for its repaint", "\x0c", kRedrawWord},
    {"Ctrl-2", std::string(1, '\0'), 0x0300},
    {"Ctrl-C is Ctrl-Break", "\x03", kBreakWord},
    // Alt + a character: ESC and the character.
    {"Alt-D",
     "\x1b"
     "d",
     0x2000},
    {"Alt-Shift-D",
     "\x1b"
     "D",
     0x2000},
    {"Ctrl-Alt-D", "\x1b\x04", 0x2000},
    // Alt + Enter, Backspace and Tab: the BIOS's own words, not Alt-M, Alt-H, Alt-I.
    {"Alt-Enter", "\x1b\r", 0x1C00},
    {"Alt-Backspace (DEL)", "\x1b\x7f", 0x0E00},
    {"Alt-Backspace (BS)", "\x1b\b", 0x0E00},
    {"Alt-Tab", "\x1b\t", 0xA500},
    {"Alt-1",
     "\x1b"
     "1",
     0x7800},
    {"Alt-9",
     "\x1b"
     "9",
     0x8000},
    {"Alt-0",
     "\x1b"
     "0",
     0x8100},
    {"Alt-minus", "\x1b-", 0x8200},
    {"Alt-=", "\x1b=", 0x8300},
    // UTF-8 of a code-page glyph: its byte, with scan code 0.
    {"e acute", "\xc3\xa9", 0x0082},
    {"pound sign", "\xc2\xa3", 0x009C},
    {"beta, the same glyph as sharp s", "\xce\xb2", 0x00E1},
    {"double box corner", "\xe2\x95\x94", 0x00C9},
    // Esc before a character outside ASCII: no Alt word exists for it, so
    // the character is typed and the Alt dropped.
    {"Alt-e acute", "\x1b\xc3\xa9", 0x0082},
    {"Alt-double box corner", "\x1b\xe2\x95\x94", 0x00C9},
};

TEST(KeyDecoder, EachReferenceSequenceGivesItsBiosWord) {
  for (const KeyCase& c : kKeyCases) {
    std::vector<uint16_t> expected = {c.word};
    EXPECT_EQ(Hex(Decode(c.bytes)), Hex(expected)) << c.key;
    // The terminal may hand the bytes over in any split.
    EXPECT_EQ(Hex(DecodeByteByByte(c.bytes)), Hex(expected)) << c.key << ", byte by byte";
  }
}

TEST(KeyDecoder, KeysInOneReadComeOutInOrder) {
  EXPECT_EQ(Hex(Decode("a\x1b[6~\x1bOP\rb")), "1E61 5100 3B00 1C0D 3062 ");
  // Alt-Esc, then a plain letter: the letter is not taken for Alt + letter.
  EXPECT_EQ(Hex(Decode("\x1b\x1b"
                       "x")),
            "0100 2D78 ");
}

struct TimedCase {
  const char* what;
  std::string before;  // fed, then the Esc wait passes
  std::string after;   // fed afterwards
  std::vector<uint16_t> keys;
};

TEST(KeyDecoder, TheEscWaitDecides) {
  const std::vector<TimedCase> cases = {
      {"a lone Esc", "\x1b", "", {0x011B}},
      {"Esc, then an arrow after the wait", "\x1b", "\x1b[B", {0x011B, 0x5000}},
      {"Esc Esc is Alt-Esc", "\x1b\x1b", "", {0x0100}},
      {"a key before the Esc", "x\x1b", "", {0x2D78, 0x011B}},
      // Sequences cut short are dropped, never typed as characters, and
      // the next key is read normally.
      {"CSI cut short", "\x1b[", "a", {0x1E61}},
      {"CSI with parameters cut short", "\x1b[1;5", "a", {0x1E61}},
      {"SS3 cut short", "\x1bO", "a", {0x1E61}},
      {"Linux F-key form cut short", "\x1b[[", "a", {0x1E61}},
      {"Meta prefix cut short", "\x1b\x1b[", "a", {0x1E61}},
      {"a UTF-8 character cut short", "\xc3", "a", {0x1E61}},
  };
  for (const TimedCase& c : cases) {
    KeyDecoder decoder;
    std::vector<uint16_t> keys;
    decoder.Feed(reinterpret_cast<const uint8_t*>(c.before.data()), c.before.size(), keys);
    EXPECT_TRUE(decoder.Waiting()) << c.what;
    decoder.TimePassed(keys);
    EXPECT_FALSE(decoder.Waiting()) << c.what;
    decoder.Feed(reinterpret_cast<const uint8_t*>(c.after.data()), c.after.size(), keys);
    EXPECT_EQ(Hex(keys), Hex(c.keys)) << c.what;
  }
}

TEST(KeyDecoder, AnEscWithoutTheWaitIsNoKeyYet) {
  EXPECT_TRUE(Decode("\x1b").empty());
  EXPECT_TRUE(Decode("\x1b[1;").empty());
}

struct DroppedCase {
  const char* what;
  std::string bytes;
  std::vector<uint16_t> keys;
};

TEST(KeyDecoder, UnknownAndBrokenInputIsDroppedWhole) {
  const std::vector<DroppedCase> cases = {
      {"bracketed paste marks around text", "\x1b[200~hi\x1b[201~", {0x2368, 0x1769}},
      {"focus in and out", "\x1b[I\x1b[O", {}},
      {"a device attributes answer", "\x1b[?64;1;2c", {}},
      {"a cursor position report", "\x1b[12;40R", {}},
      {"keypad 5 (Begin)", "\x1b[E\x1b[G", {}},
      {"an unknown SS3 key", "\x1bOx", {}},
      {"CSI and an F-key letter without a modifier", "\x1b[P\x1b[Q\x1b[R\x1b[S", {}},
      {"an unknown Linux F-key form", "\x1b[[Z", {}},
      {"an unknown Linux F-key form in lower case", "\x1b[[x", {}},
      {"an unknown Linux F-key form, then a letter", "\x1b[[Za", {0x1E61}},
      {"an unknown rxvt form", "\x1b[9$", {}},
      {"a CSI with intermediates", "\x1b[1 q", {}},
      {"a CSI broken by a control byte", "\x1b[5\r", {0x1C0D}},
      {"a CSI broken by a parameter byte after an intermediate", "\x1b[ 0A", {0x0B30, 0x1E41}},
      {"a CSI broken by the control byte below the intermediates",
       "\x1b[1\x1f"
       "A",
       {0x0C1F, 0x1E41}},
      {"a CSI broken by the next sequence", "\x1b[5\x1b[B", {0x5000}},
      {"a runaway sequence", "\x1b[" + std::string(40, '1') + "ab", {0x3062}},
      {"a character outside the code page", "\xe2\x82\xac", {}},
      {"a glyph of a control byte (smiley)", "\xe2\x98\xba", {}},
      {"a stray continuation byte",
       "\x80"
       "a",
       {0x1E61}},
      {"stray continuation bytes around a character", "\xa9\xc3\xa9\xa9\x82", {0x0082}},
      {"a character cut short by the next sequence", "\xc3\x1b[B", {0x5000}},
      {"a character cut short by Alt and a letter",
       "\xe2\x95\x1b"
       "d",
       {0x2000}},
      {"an overlong form",
       "\xc0\xaf"
       "a",
       {0x1E61}},
      {"a lead byte past the last character (F5h)",
       "\xf5\x80\x80\x80"
       "a",
       {0x1E61}},
      {"a surrogate",
       "\xed\xa0\x80"
       "a",
       {0x1E61}},
      {"a character broken by ASCII",
       "\xc3"
       "a",
       {0x1E61}},
      {"Ctrl-C inside a sequence still breaks", "\x1b[1\x03", {kBreakWord}},
  };
  for (const DroppedCase& c : cases) {
    EXPECT_EQ(Hex(Decode(c.bytes)), Hex(c.keys)) << c.what;
    EXPECT_EQ(Hex(DecodeByteByByte(c.bytes)), Hex(c.keys)) << c.what << ", byte by byte";
    // Nothing is held back: the Esc wait adds no Esc (which would end the
    // viewer).
    EXPECT_EQ(Hex(Decode(c.bytes, true)), Hex(c.keys)) << c.what << ", after the Esc wait";
  }
}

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
    uint16_t word = 0, altWord = 0;
    EXPECT_EQ(LookUpSequence(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), word,
                             altWord),
              c.match)
        << Printable(c.bytes);
  }
  uint16_t word = 0, altWord = 0;
  ASSERT_EQ(LookUpSequence(reinterpret_cast<const uint8_t*>("\x1b[1;5A"), 6, word, altWord),
            SequenceMatch::Complete);
  EXPECT_EQ(word, 0x8D00);     // Ctrl-Up
  EXPECT_EQ(altWord, 0x9800);  // the same key with Alt
}

}  // namespace

namespace {

// Random streams weighted towards the bytes sequences are made of: however a
// stream is split into reads, the keys are the same, and after the Esc wait
// nothing is held.
TEST(KeyDecoder, AnySplitOfAnyStreamGivesTheSameKeys) {
  const std::string alphabet =
      "\x1b\x1b\x1b[[OO0123456789;;~~^$ABCDHFPQRSZam\r\x03\x7f\xc3\xa9\xe2\x95";
  std::mt19937 random(80251);
  for (int round = 0; round < 2000; ++round) {
    std::string stream;
    int length = static_cast<int>(random() % 24) + 1;
    for (int i = 0; i < length; ++i) stream += alphabet[random() % alphabet.size()];
    std::vector<uint16_t> whole = Decode(stream);
    std::vector<uint16_t> split;
    KeyDecoder decoder;
    for (size_t at = 0; at < stream.size();) {
      size_t n = std::min<size_t>(random() % 5 + 1, stream.size() - at);
      decoder.Feed(reinterpret_cast<const uint8_t*>(stream.data() + at), n, split);
      at += n;
    }
    ASSERT_EQ(Hex(split), Hex(whole)) << Printable(stream);
    decoder.TimePassed(split);
    ASSERT_FALSE(decoder.Waiting()) << Printable(stream);
  }
}

}  // namespace
