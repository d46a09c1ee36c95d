/*
 * Turns PC text attributes into terminal escape sequences in two stages. An attribute byte first
 * becomes a CellLook, whose colours stay VGA numbers or -1 for the terminal's default. AppendSgr
 * then compares two looks and writes only the parameters that differ, and the colour depth decides
 * there how a VGA number is spelled. The functions keep no state between calls, so the caller must
 * remember which look the terminal is in.
 */
#include "machine/terminal/terminal_colours.h"

#include <cstring>

#include "machine/digits.h"
#include "machine/terminal/terminal_sequences.h"

namespace {

constexpr uint32_t kVgaPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

bool IsEmpty(const char* s) {
  return s == nullptr || s[0] == '\0';
}

// The PC orders the colour bits blue, green, red; ANSI orders them red,
// green, blue: swap bits 0 and 2.
int AnsiIndex(int vga) {
  // Bits 1 (green) and 3 (bright) keep their place. VGA 1, blue, becomes 4; VGA 6, brown, becomes
  // 3.
  return (vga & 0x0A) | ((vga & 1) << 2) | ((vga & 4) >> 2);
}

void AppendParam(std::string& params, int n) {
  if (!params.empty()) params += ';';
  AppendNumber(params, n);
}

// The parameters that select colour `vga` (or the default for -1) as the
// foreground (base 30) or background (base 40).
void AppendColour(std::string& params, int vga, bool foreground, ColourDepth depth) {
  int base = foreground ? 30 : 40;
  if (vga < 0) {
    AppendParam(params, base + 9);
    return;
  }
  uint32_t rgb = VgaRgb(vga);
  switch (depth) {
    case ColourDepth::TrueColour:
      AppendParam(params, base + 8);
      AppendParam(params, 2);
      AppendParam(params, static_cast<int>(rgb >> 16));
      AppendParam(params, static_cast<int>((rgb >> 8) & 0xFF));
      AppendParam(params, static_cast<int>(rgb & 0xFF));
      break;
    case ColourDepth::Indexed256:
      AppendParam(params, base + 8);
      AppendParam(params, 5);
      AppendParam(params, Nearest256(rgb));
      break;
    // Looks made by NoColourLookOf keep both colours at -1 and return above, so they never get
    // here.
    default: {
      int ansi = AnsiIndex(vga);
      // Bright colours have their own range, 90..97 or 100..107: VGA 12 maps to 9, which as a
      // foreground gives 30 + 60 + 9 - 8 = 91.
      AppendParam(params, ansi < 8 ? base + ansi : base + 60 + ansi - 8);
      break;
    }
  }
}

int Square(int v) {
  return v * v;
}

}  // namespace

// The order of the tests is the precedence: NO_COLOR beats everything, and COLORTERM counts only
// once terminfo has confirmed at least 8 colours.
ColourDepth ChooseColourDepth(const char* colorTerm, const char* term, const char* noColor,
                              bool termKnown, int termColours) {
  if (!IsEmpty(noColor)) return ColourDepth::NoColour;
  if (IsEmpty(term) || std::strcmp(term, "dumb") == 0) return ColourDepth::NoColour;
  if (!termKnown) return ColourDepth::Ansi16;
  // A description that names fewer than 8 colours, or none (vt100), describes
  // a terminal without colours, whatever COLORTERM claims.
  if (termColours < 8) return ColourDepth::NoColour;
  if (!IsEmpty(colorTerm) &&
      (std::strcmp(colorTerm, "truecolor") == 0 || std::strcmp(colorTerm, "24bit") == 0)) {
    return ColourDepth::TrueColour;
  }
  if (termColours >= 256) return ColourDepth::Indexed256;
  return ColourDepth::Ansi16;
}

uint32_t VgaRgb(int n) {
  return kVgaPalette[n & 15];
}

// Finds the nearest cube colour channel by channel, then the nearest grey, and keeps the closer by
// squared distance. 0xAA5500 takes levels 175, 95, 0, so 16 + 36 * 3 + 6 * 1 + 0 = 130.
int Nearest256(uint32_t rgb) {
  static const int kLevels[6] = {0, 95, 135, 175, 215, 255};
  int channel[3] = {static_cast<int>(rgb >> 16), static_cast<int>((rgb >> 8) & 0xFF),
                    static_cast<int>(rgb & 0xFF)};
  int index[3];
  int cubeDistance = 0;
  for (int c = 0; c < 3; ++c) {
    int best = 0;
    for (int i = 1; i < 6; ++i) {
      if (Square(kLevels[i] - channel[c]) < Square(kLevels[best] - channel[c])) best = i;
    }
    index[c] = best;
    cubeDistance += Square(kLevels[best] - channel[c]);
  }
  // The greys run 8, 18, ..., 238 (indices 232..255).
  int average = (channel[0] + channel[1] + channel[2]) / 3;
  // Adding 5 rounds to the nearest step of 10. For 0x555555 the average 85 gives grey 8, level 88.
  int grey = (average - 8 + 5) / 10;
  if (grey < 0) grey = 0;
  if (grey > 23) grey = 23;
  int greyLevel = 8 + 10 * grey;
  int greyDistance = 0;
  for (int c = 0; c < 3; ++c) greyDistance += Square(greyLevel - channel[c]);
  // On a tie the cube wins.
  if (greyDistance < cubeDistance) return 232 + grey;
  return 16 + 36 * index[0] + 6 * index[1] + index[2];
}

// The depth plays no part, as the look holds VGA numbers. Attribute 0x9E gives foreground 14 on
// background 1 blinking, or on background 9 without blink.
CellLook LookOf(uint8_t attr, ColourDepth, bool blinkEnabled) {
  CellLook look;
  bool bit7 = (attr & 0x80) != 0;
  look.fg = static_cast<int8_t>(attr & 0x0F);
  look.bg = static_cast<int8_t>((attr >> 4) & 0x07);
  if (bit7 && blinkEnabled) look.blink = true;
  if (bit7 && !blinkEnabled) look.bg = static_cast<int8_t>(look.bg | 8);
  return look;
}

// The background is tested first, so a cell that differs in both is reversed, not bold.
CellLook NoColourLookOf(uint8_t attr, uint8_t textAttr, bool barRow) {
  CellLook look;
  if (barRow) {
    look.reverse = true;
  } else if ((attr >> 4) != (textAttr >> 4)) {
    look.reverse = true;
  } else if ((attr & 0x0F) != (textAttr & 0x0F)) {
    look.bold = true;
  }
  return look;
}

void AppendSgr(std::string& out, bool fromKnown, const CellLook& from, const CellLook& to,
               ColourDepth depth) {
  std::string params;
  CellLook base = from;
  if (!fromKnown) {
    AppendParam(params, 0);  // reset
    // After the reset the terminal is in the default look, so the comparisons below start from
    // that and `from` is ignored.
    base = CellLook{};
  }
  // Attributes that must go off are switched off one by one, so that the
  // colours need not be sent again.
  if (base.bold && !to.bold) AppendParam(params, 22);
  if (base.blink && !to.blink) AppendParam(params, 25);
  if (base.reverse && !to.reverse) AppendParam(params, 27);
  if (!base.bold && to.bold) AppendParam(params, 1);
  if (!base.blink && to.blink) AppendParam(params, 5);
  if (!base.reverse && to.reverse) AppendParam(params, 7);
  if (base.fg != to.fg) AppendColour(params, to.fg, true, depth);
  if (base.bg != to.bg) AppendColour(params, to.bg, false, depth);
  // Needed for equal looks: a sequence without parameters would act as a reset.
  if (params.empty()) return;
  out += seq::kCsi;
  out += params;
  out += 'm';
}

void AppendNumber(std::string& out, int n) {
  char digits[kDecimalDigitsMax];
  // The digits are not taken as a terminated string; the returned length says how many to append.
  out.append(digits, static_cast<size_t>(FormatDecimal(n, digits)));
}
