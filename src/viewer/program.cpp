#include "viewer/program.h"

#include "console/console.h"
#include "console/keyboard.h"
#include "console/screen_cells.h"
#include "viewer/document_block.h"
#include "viewer/document_check.h"
#include "viewer/viewer.h"

void RunProgram() {
  // The one thing checked before the screen is touched: a damaged block
  // would send the painter outside the text.
  const DocumentBlock& block = TheDocument();
  char message[200];
  if (!CheckDocument(block.text, TextLengthOf(block), message, sizeof message)) {
    RefuseToRun(message);
  }
  StartConsole();
  DetectVideo();
  ResetMouse();
  StartCursor();
  ViewDocument();
}
