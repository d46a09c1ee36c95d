// The issues that ship: inside build/zine80, the figures that the reader, the
// printing dialogue and the other tests rely on, read from the executable's
// own document block, and its first and last pages on the simulated PC; in
// build/zine80-demo, the gallery laid out one piece to a page.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "pack/executable_block.h"
#include "support/sim_fixture.h"
#include "viewer/document_block.h"
#include "viewer/viewer.h"
#include "viewer_helpers.h"

namespace {

constexpr uint16_t kShippedTextLength = 62535;
constexpr uint16_t kShippedTextEnd = kShippedTextLength - 1;
constexpr uint16_t kShippedBodyStart = 81;
constexpr int kShippedLines = 1146;
constexpr size_t kTitleColumns = 78;

// Screen columns of one body line: a tab 8, style codes and a hidden link
// target (the mark and its digits) 0, every other byte 1.
int LineWidth(const std::string& line) {
  int width = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    uint8_t b = static_cast<uint8_t>(line[i]);
    if (b == kLinkMark) {
      while (i + 1 < line.size() && IsDigitChar(static_cast<uint8_t>(line[i + 1]))) ++i;
    } else if (b == kTab) {
      width += 8;
    } else if (!IsStyleCode(b)) {
      ++width;
    }
  }
  return width;
}

// What the painter shows of a line: style codes and hidden targets dropped,
// a tab as eight spaces.
std::string Shown(const std::string& line) {
  std::string shown;
  for (size_t i = 0; i < line.size(); ++i) {
    uint8_t b = static_cast<uint8_t>(line[i]);
    if (b == kLinkMark) {
      while (i + 1 < line.size() && IsDigitChar(static_cast<uint8_t>(line[i + 1]))) ++i;
    } else if (b == kTab) {
      shown.append(8, ' ');
    } else if (!IsStyleCode(b)) {
      shown += line[i];
    }
  }
  return shown;
}

// A packed issue as the build left it: the executable's bytes and where its
// document block starts.
struct PackedIssue {
  std::vector<uint8_t> image;
  size_t offset = 0;
  std::string error;
  bool found = false;

  // Reads build/NAME and finds its block.
  void Load(const std::string& name) {
    std::string path = std::string(ZINE80_BINARY_DIR) + "/" + name;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      error = "cannot read " + path + "; build the target " + name + " first";
      return;
    }
    image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!FindDocumentBlock(image, offset, error)) {
      error = path + ": " + error;
      return;
    }
    found = true;
  }

  uint16_t TextLength() const {
    return static_cast<uint16_t>(image[offset] | (image[offset + 1] << 8));
  }
  // The text byte at 1-based position p, as the viewer numbers them.
  uint8_t At(size_t p) const { return image[offset + 7 + p]; }
  // Positions from..to of the text.
  std::string Text(size_t from, size_t to) const {
    return std::string(image.begin() + static_cast<long>(offset + 7 + from),
                       image.begin() + static_cast<long>(offset + 8 + to));
  }
  std::string Document() const { return Text(1, TextLength() - 1); }
  // The position after the header line's CR.
  size_t BodyStart() const { return Document().find(static_cast<char>(kCR)) + 2; }

  // The body lines, split as the line index splits them: at each CR, and a
  // last line without a CR still counts.
  std::vector<std::string> BodyLines() const {
    std::vector<std::string> lines;
    std::string current;
    uint16_t textEnd = TextLength() - 1;
    for (size_t p = BodyStart(); p <= textEnd; ++p) {
      if (At(p) == kCR) {
        lines.push_back(current);
        current.clear();
      } else {
        current += static_cast<char>(At(p));
      }
    }
    if (At(textEnd) != kCR) lines.push_back(current);
    return lines;
  }

  // Starts the viewer on the document and its default colours.
  SimRun Start() const {
    LoadDocument(Document(), image[offset + 63008], image[offset + 63009], image[offset + 63010]);
    return StartViewer();
  }
};

// Reads build/zine80 once for the whole suite.
class ShippedIssue : public testing::Test {
 protected:
  static void SetUpTestSuite() { issue_.Load("zine80"); }
  void SetUp() override { ASSERT_TRUE(issue_.found) << issue_.error; }

  uint16_t TextLength() const { return issue_.TextLength(); }
  uint8_t At(size_t p) const { return issue_.At(p); }
  std::string Text(size_t from, size_t to) const { return issue_.Text(from, to); }
  std::string Document() const { return issue_.Document(); }
  std::vector<std::string> BodyLines() const { return issue_.BodyLines(); }
  SimRun StartShipped() const { return issue_.Start(); }

  static PackedIssue issue_;
};

PackedIssue ShippedIssue::issue_;

TEST_F(ShippedIssue, HeaderTitleAndLength) {
  EXPECT_EQ(At(1), 'p');
  const std::string document = Document();
  size_t firstCr = document.find(static_cast<char>(kCR));
  ASSERT_NE(firstCr, std::string::npos);
  EXPECT_EQ(firstCr - 1, kTitleColumns) << "title: " << document.substr(1, firstCr - 1);
  EXPECT_EQ(firstCr + 2, kShippedBodyStart);  // the position after the header's CR
  EXPECT_EQ(TextLength(), kShippedTextLength);
  EXPECT_EQ(At(kShippedTextEnd), kCR);
  EXPECT_EQ(At(kShippedTextLength), ' ');
}

TEST_F(ShippedIssue, DefaultAttributes) {
  EXPECT_EQ(issue_.image[issue_.offset + 63008], 0x4F);
  EXPECT_EQ(issue_.image[issue_.offset + 63009], 0x0F);
  EXPECT_EQ(issue_.image[issue_.offset + 63010], 0x0E);
}

TEST_F(ShippedIssue, LinesAndWidths) {
  std::vector<std::string> lines = BodyLines();
  EXPECT_EQ(lines.size(), static_cast<size_t>(kShippedLines));
  std::vector<int> fullWidth;
  for (size_t i = 0; i < lines.size(); ++i) {
    int width = LineWidth(lines[i]);
    EXPECT_LE(width, 80) << "body line " << i + 1;
    if (width == 80) fullWidth.push_back(static_cast<int>(i + 1));
  }
  EXPECT_EQ(fullWidth.size(), 1u) << "exactly one line fills all 80 columns";
}

// The issue is printable: a byte below 32 would reach the printer as a
// command, so only the line end, a tab and emphasis on and off may stand in
// it, and never a link.
TEST_F(ShippedIssue, OnlyEmphasisAndNoControlBytes) {
  const std::string document = Document();
  for (size_t i = 0; i < document.size(); ++i) {
    uint8_t b = static_cast<uint8_t>(document[i]);
    if (b >= 32) continue;
    EXPECT_TRUE(b == kCR || b == kTab || b == 5 || b == 6)
        << "byte " << int(b) << " at position " << i + 1;
  }
  EXPECT_EQ(document.find(static_cast<char>(kLinkMark)), std::string::npos);
  std::array<uint8_t, 6> marker = BlockMarker();
  EXPECT_EQ(std::search(document.begin(), document.end(), marker.begin(), marker.end()),
            document.end())
      << "the text holds the block marker";
}

TEST_F(ShippedIssue, FirstPageAndLastLine) {
  std::vector<std::string> lines = BodyLines();
  ASSERT_EQ(lines.size(), static_cast<size_t>(kShippedLines));
  SimRun run = StartShipped();
  EXPECT_EQ(viewer.bodyStart, kShippedBodyStart);
  EXPECT_EQ(viewer.lineCount, kShippedLines);
  EXPECT_EQ(Row(run, 1), FullRow(Text(2, kShippedBodyStart - 2)));
  for (int row = 2; row <= 24; ++row) {
    EXPECT_EQ(Row(run, row), FullRow(Shown(lines[static_cast<size_t>(row - 2)]))) << "row " << row;
  }
  EXPECT_EQ(Cells(run, 25, 1, 7), " More..");
  EXPECT_EQ(Cells(run, 25, 76, 79), "  23");

  Press(run, {Named("End")});
  EXPECT_EQ(Cells(run, 25, 1, 7), " End   ");
  EXPECT_EQ(Cells(run, 25, 76, 79), "1146");
  EXPECT_EQ(Row(run, 24), FullRow(Shown(lines.back())));
}

// The contents page tells the reader to find an article by its number
// between two equals signs and lists the line of each heading: every such
// search must land on that heading, shown on row 12.
TEST_F(ShippedIssue, ContentsEntriesFindTheirHeadings) {
  std::vector<std::string> lines = BodyLines();
  // A contents row: a vertical bar, the article number, a bar, the title, a
  // bar, the line number, a bar (B3h is the single vertical line).
  const std::regex entry("^ *\xB3 +([0-9]+) \xB3.*\xB3 +([0-9]+) \xB3 *$");
  int entries = 0;
  for (int line = 1; line <= 46; ++line) {
    std::smatch m;
    const std::string& text = lines[static_cast<size_t>(line - 1)];
    if (!std::regex_match(text, m, entry)) continue;
    ++entries;
    int article = std::stoi(m[1].str());
    int headingTop = std::stoi(m[2].str());
    std::string tag = "=" + std::to_string(article) + "=";
    SimRun run = StartShipped();
    std::vector<SimKey> keys = Typed("f" + tag);
    keys.push_back(Named("Enter"));
    Press(run, keys);
    // The heading's frame starts at the listed line; the tag stands on the
    // line below it, which the search brings to row 12.
    EXPECT_NE(Row(run, 12).find(tag), std::string::npos) << "article " << article;
    EXPECT_EQ(viewer.lastLine, headingTop + 1 + 12) << "article " << article;
  }
  EXPECT_GT(entries, 0) << "no contents rows found in the first two pages";
}

// The cells of rows 2..24 in the Find highlight (1Ah: the issue's text is 0Fh),
// in reading order.
std::string HighlightedText(const SimRun& run) {
  std::string text;
  for (int row = 2; row <= 24; ++row) {
    for (int col = 1; col <= 80; ++col) {
      if (run->AttrAt(col, row) == 0x1A) text += static_cast<char>(run->CharAt(col, row));
    }
  }
  return text;
}

// The timed message of a Find that found nothing, as the output shows it.
constexpr char kNotFound[] = "delay 2000:     NOT FOUND";

std::vector<SimKey> FindKeys(const std::string& pattern) {
  std::vector<SimKey> keys = Typed("f" + pattern);
  keys.push_back(Named("Enter"));
  return keys;
}

// The article on Find says what the reader does: its example pattern ("X is
// found in Y", both emphasised) is found in the text it names, and its "Try
// it now" walk (F with the word, then R twice) finds the word each time.
TEST_F(ShippedIssue, TheArticleOnFindSaysWhatFindDoes) {
  const std::string document = Document();
  const std::regex example("\x06([ -~]+)\x05 is (not )?found in[\r ]+\x06([ -~]+)\x05");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(document, m, example)) << "no \"X is found in Y\" in the issue";
  const std::string pattern = m[1].str(), text = m[3].str();
  EXPECT_FALSE(m[2].matched) << "the issue says " << pattern << " is not found in " << text;
  LoadDocument("pT\r" + text + "\r");
  SimRun run = StartViewer();
  Press(run, FindKeys(pattern));
  EXPECT_EQ(run.output->find(kNotFound), std::string::npos) << *run.output;
  EXPECT_EQ(HighlightedText(run), text.substr(text.find(pattern), pattern.size()))
      << pattern << " in " << text;

  const std::regex tryIt("Press F, type \x06([a-z]+)\x05 and Enter, then R, and R again");
  ASSERT_TRUE(std::regex_search(document, m, tryIt)) << "no \"Try it now\" walk in the issue";
  const std::string word = m[1].str();
  SimRun shipped = StartShipped();
  Press(shipped, FindKeys(word));
  EXPECT_EQ(HighlightedText(shipped), word) << "F " << word;
  for (int repeat = 1; repeat <= 2; ++repeat) {
    const uint16_t before = viewer.repeatPos;
    Press(shipped, {Plain('r')});
    EXPECT_GT(viewer.repeatPos, before) << "R number " << repeat;
    std::string shown = HighlightedText(shipped);
    for (char& c : shown) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(shown, word) << "R number " << repeat;
  }
  EXPECT_EQ(shipped.output->find(kNotFound), std::string::npos) << *shipped.output;
}

// The demo's gallery: its contents link leads to the gallery's heading, and
// each PgDn from there shows the next piece whole, from the line of shade
// above it to the line of shade below it. Pages overlap by one line, so the
// shade lines must stand exactly one page step, 22 lines, apart.
TEST(ShippedDemo, EachGalleryPieceStandsWholeOnItsPage) {
  PackedIssue demo;
  demo.Load("zine80-demo");
  ASSERT_TRUE(demo.found) << demo.error;
  std::vector<std::string> lines = demo.BodyLines();
  // The heading's frame starts on the line above its =4= tag.
  int heading = 0;
  for (size_t i = 0; i < lines.size() && heading == 0; ++i) {
    if (lines[i].find("=4=") != std::string::npos) heading = static_cast<int>(i);
  }
  ASSERT_GT(heading, 0) << "no gallery heading (=4=) in the demo";
  // A shade line: light shade (B0h) across the screen and nothing else.
  std::vector<int> shades;
  for (size_t i = static_cast<size_t>(heading); i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (std::count(line.begin(), line.end(), '\xB0') >= 70 &&
        line.find_first_not_of(std::string(" \xB0")) == std::string::npos) {
      shades.push_back(static_cast<int>(i + 1));
    }
  }
  ASSERT_EQ(shades.size(), 5u) << "four pieces, each between two shade lines";

  SimRun run = demo.Start();
  Press(run, {Plain('4')});
  ASSERT_EQ(viewer.lastLine, heading + 22) << "link 4 does not show the gallery's heading on top";
  for (size_t piece = 0; piece + 1 < shades.size(); ++piece) {
    Press(run, {Named("PgDn")});
    int top = viewer.lastLine - 22;
    EXPECT_EQ(top, shades[piece]) << "piece " << piece + 1 << " does not start the page";
    EXPECT_EQ(viewer.lastLine, shades[piece + 1]) << "piece " << piece + 1 << " runs past its page";
    for (int row = 2; row <= 24; ++row) {
      EXPECT_EQ(Row(run, row), FullRow(Shown(lines[static_cast<size_t>(top + row - 3)])))
          << "piece " << piece + 1 << ", row " << row;
    }
    EXPECT_NE(RowTrimmed(run, 3), "") << "piece " << piece + 1 << " has no title under its shade";
  }
}

}  // namespace
