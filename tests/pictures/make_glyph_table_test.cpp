// The build tool that makes the glyph table: glyphs found through the
// font's Unicode table (PSF 1 and 2, plain or gzipped), and the fonts it
// refuses, with the reason.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <zlib.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "machine/cp437.h"
#include "support/scratch_folder.h"

namespace {

// Glyph g of the test fonts: its number in the first row, then a pattern.
std::string Glyph(int g) {
  std::string rows(16, '\0');
  rows[0] = static_cast<char>(g);
  for (int y = 1; y < 16; ++y) rows[y] = static_cast<char>((g * 7 + y * 13) & 0xFF);
  return rows;
}

// The fonts put glyph g at the place of byte 255 - g, so that a table made
// from places rather than through the Unicode table is caught. `dropped`
// is a byte left out of the Unicode table.
std::string Psf1(int dropped = -1, int height = 16) {
  std::string f = {0x36, 0x04, 0x02, static_cast<char>(height)};
  for (int g = 0; g < 256; ++g) f += Glyph(g).substr(0, static_cast<size_t>(height));
  for (int g = 0; g < 256; ++g) {
    const int byte = 255 - g;
    auto put = [&](uint16_t c) {
      f += static_cast<char>(c & 0xFF);
      f += static_cast<char>(c >> 8);
    };
    if (byte != dropped) put(kCp437ToUnicode[byte]);
    // A sequence after FFFEh stands for no single character.
    put(0xFFFE);
    put(0x0041);
    put(0x0301);
    put(0xFFFF);
  }
  return f;
}

void Put32(std::string& f, uint32_t v) {
  for (int k = 0; k < 4; ++k) f += static_cast<char>((v >> (8 * k)) & 0xFF);
}

std::string Psf2(int width = 8) {
  std::string f;
  for (uint32_t v : {0x864AB572u, 0u, 32u, 1u, 256u, 16u, 16u, static_cast<uint32_t>(width)})
    Put32(f, v);
  for (int g = 0; g < 256; ++g) f += Glyph(g);
  for (int g = 0; g < 256; ++g) {
    char utf8[4];
    f.append(utf8, static_cast<size_t>(Cp437ToUtf8(static_cast<uint8_t>(255 - g), utf8)));
    // A sequence after FEh stands for no single character.
    f += "\xFE"
         "A\xCC\x81";
    f += '\xFF';
  }
  return f;
}

void WriteGzip(const std::string& path, const std::string& bytes) {
  gzFile f = gzopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  gzwrite(f, bytes.data(), static_cast<unsigned>(bytes.size()));
  gzclose(f);
}

struct Outcome {
  int status = -1;
  std::string err;
};

Outcome MakeTable(const std::string& font) {
  const std::string command =
      std::string("'") + MAKE_GLYPH_TABLE + "' '" + font + "' table.cpp 2>tool.err";
  const int raw = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(raw));
  return {WEXITSTATUS(raw), ReadWholeFile("tool.err")};
}

// The table row the tool wrote for `byte`, as the text between the braces.
std::string Row(const std::string& table, int byte) {
  char tag[16];
  std::snprintf(tag, sizeof tag, "// %02Xh\n", byte);
  const size_t end = table.find(tag);
  if (end == std::string::npos) return "";
  const size_t open = table.rfind('{', end), close = table.rfind('}', end);
  return table.substr(open + 1, close - open - 1);
}

std::string RowOf(const std::string& rows) {
  std::string text;
  for (size_t y = 0; y < 16; ++y) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%s0x%02X", y ? ", " : "", static_cast<uint8_t>(rows[y]));
    text += hex;
  }
  return text;
}

TEST(MakeGlyphTable, GlyphsComeThroughTheUnicodeTable) {
  ScratchFolder folder;
  WriteWholeFile("one.psf", Psf1());
  WriteGzip("one.psf.gz", Psf1());
  WriteWholeFile("two.psf", Psf2());
  for (const char* font : {"one.psf", "one.psf.gz", "two.psf"}) {
    Outcome o = MakeTable(font);
    ASSERT_EQ(o.status, 0) << font << ": " << o.err;
    const std::string table = ReadWholeFile("table.cpp");
    EXPECT_NE(table.find("kGlyphTablePresent = true"), std::string::npos);
    // 00h and 20h both show the glyph of U+0020.
    for (int byte : {0x00, 0x01, 0x20, 0x41, 0x7F, 0xC4, 0xFF})
      EXPECT_EQ(Row(table, byte), RowOf(Glyph(255 - (byte == 0 ? 0x20 : byte))))
          << font << " " << byte;
  }
}

TEST(MakeGlyphTable, RefusedFontsAndWhy) {
  ScratchFolder folder;
  WriteWholeFile("short-of-two.psf", Psf1(0x41));
  WriteWholeFile("low.psf", Psf1(-1, 14));
  WriteWholeFile("wide.psf", Psf2(9));
  std::string noTable = Psf1();
  noTable[2] = 0x00;
  WriteWholeFile("no-table.psf", noTable);
  WriteWholeFile("cut.psf", Psf1().substr(0, 4 + 256 * 16 + 100));
  WriteWholeFile("cut-glyphs.psf", Psf1().substr(0, 4 + 100 * 16));
  const std::string psf2 = Psf2();
  WriteWholeFile("cut2.psf", psf2.substr(0, psf2.size() - 1));
  // Inside the first glyph's character (C2h A0h, a no-break space).
  WriteWholeFile("cut3.psf", psf2.substr(0, 32 + 256 * 16 + 1));
  // The glyphs whole, no byte of the table.
  WriteWholeFile("cut4.psf", psf2.substr(0, 32 + 256 * 16));
  // Header fields of a PSF 2: the glyph count at byte 16, the bytes per
  // glyph at byte 20.
  std::string noGlyphs = psf2, bigGlyphs = psf2;
  noGlyphs.replace(16, 4, std::string("\0\0\0\0", 4));
  bigGlyphs.replace(20, 4, std::string("\x20\0\0\0", 4));
  WriteWholeFile("no-glyphs.psf", noGlyphs);
  WriteWholeFile("big-glyphs.psf", bigGlyphs);
  WriteWholeFile("text.psf", "not a font at all");
  const struct {
    const char* font;
    std::string reason;
  } cases[] = {
      {"short-of-two.psf", "no glyph for 1 of the 256 bytes: 41h (U+0041)"},
      {"low.psf", "its glyphs are 14 lines high, not 16"},
      {"wide.psf", "9 x 16, not 8 x 16"},
      {"no-table.psf", "no Unicode table"},
      {"cut-glyphs.psf", "it ends inside its glyphs"},
      {"cut.psf", "Unicode table ends early"},
      {"cut2.psf", "Unicode table ends early"},  // before the last glyph's FFh
      {"cut3.psf", "Unicode table ends early"},
      {"cut4.psf", "Unicode table ends early"},
      {"no-glyphs.psf", "its header is not that of an 8 x 16 font"},
      {"big-glyphs.psf", "its header is not that of an 8 x 16 font"},
      {"text.psf", "not a PSF console font"},
      {"missing.psf.gz", "cannot read it"},
  };
  for (const auto& c : cases) {
    WriteWholeFile("table.cpp", "an earlier table");
    Outcome o = MakeTable(c.font);
    EXPECT_EQ(o.status, 1) << c.font;
    EXPECT_NE(o.err.find(std::string("font '") + c.font + "'"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find(c.reason), std::string::npos) << o.err;
    EXPECT_FALSE(std::filesystem::exists("table.cpp")) << c.font << " left a table";
  }
}

TEST(MakeGlyphTable, AnOutputThatCannotBeWrittenFailsAndLeavesNothing) {
  ScratchFolder folder;
  WriteWholeFile("two.psf", Psf2());
  // A folder where the table should go: the table written beside it cannot
  // take its place.
  std::filesystem::create_directory("table.cpp");
  Outcome o = MakeTable("two.psf");
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("cannot write 'table.cpp'"), std::string::npos) << o.err;
  EXPECT_TRUE(std::filesystem::is_directory("table.cpp"));
  EXPECT_FALSE(std::filesystem::exists("table.cpp.part")) << "the table written beside is left";
}

TEST(MakeGlyphTable, AWrongCommandLineIsAUsageError) {
  ScratchFolder folder;
  for (const char* args : {"", " one.psf", " one.psf table.cpp extra"}) {
    const std::string command = std::string("'") + MAKE_GLYPH_TABLE + "'" + args + " 2>tool.err";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw)) << args;
    EXPECT_EQ(WEXITSTATUS(raw), 2) << args;
    EXPECT_NE(ReadWholeFile("tool.err").find("usage: make_glyph_table FONT OUTPUT.cpp"),
              std::string::npos)
        << args;
  }
}

TEST(MakeGlyphTable, ATableThatCannotBeWrittenWholeFailsAndLeavesNothing) {
  ScratchFolder folder;
  WriteWholeFile("two.psf", Psf2());
  // A file-size limit far below the table's size, with SIGXFSZ ignored so
  // that the write fails instead of ending the tool.
  const std::string command = std::string("trap '' XFSZ; ulimit -f 4; exec '") + MAKE_GLYPH_TABLE +
                              "' two.psf table.cpp 2>tool.err";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 1);
  EXPECT_NE(ReadWholeFile("tool.err").find("cannot write 'table.cpp.part'"), std::string::npos)
      << ReadWholeFile("tool.err");
  EXPECT_FALSE(std::filesystem::exists("table.cpp"));
  EXPECT_FALSE(std::filesystem::exists("table.cpp.part"));
}

}  // namespace
