// The small utilities that every layer shares: the whole-buffer write, the
// UTF-8 decoder, hex digits and the decimal formatter.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <string>
#include <vector>

#include "machine/digits.h"
#include "machine/sim/key_script.h"
#include "machine/utf8.h"
#include "machine/write_all.h"

namespace {

// A pipe whose reader takes nothing: the writer's end is non-blocking, so
// that a full pipe answers EAGAIN.
struct FullPipe {
  int fds[2] = {-1, -1};
  FullPipe() {
    EXPECT_EQ(pipe(fds), 0);
    fcntl(fds[1], F_SETFL, O_NONBLOCK);
    // A Linux pipe usually holds 65536 bytes, which would take the 20000 bytes of the test below
    // in one go. Shrunk to 4096, it fills up after the first part.
    fcntl(fds[1], F_SETPIPE_SZ, 4096);
  }
  ~FullPipe() {
    close(fds[0]);
    close(fds[1]);
  }
  // Takes out what the pipe holds now. The write end is still open, so a blocking read on an empty
  // pipe would hang; with O_NONBLOCK it returns -1 and ends the loop. The flag stays set on the
  // read end afterwards.
  std::string Drain() {
    std::string out;
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
      out.append(buffer, static_cast<size_t>(n));
    return out;
  }
};

TEST(WriteAll, SendsEverythingAndReportsWhatWentOut) {
  FullPipe p;
  size_t written = 0;
  EXPECT_EQ(WriteAll(p.fds[1], "abc", 3, &written), WriteEnd::Done);
  EXPECT_EQ(written, 3u);
  EXPECT_EQ(p.Drain(), "abc");
}

TEST(WriteAll, AFullDescriptorAsksTheWaitAndStopsWhenItGivesUp) {
  FullPipe p;
  std::string bytes(20000, 'x');
  struct Count {
    int asked = 0;
    int reader = -1;
    std::string* drained = nullptr;
  } count;
  size_t written = 0;
  // The wait is a plain function with a void* argument, so the lambda captures nothing and reaches
  // its state through the pointer.
  auto giveUp = [](void* c) {
    ++static_cast<Count*>(c)->asked;
    return false;
  };
  EXPECT_EQ(WriteAll(p.fds[1], bytes.data(), bytes.size(), &written, giveUp, &count),
            WriteEnd::NoRoom);
  EXPECT_EQ(count.asked, 1);
  EXPECT_GT(written, 0u) << "the pipe took what it had room for";
  EXPECT_LT(written, bytes.size());
  // The pipe is still full from the call before, so not one byte fits. `written` still holds the
  // earlier count here and has to come back as 0.
  EXPECT_EQ(WriteAll(p.fds[1], bytes.data(), bytes.size(), &written), WriteEnd::NoRoom)
      << "no wait given: stop at once";
  EXPECT_EQ(written, 0u);
  // A wait that makes room (here: by reading) lets the rest go out.
  p.Drain();
  std::string drained;
  count = Count{0, p.fds[0], &drained};
  auto makeRoom = [](void* c) {
    Count& k = *static_cast<Count*>(c);
    ++k.asked;
    // Larger than the pipe, so one read empties it and the next write has room again.
    char buffer[8192];
    ssize_t n = read(k.reader, buffer, sizeof buffer);
    if (n > 0) k.drained->append(buffer, static_cast<size_t>(n));
    return true;
  };
  EXPECT_EQ(WriteAll(p.fds[1], bytes.data(), bytes.size(), &written, makeRoom, &count),
            WriteEnd::Done);
  EXPECT_GT(count.asked, 0);
  EXPECT_EQ(written, bytes.size());
  // The wait runs only when the pipe is full, so the last part is still inside it. With 4096 bytes
  // of room, four waits read 16384 bytes and the final 3616 are left for Drain.
  EXPECT_EQ(drained + p.Drain(), bytes);
}

TEST(WriteAll, AFailedWriteStopsWithItsError) {
  // On Linux each write to this device fails with ENOSPC, as on a full disk.
  int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  EXPECT_EQ(WriteAll(full, "abc", 3), WriteEnd::Failed);
  EXPECT_EQ(errno, ENOSPC);
  close(full);
  FullPipe p;
  close(p.fds[0]);
  // The destructor closes both ends; without the -1 it would close this number a second time, when
  // it might already belong to another descriptor.
  p.fds[0] = -1;
  // By default SIGPIPE would end the test process before write could return EPIPE.
  signal(SIGPIPE, SIG_IGN);
  EXPECT_EQ(WriteAll(p.fds[1], "abc", 3), WriteEnd::Failed);
  EXPECT_EQ(errno, EPIPE);
}

TEST(Utf8, DecodesOnlyWellFormedSequences) {
  struct Case {
    const char* name;
    // A std::string keeps its length, so the NUL case really holds one byte.
    std::string bytes;
    size_t length;  // 0: not UTF-8
    uint32_t codePoint;
  };
  // Worked through for E2 95 90: the payload bits 2, 15 and 10 (hex) give 0x2000 + 0x540 + 0x10 =
  // 0x2550.
  const Case cases[] = {
      {"ASCII", "A", 1, 0x41},
      {"NUL", std::string(1, '\0'), 1, 0},
      {"two bytes", "\xC3\xA9", 2, 0xE9},
      {"three bytes", "\xE2\x95\x90", 3, 0x2550},
      {"four bytes", "\xF0\x9F\x98\x80", 4, 0x1F600},
      {"the last code point", "\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
      {"overlong two bytes", "\xC0\xAF", 0, 0},
      {"overlong C1", "\xC1\xBF", 0, 0},
      {"overlong three bytes", "\xE0\x80\xAF", 0, 0},
      {"overlong four bytes", "\xF0\x80\x80\xAF", 0, 0},
      {"overlong four bytes, 8F", "\xF0\x8F\xBF\xBF", 0, 0},
      {"surrogate", "\xED\xA0\x80", 0, 0},
      {"past U+10FFFF", "\xF4\x90\x80\x80", 0, 0},
      {"F5 lead", "\xF5\x80\x80\x80", 0, 0},
      {"stray continuation", "\x80", 0, 0},
      {"cut short", "\xE2\x95", 0, 0},
      {"7F inside", "\xE2\x7F\x90", 0, 0},
      {"ASCII inside",
       "\xC3"
       "A",
       0, 0},
  };
  for (const Case& c : cases) {
    // No case expects this value, so a decoder that returns a length without storing the code
    // point is caught.
    uint32_t cp = 0xDEAD;
    EXPECT_EQ(DecodeUtf8(c.bytes, 0, cp), c.length) << c.name;
    if (c.length != 0) {
      EXPECT_EQ(cp, c.codePoint) << c.name;
    }
  }
  uint32_t cp = 0;
  EXPECT_EQ(DecodeUtf8("ab\xC3\xA9", 2, cp), 2u) << "from an offset";
  EXPECT_EQ(DecodeUtf8("ab", 2, cp), 0u) << "at the end";
}

TEST(Utf8, TheKeyScriptRefusesTextThatIsNotUtf8) {
  // The first script has a good letter before the bad bytes: a refused script must not leave the
  // keys read so far.
  for (const char* script :
       {"\"a\xC0\xAF\"", "\"\xED\xA0\x80\"", "\"\xF0\x80\x80\xAF\"", "\xC3\xA9\xC3", "\"\x80\""}) {
    std::vector<SimKey> keys;
    std::string error;
    EXPECT_FALSE(ParseKeyScript(script, keys, error)) << script;
    EXPECT_TRUE(keys.empty()) << script;
  }
  std::vector<SimKey> keys;
  std::string error;
  ASSERT_TRUE(ParseKeyScript("\"\xC3\xA9\"", keys, error)) << error;
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].word & 0xFF, 0x82) << "é types its code-page byte";
}

TEST(Digits, HexDigitValues) {
  const std::string all = "0123456789abcdefABCDEF";
  const int values[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                        11, 12, 13, 14, 15, 10, 11, 12, 13, 14, 15};
  for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(HexDigitValue(all[i]), values[i]) << all[i];
  // The characters just outside the three digit ranges, then a space and a byte that is negative
  // where char is signed.
  for (char c : std::string("/:@G`g \x80")) EXPECT_EQ(HexDigitValue(c), -1) << c;
}

TEST(Digits, FormatDecimal) {
  struct Case {
    int32_t n;
    const char* text;
  };
  const Case cases[] = {{0, "0"},
                        {7, "7"},
                        {-7, "-7"},
                        {1000, "1000"},
                        {-120, "-120"},
                        {INT32_MAX, "2147483647"},
                        {INT32_MIN, "-2147483648"}};
  for (const Case& c : cases) {
    // The text is measured by the returned length, not by a terminator. INT32_MIN needs the most
    // room, 11 characters with its sign.
    char out[kDecimalDigitsMax];
    int n = FormatDecimal(c.n, out);
    EXPECT_EQ(std::string(out, static_cast<size_t>(n)), c.text);
  }
}

}  // namespace
