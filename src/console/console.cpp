#include "console/console.h"

#include "console/screen_cells.h"
#include "machine/digits.h"
#include "machine/machine.h"
#include "machine/screen.h"

uint8_t drawAttr = 0x07;

namespace {

// The window, in 1-based screen coordinates.
uint8_t winLeft = 1, winTop = 1, winRight = kScreenCols, winBottom = kScreenRows;
// drawAttr as the program found it.
uint8_t startAttr = 0x07;
// The scan code of an extended key whose zero byte ReadRawKey has returned.
bool scanPending = false;
uint8_t pendingScan = 0;

// The cursor in 0-based screen coordinates, from the BIOS.
void ReadCursor(uint8_t& col, uint8_t& row) {
  Registers r;
  r.ax = 0x0300;  // read cursor position and shape, page 0
  machine->VideoBios(r);
  col = r.Dl();
  row = r.Dh();
}

void PlaceCursor(uint8_t col, uint8_t row) {
  Registers r;
  r.ax = 0x0200;  // set cursor position, page 0
  r.dx = static_cast<uint16_t>((row << 8) | col);
  machine->VideoBios(r);
}

// Scrolls the window's rows from `fromRow` (0-based screen row) to its bottom
// by one line: up (function 06h) or down (07h), the freed row in drawAttr.
void ScrollWindowPart(uint8_t fromRow, bool up) {
  Registers r;
  r.ax = static_cast<uint16_t>(((up ? 0x06 : 0x07) << 8) | 1);
  r.bx = static_cast<uint16_t>(drawAttr << 8);
  r.cx = static_cast<uint16_t>((fromRow << 8) | (winLeft - 1));
  r.dx = static_cast<uint16_t>(((winBottom - 1) << 8) | (winRight - 1));
  machine->VideoBios(r);
}

// Teletype output of one byte at (col, row), 0-based screen coordinates.
void PutByte(uint8_t b, uint8_t& col, uint8_t& row) {
  switch (b) {
    case 7:
      machine->Bell();
      return;
    case 8:
      if (col > winLeft - 1) --col;
      break;
    case 13:
      col = static_cast<uint8_t>(winLeft - 1);
      break;
    case 10:
      if (row < winBottom - 1) {
        ++row;
      } else {
        ScrollWindowPart(static_cast<uint8_t>(winTop - 1), true);
      }
      break;
    default: {
      ShortString one;
      one.length = 1;
      one.bytes[0] = b;
      WriteAt(static_cast<uint8_t>(col + 1), static_cast<uint8_t>(row + 1), drawAttr, one);
      if (col < winRight - 1) {
        ++col;
      } else {
        col = static_cast<uint8_t>(winLeft - 1);
        if (row < winBottom - 1) {
          ++row;
        } else {
          ScrollWindowPart(static_cast<uint8_t>(winTop - 1), true);
        }
      }
      break;
    }
  }
  machine->ConsoleEcho(b);
}

void WriteBytes(const uint8_t* bytes, int n) {
  uint8_t col, row;
  ReadCursor(col, row);
  for (int i = 0; i < n; ++i) PutByte(bytes[i], col, row);
  PlaceCursor(col, row);
}

// Ctrl-Break: a caret, C and a line end, then exit code 255. The viewer's
// shut-down does not run.
[[noreturn]] void BreakOut() {
  static const uint8_t kCaretC[] = {'^', 'C', 13, 10};
  WriteBytes(kCaretC, 4);
  Halt(255);
}

void CheckBreak() {
  if (machine->BreakPending()) BreakOut();
}

}  // namespace

void StartConsole() {
  winLeft = 1;
  winTop = 1;
  winRight = kScreenCols;
  winBottom = kScreenRows;
  scanPending = false;
  Registers r;
  r.ax = 0x0800;  // character and attribute under the cursor, page 0
  machine->VideoBios(r);
  startAttr = static_cast<uint8_t>(r.Ah() & 0x7F);
  drawAttr = startAttr;
}

void SetTextMode() {
  Registers r;
  r.ax = 0x0003;  // 80 x 25 colour text; the BIOS clears the screen
  machine->VideoBios(r);
  winLeft = 1;
  winTop = 1;
  winRight = kScreenCols;
  winBottom = kScreenRows;
  drawAttr = startAttr;
  PlaceCursor(0, 0);
}

void SetWindow(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom) {
  if (left < 1 || top < 1 || right > kScreenCols || bottom > kScreenRows || left > right ||
      top > bottom) {
    return;
  }
  winLeft = left;
  winTop = top;
  winRight = right;
  winBottom = bottom;
  PlaceCursor(static_cast<uint8_t>(left - 1), static_cast<uint8_t>(top - 1));
}

void InsertLine() {
  uint8_t col, row;
  ReadCursor(col, row);
  ScrollWindowPart(row, false);
}

void DeleteLine() {
  uint8_t col, row;
  ReadCursor(col, row);
  ScrollWindowPart(row, true);
}

void GotoCell(uint8_t col, uint8_t row) {
  if (col < 1 || row < 1 || col > winRight - winLeft + 1 || row > winBottom - winTop + 1) return;
  PlaceCursor(static_cast<uint8_t>(winLeft + col - 2), static_cast<uint8_t>(winTop + row - 2));
}

uint8_t WhereColumn() {
  uint8_t col, row;
  ReadCursor(col, row);
  return static_cast<uint8_t>(col - (winLeft - 1) + 1);
}

uint8_t WhereRow() {
  uint8_t col, row;
  ReadCursor(col, row);
  return static_cast<uint8_t>(row - (winTop - 1) + 1);
}

void SetCursorPos(uint8_t col, uint8_t row) {
  GotoCell(col, row);
}

uint8_t CursorCol() {
  return WhereColumn();
}

uint8_t CursorRow() {
  return WhereRow();
}

void ConsoleWrite(const ShortString& text) {
  CheckBreak();
  WriteBytes(text.bytes, text.length);
}

void ConsoleWriteText(const char* text) {
  ConsoleWrite(Str(text));
}

void ConsoleWriteNumber(int32_t n, int width) {
  ShortString digits = FormatNumber(n);
  ShortString text;
  for (int i = digits.length; i < width && text.length < 255; ++i) AppendChar(text, ' ');
  Append(text, digits);
  ConsoleWrite(text);
}

void ConsoleWriteLine() {
  static const uint8_t kCrLf[] = {13, 10};
  ConsoleWrite(Str(kCrLf, 2));
}

void SoundBell() {
  static const uint8_t kBel[] = {7};
  ConsoleWrite(Str(kBel, 1));
}

void Delay(uint16_t ms) {
  machine->Sleep(ms);
}

namespace {

// The printer status bits that PrinterReady looks at, and what they must say.
constexpr uint8_t kPrinterNotBusy = 0x80;
constexpr uint8_t kPrinterPaperOut = 0x20;
constexpr uint8_t kPrinterSelected = 0x10;
constexpr uint8_t kPrinterIoError = 0x08;
constexpr uint8_t kPrinterLooked =
    kPrinterNotBusy | kPrinterPaperOut | kPrinterSelected | kPrinterIoError;

}  // namespace

bool PrinterReady() {
  return (machine->PrinterStatus(0) & kPrinterLooked) == (kPrinterNotBusy | kPrinterSelected);
}

bool KeyPressed() {
  return scanPending || machine->KeyWaiting();
}

uint8_t ReadRawKey() {
  CheckBreak();
  if (scanPending) {
    scanPending = false;
    return pendingScan;
  }
  uint16_t word = machine->ReadKey();
  CheckBreak();
  uint8_t ascii = static_cast<uint8_t>(word & 0xFF);
  if (ascii == 0) {
    scanPending = true;
    pendingScan = static_cast<uint8_t>(word >> 8);
  }
  return ascii;
}

namespace {

// Finds word n (1-based) of the command tail; false when there is none.
bool FindWord(int n, const char*& start, int& length) {
  const char* p = machine->CommandTail();
  int count = 0;
  while (*p) {
    while (*p && static_cast<uint8_t>(*p) <= 0x20) ++p;
    if (!*p) break;
    const char* s = p;
    while (*p && static_cast<uint8_t>(*p) > 0x20) ++p;
    if (++count == n) {
      start = s;
      length = static_cast<int>(p - s);
      return true;
    }
  }
  return false;
}

}  // namespace

int ArgumentCount() {
  int n = 0;
  const char* start;
  int length;
  while (FindWord(n + 1, start, length)) ++n;
  return n;
}

ShortString ArgumentText(int n) {
  const char* start;
  int length;
  if (!FindWord(n, start, length)) return ShortString{};
  return Str(reinterpret_cast<const uint8_t*>(start), static_cast<size_t>(length));
}

// The number conversion in one pass, as the position i walks the text:
// spaces, a sign, "$", the digits (each checked against the range as it
// comes), then the position of the first byte not taken.
// NOLINTNEXTLINE(readability-function-cognitive-complexity)
void ParseNumber(const ShortString& text, int32_t& value, uint16_t& errorPos) {
  value = 0;
  int n = text.length;
  int i = 1;
  while (i <= n && text.At(i) == ' ') ++i;
  bool negative = false;
  if (i <= n && (text.At(i) == '+' || text.At(i) == '-')) {
    negative = text.At(i) == '-';
    ++i;
  }
  bool hex = false;
  if (i <= n && text.At(i) == '$') {
    hex = true;
    ++i;
  }
  int firstDigit = i;
  uint64_t magnitude = 0;
  for (; i <= n; ++i) {
    int digit = HexDigitValue(static_cast<char>(text.At(i)));
    if (digit < 0 || (!hex && digit > 9)) break;
    magnitude = magnitude * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
    // Hexadecimal takes the 32 bits as they stand; decimal must fit a
    // signed 32-bit number.
    uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    if (magnitude > limit) {
      errorPos = static_cast<uint16_t>(i);
      return;
    }
  }
  if (i <= n || i == firstDigit) {
    errorPos = static_cast<uint16_t>(n == 0 ? 1 : i);
    return;
  }
  int64_t v = hex ? static_cast<int32_t>(static_cast<uint32_t>(magnitude))
                  : static_cast<int64_t>(magnitude);
  if (negative) v = -v;
  value = static_cast<int32_t>(v);
  errorPos = 0;
}

ShortString FormatNumber(int32_t n) {
  char digits[kDecimalDigitsMax];
  int count = FormatDecimal(n, digits);
  return Str(reinterpret_cast<const uint8_t*>(digits), static_cast<size_t>(count));
}

uint8_t UpperCaseChar(uint8_t ch) {
  return (ch >= 'a' && ch <= 'z') ? static_cast<uint8_t>(ch - 32) : ch;
}

void Halt(int code) {
  machine->Exit(code);
  __builtin_unreachable();
}

void RefuseToRun(const char* message) {
  machine->Refuse(message);
  __builtin_unreachable();
}
