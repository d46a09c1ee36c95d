#include "output/print_dialogue.h"

#include "console/console.h"
#include "console/line_editor.h"
#include "console/screen_cells.h"
#include "console/text_file.h"
#include "machine/key_codes.h"
#include "machine/machine.h"
#include "output/output_channel.h"
#include "viewer/document_block.h"
#include "viewer/status_row.h"
#include "viewer/viewer_state.h"

namespace {

constexpr uint8_t kEndFillLines = 60;  // text lines that the last page is filled to
constexpr int32_t kDefaultPageLength = 66;
// Lines of a page that are not text: the six header lines and the six that
// the form feed passes over.
constexpr int32_t kPageOverhead = 12;

bool pauseEachPage = false;

// The prompt, and what the status row does now for the front end: `columns`
// takes in the field after a field's prompt.
void ShowPrompt(const char* text, StatusRowUse use, uint8_t columns) {
  const ShortString prompt = Str(text);
  WritePrompt(prompt);
  machine->StatusRowShows(use, columns > prompt.length ? columns : prompt.length);
}

// Reads keys until P, F or Esc; p and f count too, and so does an extended
// key whose scan code is one of them (the Down arrow is P).
uint8_t ReadDestinationKey() {
  for (;;) {
    uint8_t key = UpperCaseChar(ReadRawKey());
    if (key == 'P' || key == 'F' || key == kEsc) return key;
  }
}

// The page-length field until it gives 13..199 with Enter. False after Esc,
// with pageLength as the last refused text left it.
bool AskPageLength() {
  ShowPrompt("Printing page length:  ", StatusRowUse::Field, 24 + 5 - 1);
  for (;;) {
    ShortString text = EditField(24, kStatusRow, FormatNumber(viewer.pageLength), 5, editAccepted);
    drawAttr = normalAttr;
    if (editAccepted == 0) return false;
    int32_t value = 0;
    uint16_t errorPos = 0;
    ParseNumber(text, value, errorPos);
    viewer.pageLength = errorPos != 0 ? kDefaultPageLength : value;
    if (errorPos == 0 && viewer.pageLength >= 13 && viewer.pageLength <= 199) return true;
  }
}

// Printer set-up up to the page-length command. False when the run ends here.
bool StartPrinter() {
  if (!AskPageLength()) return false;
  ShowHelpBar();
  pauseEachPage = AskYesNo(Str("Pause after each page"));
  ShowPrintingBanner();
  // A printer that cannot be opened, or that fails the page length, is
  // reported at the first byte of the body (the failure stays pending).
  AssignFile(OutputChannel, Str("LPT1"));
  CreateFile(OutputChannel);
  SendPageLength(static_cast<uint8_t>(viewer.pageLength));
  return true;
}

// File set-up up to the created file. False when the run ends here.
bool StartFile() {
  ShowPrompt("Send to file: ", StatusRowUse::Field, 15 + 28 - 1);
  ShortString name = EditField(15, kStatusRow, Str("OUTFILE"), 28, editAccepted);
  drawAttr = normalAttr;
  if (editAccepted == 0) return false;
  ShowHelpBar();
  AssignFile(OutputChannel, name);
  OpenExisting(OutputChannel);
  // Any entry of that name but a folder is a file that exists, readable or
  // not; a name whose test fails (no entry, a folder, a folder on the way
  // that may not be searched) counts as no file.
  if (IOResultCode() == 0) {
    CloseChannel();
    if (!AskYesNo(Str("File already exists.  Overwrite"))) return false;
  }
  CreateFile(OutputChannel);
  if (IOResultCode() != 0) {
    ShowTimedMessage(Str("File not found"));
    return false;
  }
  ShowPrompt("  SENDING TO FILE ", StatusRowUse::Message, 0);
  return true;
}

void ReportPrinterNotReady() {
  SoundBell();
  ShowTimedMessage(Str("   PRINTER NOT READY   "));
}

// A write that failed ends the run: on a file "Out of disk space" (what was
// written before stays in it); on the printer "PRINTER NOT READY", and the
// printer gets no more bytes, so that one that stalls costs one timeout and
// not one per byte. The keys typed while the printer was waited for are the
// print run's, as every key typed during output is: an Esc meant to cancel
// must not reach the viewer and end it.
void ReportOutputFailure() {
  if (fileMode) {
    SoundBell();
    ShowTimedMessage(Str("Out of disk space"));
    return;
  }
  while (KeyPressed()) ReadRawKey();
  ReportPrinterNotReady();
}

// The link mark, the style codes after it (emitted) and its digits (not).
// Returns the position of the byte after them; never reads past the body.
// A style code whose output failed stops it there, with outputError set.
uint16_t SkipLinkMark(uint16_t pos) {
  ++pos;
  while (pos <= viewer.textEnd && IsStyleCode(TextAt(pos))) {
    EmitChar(TextAt(pos));
    if (outputError) return pos;
    ++pos;
  }
  while (pos <= viewer.textEnd && IsDigitChar(TextAt(pos))) ++pos;
  return pos;
}

// The break after a full page: the form feed, the next page's number, the
// question when each page pauses, the new page's header. False, with the
// channel closed, when the answer stops the output.
bool StartNextPage() {
  if (!fileMode) SendFormFeed();
  ++viewer.pageNumber;
  if (pauseEachPage) {
    if (!AskYesNo(Str("Continue with next page"))) {
      CloseChannel();
      return false;
    }
    ShowPrintingBanner();
  }
  if (!fileMode) PrintPageHeader();
  viewer.linesOnPage = 0;
  return true;
}

// The body, from bodyStart to textEnd, with the page breaks of the printer
// (counted in file mode too). Every way out closes the channel.
// NOLINTNEXTLINE(readability-function-cognitive-complexity): follows the print run step by step
void SendBody() {
  viewer.linesOnPage = 0;
  viewer.midLine = false;
  viewer.pageNumber = 1;
  if (!fileMode) PrintPageHeader();
  const int32_t linesPerPage = viewer.pageLength - kPageOverhead;
  uint16_t pos = viewer.bodyStart;
  while (pos <= viewer.textEnd) {
    // Keys typed during output are used up here; only Esc means something.
    if (KeyPressed() && ReadRawKey() == kEsc) {
      ShowHelpBar();
      CloseChannel();
      return;
    }
    if (viewer.linesOnPage == linesPerPage && !viewer.midLine && !StartNextPage()) return;
    if (TextAt(pos) == kLinkMark) {
      pos = SkipLinkMark(pos);
      if (outputError) {
        ReportOutputFailure();
        CloseChannel();
        return;
      }
      // A mark at the very end hides the rest of the body: nothing after it
      // belongs to the document.
      if (pos > viewer.textEnd) break;
    }
    uint8_t b = TextAt(pos);
    EmitChar(b);
    if (outputError) {
      ReportOutputFailure();
      CloseChannel();
      return;
    }
    viewer.midLine = b != kCR;
    if (b == kCR) ++viewer.linesOnPage;
    ++pos;
  }
  if (!fileMode) {
    for (uint16_t n = viewer.linesOnPage; n < kEndFillLines; ++n) FileWriteLine(OutputChannel);
  }
  // The last part of a file reaches the disk only now, and a failure of the
  // printer among the end fill shows only now: an output whose end was lost
  // must not pass for a complete one.
  if (CloseChannel() != 0) ReportOutputFailure();
}

}  // namespace

void ShowPrintingBanner() {
  ShowPrompt("  PRINTING (press Esc to cancel)  ", StatusRowUse::Message, 0);
}

void PrintDocument() {
  pauseEachPage = false;
  if (fileAllowed) {
    ShowPrompt("Send to \"P\"rinter or \"F\"ile ", StatusRowUse::Question, 0);
    uint8_t key = ReadDestinationKey();
    if (key == kEsc) return;
    fileMode = key == 'F';
    ShowHelpBar();
  } else {
    fileMode = false;
  }
  if (!fileMode) {
    if (!PrinterReady()) {
      ReportPrinterNotReady();
      return;
    }
    if (!StartPrinter()) return;
  } else if (!StartFile()) {
    return;
  }
  SendBody();
}
