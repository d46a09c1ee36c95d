#include "search/links.h"

#include "console/console.h"
#include "viewer/document_block.h"
#include "viewer/painter.h"
#include "viewer/status_row.h"
#include "viewer/viewer.h"

namespace {

constexpr int kTargetDigits = 4;

// The top lines of the pages that links left, oldest first; the oldest is
// forgotten when a link is followed with the list full.
uint16_t backTops[kBackDepth];
int backCount = 0;

void RememberPage(uint16_t top) {
  if (backCount == kBackDepth) {
    for (int i = 1; i < kBackDepth; ++i) backTops[i - 1] = backTops[i];
    --backCount;
  }
  backTops[backCount++] = top;
}

// Paints the page whose top row shows line `top`.
void ShowPageFrom(uint16_t top) {
  viewer.lastLine = static_cast<uint16_t>(top - 1);
  viewer.nextPos = viewer.lineStarts[top];
  PaintPage();
}

}  // namespace

void FollowLink(uint8_t digit) {
  // The page's top line, then byte by byte in reading order until the end of
  // its 23rd row or of the document: the first link with this digit wins.
  const uint16_t top = static_cast<uint16_t>(viewer.lastLine - (kPageRows - 1));
  uint16_t p = viewer.lineStarts[top];
  int lineEnds = 0;
  uint16_t q = 0;
  bool isLink = false;
  while (!isLink) {
    if (p > viewer.textEnd) return;
    uint8_t b = TextAt(p);
    if (b == kCR && ++lineEnds == kPageRows) return;
    if (b != digit) {
      ++p;
      continue;
    }
    // Style codes may stand between the visible digit and its LinkMark.
    q = static_cast<uint16_t>(p + 1);
    while (q <= viewer.textEnd && IsStyleCode(TextAt(q))) ++q;
    if (q <= viewer.textEnd && TextAt(q) == kLinkMark) {
      isLink = true;
    } else {
      p = q;  // a plain digit; the byte after it is examined like any other
    }
  }

  // Every digit of the target is hidden, but only the first four count.
  ShortString targetText;
  ++q;
  while (q <= viewer.textEnd && IsDigitChar(TextAt(q))) {
    if (targetText.length < kTargetDigits) AppendChar(targetText, TextAt(q));
    ++q;
  }
  int32_t target = 0;
  uint16_t errorPos = 0;
  ParseNumber(targetText, target, errorPos);
  if (errorPos == 0 && target >= 1 && target <= viewer.lineCount) {
    RememberPage(top);
    ShowPageFrom(static_cast<uint16_t>(target));
  } else {
    SoundBell();
    ShowTimedMessage(Str("Invalid line number"));
  }
}

void ForgetLinksFollowed() {
  backCount = 0;
}

void GoBack() {
  if (backCount == 0) return;
  ShowPageFrom(backTops[--backCount]);
}
