// ScanForMatch passes over most bytes many at a time. Whatever the text, it
// must end exactly where stepping through the body one byte at a time ends
// (ScanByteByByte, the reference rule): the same answer, position, pattern
// index and match. Both run over random bodies rich in what the shortcuts
// must not miss: style codes inside words, link marks with and without
// digits (a wanted digit may be hidden), runs that restart, both cases, signs
// one bit away from a letter, and bodies that fill the whole block up to
// their last byte.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "console/console.h"
#include "console/screen_cells.h"
#include "search/scan_rule.h"
#include "search/search.h"
#include "search/search_support.h"
#include "viewer/document_block.h"
#include "viewer/viewer.h"

namespace {

// The characters that a match from `start` to `end` shows: its bytes without
// the style codes and hidden targets.
std::string Shown(uint16_t start, uint16_t end) {
  std::string s;
  for (uint16_t p = start; p <= end;) {
    uint8_t b = TextAt(p);
    if (b == kLinkMark) {
      ++p;
      while (p <= end && IsStyleCode(TextAt(p))) ++p;
      while (p <= end && IsDigitChar(TextAt(p))) ++p;
    } else {
      if (!IsStyleCode(b)) s += static_cast<char>(b);
      ++p;
    }
  }
  return s;
}

class RandomBodies {
 public:
  explicit RandomBodies(uint32_t seed) : rng_(seed) {}

  int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  // A body of about `size` bytes after a header line.
  std::string Document(size_t size) {
    static const std::string kPlain = "aaaabbbAABc129 @`[{~\t\xC4";
    static const std::string kStyles = "\x03\x04\x05\x06\x10\x11";
    std::string doc = "pT\r";
    size_t lineStart = doc.size();
    while (doc.size() < size) {
      int roll = Below(100);
      if (roll < 80) {
        doc += kPlain[static_cast<size_t>(Below(static_cast<int>(kPlain.size())))];
      } else if (roll < 88) {
        doc += kStyles[static_cast<size_t>(Below(static_cast<int>(kStyles.size())))];
      } else if (roll < 95) {
        // A link mark: maybe style codes, maybe digits, maybe another mark.
        doc += kMark;
        if (Below(3) == 0) doc += kStyles[static_cast<size_t>(Below(6))];
        for (int n = Below(5); n > 0; --n) doc += static_cast<char>('0' + Below(3));
      } else {
        doc += '\r';
      }
      // Lines short enough for a highlight to stay on the screen.
      if (doc.back() == '\r') lineStart = doc.size();
      if (doc.size() - lineStart >= 30) {
        doc += '\r';
        lineStart = doc.size();
      }
    }
    if (doc.size() > kTextCapacity - 1) doc.resize(kTextCapacity - 1);
    return doc;
  }

  // Either a piece of the body's own printable bytes (so that it matches
  // somewhere, or nearly), or a short run of the commonest letters.
  std::string Pattern(const std::string& doc) {
    std::string p;
    if (Below(2) == 0) {
      size_t from = 3 + static_cast<size_t>(Below(static_cast<int>(doc.size() - 3)));
      size_t want = 1 + static_cast<size_t>(Below(Below(4) == 0 ? 28 : 6));
      for (size_t i = from; i < doc.size() && p.size() < want; ++i) {
        uint8_t b = static_cast<uint8_t>(doc[i]);
        if (b >= 32 && b <= 125) p += static_cast<char>(b);
      }
    }
    if (p.empty()) {
      static const std::string kLetters = "aAbB1 ";
      for (int n = 1 + Below(6); n > 0; --n) p += kLetters[static_cast<size_t>(Below(6))];
    }
    return p;
  }

 private:
  std::mt19937 rng_;
};

// Runs both scans from `startPos` and reports the first difference.
void ExpectSameScan(SimRun& run, const std::string& doc, const std::string& pattern,
                    uint16_t startPos) {
  SearchPattern = Str(pattern.c_str());
  ScanState want = ScanByteByByte(SearchPattern, startPos);
  bool found = ScanForMatch(startPos);
  SCOPED_TRACE("pattern '" + pattern + "' from " + std::to_string(startPos) + " in a body of " +
               std::to_string(doc.size()) + " bytes");
  ASSERT_EQ(found, !want.notFound);
  ASSERT_EQ(viewer.scanPos, want.pos);
  ASSERT_EQ(viewer.patternIndex, want.index);
  ASSERT_EQ(viewer.notFound, want.notFound);
  if (!found) return;
  // The highlight shows where the scan thinks the match began.
  viewer.repeatPos = viewer.scanPos;
  run->RunPart([] { HighlightMatch(12, 0x1A); });
  std::string highlighted;
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      if (run->AttrAt(col, row) == 0x1A) highlighted += static_cast<char>(run->CharAt(col, row));
    }
  }
  ASSERT_EQ(highlighted, Shown(want.attemptStart, want.pos));
}

TEST(ScanForMatch, AgreesWithTheStepByStepRuleOnRandomBodies) {
  RandomBodies random(80);
  for (int body = 0; body < 1500; ++body) {
    // Mostly short bodies, some long ones, and now and then one that fills
    // the block.
    int roll = random.Below(50);
    size_t size = roll == 0   ? kTextCapacity - 1
                  : roll < 10 ? 2000 + static_cast<size_t>(random.Below(6000))
                              : 4 + static_cast<size_t>(random.Below(300));
    std::string doc = random.Document(size);
    for (int p = 0; p < 6; ++p) {
      std::string pattern = random.Pattern(doc);
      LoadDocument(doc);
      SimRun run = StartViewer();
      uint16_t from = static_cast<uint16_t>(viewer.bodyStart - 1);
      if (p % 2 == 1) from = static_cast<uint16_t>(from + random.Below(viewer.textEnd - from + 1));
      ExpectSameScan(run, doc, pattern, from);
      if (HasFatalFailure()) return;
    }
  }
}

// The ends of the body, where the scan must fall back to single bytes.
TEST(ScanForMatch, AgreesWithTheStepByStepRuleAtTheEndOfAFullBlock) {
  std::string filler(kTextCapacity - 1 - 3, 'a');
  for (size_t i = 60; i < filler.size(); i += 61) filler[i] = '\r';
  struct EndCase {
    const char* name;
    std::string tail;
    std::string pattern;
  };
  const EndCase cases[] = {
      {"MatchInLastByte", "xyz", "z"},
      {"MatchEndsInLastByte", "the cat", "cat"},
      {"AttemptRunsOffTheEnd", "the ca", "cat"},
      {"MarkHidesTheLastDigits", "see 3" + kMark + "12", "2"},
      {"MarkAsLastByte", "cat" + kMark, "cat"},
      {"StyleCodeInsideLastWord", "ca\x06t", "cat"},
      {"LongPatternOverFiller", "aaaab", std::string(27, 'a') + "b"},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string doc = "pT\r" + filler;
    doc.replace(doc.size() - c.tail.size(), c.tail.size(), c.tail);
    LoadDocument(doc);
    SimRun run = StartViewer();
    ASSERT_EQ(viewer.textEnd, kTextCapacity - 1);
    for (uint16_t from :
         {static_cast<uint16_t>(viewer.bodyStart - 1), static_cast<uint16_t>(viewer.textEnd - 40),
          static_cast<uint16_t>(viewer.textEnd - 1)}) {
      ExpectSameScan(run, doc, c.pattern, from);
    }
  }
}

}  // namespace
