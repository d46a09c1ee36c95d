// Which body line a source line starts, as packing reads the source: the
// reader's start line for a place in the source.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "pack/pack_command.h"
#include "support/scratch_folder.h"

namespace {

// What a stream was given, read back from its start.
std::string Written(FILE* f) {
  std::string text;
  std::rewind(f);
  char buffer[512];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  return text;
}

// How the source is read: with --plain, --wrap, --raw.
enum Reading : unsigned { kMarkup = 0, kPlain = 1, kWrapped = 2 | kPlain, kRaw = 4 };

struct BodyLineCase {
  const char* name;
  unsigned reading;
  const char* title;  // --title; nullptr: none
  std::string source;
  // Source lines and the body lines they start.
  std::vector<std::pair<uint32_t, uint32_t>> lines;
};
void PrintTo(const BodyLineCase& c, std::ostream* os) {
  *os << c.name;
}

class BodyLine : public testing::TestWithParam<BodyLineCase> {
 protected:
  ScratchFolder folder_;
};

TEST_P(BodyLine, OfEachSourceLine) {
  const BodyLineCase& c = GetParam();
  WriteWholeFile("in.txt", c.source);
  PackRequest request;
  request.mode = PackRequest::Mode::kCheck;
  request.input = "in.txt";
  request.plain = (c.reading & kPlain) != 0;
  request.wrap = (c.reading & kWrapped) == kWrapped;
  request.raw = (c.reading & kRaw) != 0;
  if (c.title != nullptr) request.title = c.title;
  for (const auto& [sourceLine, bodyLine] : c.lines) {
    FILE* err = std::tmpfile();
    ASSERT_NE(err, nullptr);
    uint32_t found = 12345;
    EXPECT_TRUE(BodyLineOfInputLine(request, sourceLine, found, err)) << Written(err);
    EXPECT_EQ(found, bodyLine) << "source line " << sourceLine;
    std::fclose(err);
  }
}

// 200 columns of one word after "ab ": four body lines when wrapped (ab,
// 80, 80 and 40 columns of it).
const std::string kLong = "ab " + std::string(200, 'w') + "\n";

INSTANTIATE_TEST_SUITE_P(
    Sources, BodyLine,
    testing::Values(
        // The header line gives 0; past the last line, one past the last
        // body line.
        BodyLineCase{
            "MarkupWithHeader", kMarkup, nullptr, "p T\nA\nB\n", {{1, 0}, {2, 1}, {3, 2}, {4, 3}}},
        BodyLineCase{"MarkupWithoutHeader", kMarkup, nullptr, "one\ntwo\n", {{1, 1}, {2, 2}}},
        // {#13} ends a body line inside a source line.
        BodyLineCase{"LineEndInMarkup",
                     kMarkup,
                     nullptr,
                     "# T\none{#13}two{#13}three\nfour\n",
                     {{2, 1}, {3, 4}}},
        // In a plain text it is only characters.
        BodyLineCase{"LineEndMarkupInPlainText",
                     kPlain,
                     nullptr,
                     "# T\none{#13}two\nthree\n",
                     {{2, 1}, {3, 2}}},
        BodyLineCase{"WrappedPlainText",
                     kWrapped,
                     nullptr,
                     "# T\n" + kLong + "after\n" + kLong + "last\n",
                     {{1, 0}, {2, 1}, {3, 5}, {4, 6}, {5, 10}}},
        // The title's header line stands before the first source line,
        // which is then body even where it looks like a header.
        BodyLineCase{"Title", kPlain, "T", "p not a header\nnext\n", {{1, 1}, {2, 2}}},
        BodyLineCase{"TitleAndWrapping", kWrapped, "T", kLong + "after\n", {{1, 1}, {2, 5}}},
        BodyLineCase{"TitleOnMarkup", kMarkup, "T", "one{#13}two\nthree\n", {{1, 1}, {2, 3}}},
        BodyLineCase{"RawDocument", kRaw, nullptr, "# T\rone\rtwo\r", {{1, 0}, {3, 2}}}));

TEST(BodyLineOfASourceWithFaults, IsRefusedWithTheFaults) {
  ScratchFolder folder;
  WriteWholeFile("in.txt", "# T\nA {bogus} line\n");
  PackRequest request;
  request.mode = PackRequest::Mode::kCheck;
  request.input = "in.txt";
  FILE* err = std::tmpfile();
  ASSERT_NE(err, nullptr);
  uint32_t found = 0;
  EXPECT_FALSE(BodyLineOfInputLine(request, 2, found, err));
  EXPECT_NE(Written(err).find("in.txt:2:3: unknown markup {bogus}"), std::string::npos)
      << Written(err);
  std::fclose(err);
}

}  // namespace
