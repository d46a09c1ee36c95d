// zine80 in a browser: the issue reader on the web PC. The page script
// (page.js) calls the functions below; everything it shows comes from here.
#include <emscripten.h>

#include <cstddef>
#include <cstdint>

#include "machine/cp437.h"
#include "machine/key_codes.h"
#include "machine/web/dom_keys.h"
#include "machine/web/web_machine.h"
#include "pictures/screen_picture.h"
#include "viewer/document_block.h"
#include "viewer/program.h"
#include "viewer/viewer.h"

namespace {

WebMachine* web = nullptr;

constexpr int kWidth = 720;  // the widest picture: 80 x 25 cells of 9 x 16 dots
constexpr int kPixels = kWidth * kPictureHeight;
uint8_t indices[kPixels];
uint32_t rgba[kPixels];  // the canvas's ImageData, little-endian R G B A
// A keydown's KeyboardEvent.key, UTF-8 and NUL-terminated, as the page
// writes it before it calls zine80_key.
char keyText[64];

constexpr uint16_t kDown = WordOf(Key::Down);
constexpr uint16_t kUp = WordOf(Key::Up);

}  // namespace

extern "C" {

// The buffer that the page writes a keydown's key text into.
EMSCRIPTEN_KEEPALIVE char* zine80_key_text() {
  return keyText;
}

// A keydown, its key text in zine80_key_text(): true when the page takes it
// (and its default action is stopped), false when it stays the browser's.
// The page calls this raw export inside its key handler, while the program
// is suspended in a wait: nothing here may wait, so the answer is there at
// once.
EMSCRIPTEN_KEEPALIVE int zine80_key(int modifiers) {
  keyText[sizeof keyText - 1] = 0;
  uint16_t word = 0;
  if (!BiosWordForDomKey(keyText, modifiers, word)) return 0;
  web->QueueKey(word);
  return 1;
}

// Wheel notches and swipes: `lines` lines down (up when negative), as the
// Down and Up keys.
EMSCRIPTEN_KEEPALIVE void zine80_scroll(int lines) {
  for (int i = 0; i < lines; ++i) web->QueueKey(kDown);
  for (int i = 0; i > lines; --i) web->QueueKey(kUp);
}

// A click or tap on the cell at `col`, `row` (0-based), for the viewer to
// make of it what it will. False when the key buffer is full and it is lost.
EMSCRIPTEN_KEEPALIVE int zine80_click(int col, int row) {
  FrontEndEvent event;
  event.kind = EventKind::Click;
  event.col = static_cast<uint8_t>(col + 1);
  event.row = static_cast<uint8_t>(row + 1);
  return web->TypeEvent(event) ? 1 : 0;
}

// The browser's Back (back != 0) or Forward to an address that names body
// line `line` (0: none).
EMSCRIPTEN_KEEPALIVE int zine80_history(int back, int line) {
  FrontEndEvent event;
  event.kind = back != 0 ? EventKind::Back : EventKind::Forward;
  event.line = static_cast<uint16_t>(line);
  return web->TypeEvent(event) ? 1 : 0;
}

// The cells that show a link's digit (row * 80 + column, reading order), as
// the viewer told them after its last repaint, and how many.
EMSCRIPTEN_KEEPALIVE const uint16_t* zine80_link_cells() {
  return web->LinkCells();
}
EMSCRIPTEN_KEEPALIVE int zine80_link_cell_count() {
  return web->LinkCellCount();
}
// What the status row does: 0 the help bar, 1 a message, 2 a question, 3 a
// field, plus 100h times the columns it takes.
EMSCRIPTEN_KEEPALIVE int zine80_status_row() {
  return static_cast<int>(web->StatusRow()) | web->StatusRowColumns() << 8;
}
// The row (0-based) whose text names the screen, or -1.
EMSCRIPTEN_KEEPALIVE int zine80_title_row() {
  return web->Layout().titleRow - 1;
}

// The picture's width for the PC's adapter: 720 (VGA, monochrome) or 640
// (CGA) by 400.
EMSCRIPTEN_KEEPALIVE int zine80_picture_width() {
  return PictureWidth(web->Adapter());
}

// The screen as RGBA for the canvas, the cursor and the blinking text in
// the phases given; returns zine80_picture_width() x 400 pixels.
EMSCRIPTEN_KEEPALIVE const uint32_t* zine80_render(int cursorPhase, int blinkPhase) {
  ScreenState screen = web->Screen();
  screen.cursorVisible = screen.cursorVisible && cursorPhase != 0;
  screen.blinkOn = blinkPhase != 0;
  RenderScreen(screen, web->Adapter(), indices);
  uint32_t colours[16];
  for (int i = 0; i < 16; ++i) {
    colours[i] = 0xFF000000u | (static_cast<uint32_t>(kVgaPalette[i][2]) << 16) |
                 (static_cast<uint32_t>(kVgaPalette[i][1]) << 8) | kVgaPalette[i][0];
  }
  const int pixels = PictureWidth(web->Adapter()) * kPictureHeight;
  for (int i = 0; i < pixels; ++i) rgba[i] = colours[indices[i]];
  return rgba;
}

// The 4,000 bytes of the screen, and whether bit 7 blinks.
EMSCRIPTEN_KEEPALIVE const uint8_t* zine80_cells() {
  return web->Cells();
}
// The cursor's cell (row * 80 + column), plus 10000h when it is shown.
EMSCRIPTEN_KEEPALIVE int zine80_cursor() {
  const ScreenState screen = web->Screen();
  return (screen.cursorVisible ? 0x10000 : 0) | (screen.cursorRow * kScreenCols + screen.cursorCol);
}
EMSCRIPTEN_KEEPALIVE int zine80_blink_enabled() {
  return web->BrightBackgrounds() ? 0 : 1;
}
// What the header allows: 0 no printing, 1 the printer, 2 the
// printer or a file (the P key then asks which first).
EMSCRIPTEN_KEEPALIVE int zine80_print_rights() {
  return fileAllowed ? 2 : printAllowed ? 1 : 0;
}
// The glyph of each byte as Unicode, for the page's text layer.
EMSCRIPTEN_KEEPALIVE const uint16_t* zine80_cp437() {
  return kCp437ToUnicode;
}

}  // extern "C"

int main() {
  static WebMachine page;
  web = &page;
  machine = &page;
  RunProgram();
}
