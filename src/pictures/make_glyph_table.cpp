// Build tool: reads an 8 x 16 console font (PSF 1 or 2, gzipped or not) and
// writes the renderer's glyph table as C++: for each code page 437 byte, the
// glyph that the font's Unicode table gives for that byte's character.
//   make_glyph_table FONT OUTPUT.cpp
// Refuses (status 1, one line saying why) a font that cannot be read, is
// not 8 x 16, has no Unicode table or lacks a glyph for any of the 256 bytes.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "machine/cp437.h"

namespace {

struct Font {
  int glyphCount = 0;
  size_t glyphBytes = 0;
  std::vector<uint8_t> glyphs;               // glyphCount * 16 bytes
  std::vector<std::vector<uint32_t>> codes;  // the single characters each glyph stands for
};

bool ReadAll(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
  gzFile f = gzopen(path.c_str(), "rb");
  if (f == nullptr) {
    error = "cannot read it";
    return false;
  }
  uint8_t buffer[16384];
  int n;
  while ((n = gzread(f, buffer, sizeof buffer)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  int status = 0;
  const char* message = gzerror(f, &status);
  gzclose(f);
  if (n < 0 || status < 0) {
    error = std::string("cannot decompress it: ") + message;
    return false;
  }
  return true;
}

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// PSF 1: a 4-byte header; the table holds 16-bit characters, FFFEh before
// each sequence of several and FFFFh after each glyph's entries.
bool ParsePsf1(const std::vector<uint8_t>& b, Font& font, std::string& error) {
  const uint8_t mode = b[2];
  if (b[3] != 16) {
    error = "its glyphs are " + std::to_string(b[3]) + " lines high, not 16";
    return false;
  }
  if (!(mode & 0x06)) {
    error = "it has no Unicode table";
    return false;
  }
  font.glyphCount = mode & 0x01 ? 512 : 256;
  font.glyphBytes = 16;
  size_t at = 4 + font.glyphCount * font.glyphBytes;
  if (b.size() < at) {
    error = "it ends inside its glyphs";
    return false;
  }
  font.glyphs.assign(b.begin() + 4, b.begin() + static_cast<long>(at));
  font.codes.resize(font.glyphCount);
  for (int g = 0; g < font.glyphCount; ++g) {
    bool inSequence = false;
    for (;;) {
      if (at + 2 > b.size()) {
        error = "its Unicode table ends early";
        return false;
      }
      const uint16_t c = static_cast<uint16_t>(b[at] | b[at + 1] << 8);
      at += 2;
      if (c == 0xFFFF) break;
      if (c == 0xFFFE) inSequence = true;
      if (!inSequence) font.codes[g].push_back(c);
    }
  }
  return true;
}

// One glyph's entries of a PSF 2 Unicode table, from `at` up to and past its
// FFh; characters after an FEh start sequences, which are left out.
bool ReadPsf2Entries(const std::vector<uint8_t>& b, size_t& at, std::vector<uint32_t>& codes,
                     std::string& error) {
  bool inSequence = false;
  for (;;) {
    if (at >= b.size()) {
      error = "its Unicode table ends early";
      return false;
    }
    const uint8_t lead = b.at(at);
    if (lead == 0xFF) {
      ++at;
      return true;
    }
    if (lead == 0xFE) {
      inSequence = true;
      ++at;
      continue;
    }
    int extra = 3;
    if (lead < 0x80) {
      extra = 0;
    } else if (lead < 0xE0) {
      extra = 1;
    } else if (lead < 0xF0) {
      extra = 2;
    }
    if (at + 1 + extra > b.size()) {
      error = "its Unicode table ends early";
      return false;
    }
    uint32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) c = c << 6 | (b.at(at + k) & 0x3F);
    at += 1 + extra;
    if (!inSequence) codes.push_back(c);
  }
}

// PSF 2: a 32-byte header; the table is UTF-8, FEh before each sequence and
// FFh after each glyph's entries.
bool ParsePsf2(const std::vector<uint8_t>& b, Font& font, std::string& error) {
  if (b.size() < 32) {
    error = "its header is cut short";
    return false;
  }
  const uint32_t headerSize = Le32(b, 8), flags = Le32(b, 12), count = Le32(b, 16),
                 charSize = Le32(b, 20), height = Le32(b, 24), width = Le32(b, 28);
  if (width != 8 || height != 16) {
    error =
        "its glyphs are " + std::to_string(width) + " x " + std::to_string(height) + ", not 8 x 16";
    return false;
  }
  if (!(flags & 1)) {
    error = "it has no Unicode table";
    return false;
  }
  if (charSize != 16 || count == 0 || count > 65536) {
    error = "its header is not that of an 8 x 16 font";
    return false;
  }
  font.glyphCount = static_cast<int>(count);
  font.glyphBytes = 16;
  size_t at = headerSize + static_cast<size_t>(count) * charSize;
  if (b.size() < at) {
    error = "it ends inside its glyphs";
    return false;
  }
  font.glyphs.assign(b.begin() + headerSize, b.begin() + static_cast<long>(at));
  font.codes.resize(count);
  for (uint32_t g = 0; g < count; ++g) {
    if (!ReadPsf2Entries(b, at, font.codes[g], error)) return false;
  }
  return true;
}

// The font in the file at `path`, PSF 1 or 2 by its magic number.
bool ReadFont(const std::string& path, Font& font, std::string& error) {
  std::vector<uint8_t> bytes;
  if (!ReadAll(path, bytes, error)) return false;
  if (bytes.size() >= 4 && bytes[0] == 0x36 && bytes[1] == 0x04) {
    return ParsePsf1(bytes, font, error);
  }
  if (bytes.size() >= 4 && Le32(bytes, 0) == 0x864AB572) return ParsePsf2(bytes, font, error);
  error = "it is not a PSF console font";
  return false;
}

std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

// The first glyph that stands for ch's character, for each byte ch; false
// with the bytes that none stands for.
bool MapBytes(const Font& font, int (&glyphOf)[256], std::string& error) {
  std::string missing;
  int missingCount = 0;
  for (int ch = 0; ch < 256; ++ch) {
    glyphOf[ch] = -1;
    const uint32_t wanted = kCp437ToUnicode[ch];
    for (int g = 0; g < font.glyphCount && glyphOf[ch] < 0; ++g) {
      const std::vector<uint32_t>& codes = font.codes[g];
      if (std::find(codes.begin(), codes.end(), wanted) != codes.end()) glyphOf[ch] = g;
    }
    if (glyphOf[ch] < 0) {
      missing += (missingCount++ ? ", " : "") + Hex(ch, 2) + "h (U+" + Hex(wanted, 4) + ")";
    }
  }
  if (missingCount == 0) return true;
  error = "no glyph for " + std::to_string(missingCount) + " of the 256 bytes: " + missing;
  return false;
}

// The C++ of the glyph table.
std::string TableSource(const std::string& path, const Font& font, const int (&glyphOf)[256]) {
  std::string text =
      "// Made by make_glyph_table from " + path +
      ": do not edit.\n#include \"pictures/glyph_table.h\"\n\n"
      "const bool kGlyphTablePresent = true;\nconst uint8_t kGlyphTable[256][16] = {\n";
  for (int ch = 0; ch < 256; ++ch) {
    text += "    {";
    for (int y = 0; y < 16; ++y)
      text += (y ? ", 0x" : "0x") + Hex(font.glyphs[glyphOf[ch] * font.glyphBytes + y], 2);
    text += "},  // " + Hex(ch, 2) + "h\n";
  }
  text += "};\n";
  return text;
}

// Written beside and renamed, so that a failed run leaves no table behind.
int WriteTable(const std::string& output, const std::string& text) {
  const std::string temporary = output + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) {
      std::fprintf(stderr, "make_glyph_table: cannot write '%s'\n", temporary.c_str());
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      return 1;
    }
  }
  std::error_code renameError;
  std::filesystem::rename(temporary, output, renameError);
  if (renameError) {
    std::fprintf(stderr, "make_glyph_table: cannot write '%s': %s\n", output.c_str(),
                 renameError.message().c_str());
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_glyph_table FONT OUTPUT.cpp\n");
    return 2;
  }
  const std::string path = argv[1], output = argv[2];
  Font font;
  int glyphOf[256];
  std::string error;
  if (!ReadFont(path, font, error) || !MapBytes(font, glyphOf, error)) {
    // A table left from an earlier font must not pass for this one.
    std::error_code ignored;
    std::filesystem::remove(output, ignored);
    std::fprintf(stderr, "make_glyph_table: font '%s': %s\n", path.c_str(), error.c_str());
    return 1;
  }
  return WriteTable(output, TableSource(path, font, glyphOf));
}
