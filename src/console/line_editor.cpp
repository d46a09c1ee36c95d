#include "console/line_editor.h"

#include "console/console.h"
#include "console/keyboard.h"
#include "console/screen_cells.h"
#include "machine/key_codes.h"
#include "machine/screen.h"
// The field leaves drawAttr at the viewer's normal colour role when it ends.

int16_t editAccepted = 0;
bool insertMode = true;

namespace {

// Scan codes of the extended keys that the field knows.

// The state of one EditField call. The editor is not re-entrant, so one
// record serves every call.
struct FieldState {
  ShortString offeredText;
  ShortString workText;
  int editPos;  // 1-based position in workText of the character under the cursor
  uint8_t startCol;
  uint8_t maxLen;
  bool firstKey;
};

FieldState field;

// Puts the cursor on the field's row, over the character at editPos.
void PlaceAtEditPos() {
  SetCursorPos(static_cast<uint8_t>(field.startCol + field.editPos - 1), CursorRow());
}

// EditChars: the characters a field takes, space through right brace.
bool IsEditChar(uint8_t key) {
  return key >= 32 && key <= 125;
}

void RedrawField() {
  int width = field.maxLen < kScreenCols ? field.maxLen : kScreenCols;
  ShortString display = Replicate(' ', static_cast<uint8_t>(width));
  int shown = field.workText.length < width ? field.workText.length : width;
  for (int i = 0; i < shown; ++i) display.bytes[i] = field.workText.bytes[i];
  WriteAt(field.startCol, CursorRow(), drawAttr, display);
}

void DeleteAtCursor() {
  ShortString& t = field.workText;
  if (field.editPos <= t.length) {
    for (int i = field.editPos; i < t.length; ++i) t.bytes[i - 1] = t.bytes[i];
    --t.length;
  }
  RedrawField();
}

void TypeChar(uint8_t ch) {
  ShortString& t = field.workText;
  if (insertMode && t.length >= field.maxLen) return;  // a full field drops the character
  if (insertMode) {
    for (int i = t.length; i >= field.editPos; --i) t.bytes[i] = t.bytes[i - 1];
    ++t.length;
  } else if (field.editPos > t.length) {
    ++t.length;
  }
  t.bytes[field.editPos - 1] = ch;
  if (field.editPos < field.maxLen) {
    ++field.editPos;
    PlaceAtEditPos();
  }
  RedrawField();
}

// A key with an ASCII code: a character typed, Backspace, or Esc, which
// gives back the offered text.
void PlainKey(uint8_t key) {
  if (IsEditChar(key)) {
    TypeChar(key);
  } else if (key == kBackspace) {
    if (field.editPos > 1) {
      --field.editPos;
      PlaceAtEditPos();
      DeleteAtCursor();
    }
  } else if (key == kEsc) {
    field.workText = field.offeredText;
  }
}

// An extended key, by its scan code: the cursor keys, Ins and Del.
void ExtendedKey(uint8_t scan) {
  int length = field.workText.length;
  switch (scan) {
    case kHomeScan:
      field.editPos = 1;
      PlaceAtEditPos();
      RedrawField();
      break;
    case kLeftScan:
      if (field.editPos > 1) {
        --field.editPos;
        PlaceAtEditPos();
        RedrawField();
      }
      break;
    case kRightScan:
      if (field.editPos < field.maxLen && field.editPos <= length) {
        ++field.editPos;
        PlaceAtEditPos();
        RedrawField();
      }
      break;
    case kEndScan:
      field.editPos = length < field.maxLen ? length + 1 : length;
      PlaceAtEditPos();
      RedrawField();
      break;
    case kInsScan:
      insertMode = !insertMode;
      break;
    case kDelScan:
      DeleteAtCursor();
      break;
    default:
      break;
  }
}

}  // namespace

ShortString EditField(uint8_t col, uint8_t row, const ShortString& initialText, uint8_t maxLen,
                      int16_t& accepted) {
  field.offeredText = initialText;
  field.maxLen = maxLen;
  drawAttr = kFieldAttr;
  ShowCursor();
  field.firstKey = true;
  field.workText = field.offeredText;
  // No caller offers a longer text; should one, the field edits what it can
  // show, and Esc still gives back the whole offered text.
  Truncate(field.workText, maxLen);

  SetCursorPos(col, row);
  field.startCol = CursorCol();
  RedrawField();
  int length = field.workText.length;
  field.editPos = length < maxLen ? length + 1 : maxLen;
  PlaceAtEditPos();

  uint8_t key;
  do {
    key = ReadKeyCode();
    // A click or the browser's Back or Forward means nothing in a field.
    if (extendedKey && key == kEventScan) continue;
    // The first printable key replaces the offered text as a whole.
    if (field.firstKey && !extendedKey && IsEditChar(key)) {
      field.workText.length = 0;
      field.editPos = 1;
      PlaceAtEditPos();
      RedrawField();
    }
    field.firstKey = false;

    if (!extendedKey) {
      PlainKey(key);
    } else {
      ExtendedKey(key);
    }
    // Only the code counts: an extended key whose scan code is 13 or 27 also
    // ends the field, without giving back the offered text.
  } while (key != kEnter && key != kEsc);

  accepted = key == kEnter ? 1 : 0;
  HideCursor();
  return field.workText;
}
