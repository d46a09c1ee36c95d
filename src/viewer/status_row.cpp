/*
 * Paints the bottom row in its three uses and tells the machine which one it now shows and how
 * wide it is. A message or a question borrows the row for a while, then puts the key help back.
 */
#include "viewer/status_row.h"

#include "console/console.h"
#include "console/screen_cells.h"
#include "machine/machine.h"
#include "viewer/document_block.h"
#include "viewer/viewer_state.h"

void ShowHelpBar() {
  ShortString text = Replicate(' ', 17);
  Append(text, Str("\"F\"ind, \"R\"epeat, "));
  AppendChar(text, 0x18);  // up arrow
  AppendChar(text, '/');
  AppendChar(text, 0x19);  // down arrow
  Append(text, Str(", PgUp/PgDn, Hm/End, Esc to exit, L:  "));
  WriteAt(1, kStatusRow, barAttr, text);
  // The 17 leading blanks keep columns 9..17 free for these nine characters, so "F"ind stands at
  // column 18 either way.
  if (printAllowed || fileAllowed) WriteAt(9, kStatusRow, barAttr, Str("\"P\"rint, "));
  machine->StatusRowShows(StatusRowUse::HelpBar, 80);
}

void ShowTimedMessage(const ShortString& message) {
  ShortString text = message;
  AppendChar(text, ' ');
  WriteAt(1, kStatusRow, kMessageAttr, text);
  machine->StatusRowShows(StatusRowUse::Message, text.length);
  Delay(2000);
  ShowHelpBar();
}

bool AskYesNo(const ShortString& question) {
  ShortString text = question;
  Append(text, Str(" ? (Y/N) "));
  WritePrompt(text);
  machine->StatusRowShows(StatusRowUse::Question, text.length);
  uint8_t key;
  do {
    key = UpperCaseChar(ReadRawKey());
  } while (key != 'Y' && key != 'N');
  ShowHelpBar();
  return key == 'Y';
}
