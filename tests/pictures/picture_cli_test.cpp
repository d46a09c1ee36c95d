// The pictures as the programs write them: zine80-sim --png and --png-dir,
// zine80-pack --preview; each file checked by pngcheck and by the tests'
// own reader, and the failures: a path that cannot be written, a missing
// folder.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "pictures/screen_picture.h"
#include "png_reader.h"
#include "support/run_program.h"
#include "support/scratch_folder.h"

namespace {

using Outcome = ProgramOutcome;

// Both programs come from the build folder and the demo text from the source folder, through
// macros the build must define. The tests themselves use bare file names, so what they write lands
// in the current folder.
const std::string kSim = std::string(ZINE80_BINARY_DIR) + "/zine80-sim";
const std::string kPack = std::string(ZINE80_BINARY_DIR) + "/zine80-pack";
const std::string kDemo = std::string(ZINE80_SOURCE_DIR) + "/content/demo.txt";

// pngcheck's verdict and the reader's picture of one file.
DecodedPng CheckedPicture(const std::string& path) {
  // These are EXPECTs because GoogleTest's ASSERT macros need a function that returns void. After
  // a failure the caller still gets a picture back, perhaps an empty one.
  const Outcome check = RunProgram("pngcheck", {path});
  EXPECT_EQ(check.status, 0) << path << ": " << check.out << check.err;
  // A search with rfind from position 0 can match only at the start, so the report has to begin
  // with these characters.
  EXPECT_EQ(check.out.rfind("OK: ", 0), 0u) << check.out;
  DecodedPng png = DecodePng(ReadWholeFile(path));
  EXPECT_EQ(png.error, "") << path;
  return png;
}

// The names in the current folder, apart from the runs' own output.
std::vector<std::string> Names() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator("."))
    if (e.path().filename() != "run.out" && e.path().filename() != "run.err")
      names.push_back(e.path().filename().string());
  // A directory_iterator gives names in no fixed order, and callers compare whole lists with ==.
  std::sort(names.begin(), names.end());
  return names;
}

// The colours of one row of pixels, as the count of pixels that are not
// black.
int LitPixels(const DecodedPng& png) {
  int lit = 0;
  // One step is one pixel of three bytes. The bound i + 2 leaves out an incomplete pixel at the
  // end and makes an empty picture count 0. The three bytes are joined by | before the ?: tests
  // them, so 0, 0, 1 adds one and not three.
  for (size_t i = 0; i + 2 < png.rgb.size(); i += 3)
    lit += png.rgb[i] | png.rgb[i + 1] | png.rgb[i + 2] ? 1 : 0;
  return lit;
}

class PictureCli : public testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so no test here has to ask for the glyphs
    // itself.
    if (!PictureGlyphsPresent()) GTEST_SKIP() << kPictureGlyphsMissing;
  }
  // GoogleTest makes a new fixture object for each test, so each has its own ScratchFolder, built
  // before SetUp runs and kept until the test is over.
  ScratchFolder folder;
};

TEST_F(PictureCli, SimWritesTheFinalScreenForEachAdapter) {
  // The floor for lit pixels below is the same for the three widths: 720 * 400 / 20 = 14400, which
  // is 5% of a 720-pixel-wide picture and about 5.6% of a 640-pixel-wide one.
  const struct {
    const char* adapter;
    int width;
  } cases[] = {{"vga", 720}, {"cga", 640}, {"mono", 720}};
  for (const auto& c : cases) {
    const std::string name = std::string(c.adapter) + ".png";
    Outcome o = RunProgram(kSim, {"--adapter", c.adapter, "--keys", "PgDn", "--png", name});
    ASSERT_EQ(o.status, 0) << o.err;
    DecodedPng png = CheckedPicture(name);
    EXPECT_EQ(png.width, c.width);
    EXPECT_EQ(png.height, 400);
    // A page of text: a good part lit, and small, as a text screen deflates.
    EXPECT_GT(LitPixels(png), 720 * 400 / 20) << name;
    // As decoded, 720 x 400 pixels of three bytes are 864000 bytes, 72 times this limit.
    EXPECT_LT(std::filesystem::file_size(name), 12000u) << name;
  }
}

TEST_F(PictureCli, SimAfterEscIsTheClearedScreen) {
  Outcome o = RunProgram(kSim, {"--keys", "Esc", "--png", "end.png"});
  ASSERT_EQ(o.status, 0) << o.err;
  // The limit of 9 * 2 = 18 lit pixels leaves room for two lines of a cell nine pixels wide, as
  // 720 pixels over 80 columns give.
  DecodedPng png = CheckedPicture("end.png");
  // Nothing but perhaps the cursor on the top row.
  EXPECT_LE(LitPixels(png), 9 * 2);
}

TEST_F(PictureCli, SimPngDirHoldsOnePicturePerDump) {
  // The folder has to be there first: the simulator refuses a --png-dir that is missing.
  std::filesystem::create_directory("shots");
  Outcome o = RunProgram(kSim, {"--keys", "dump PgDn dump F \"zine\" dump", "--png-dir", "shots"});
  ASSERT_EQ(o.status, 0) << o.err;
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator("shots"))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names, (std::vector<std::string>{"001.png", "002.png", "003.png"}));
  DecodedPng first = CheckedPicture("shots/001.png"), second = CheckedPicture("shots/002.png"),
             third = CheckedPicture("shots/003.png");
  // Neighbouring pictures must differ, or one screen written three times would pass.
  EXPECT_NE(first.rgb, second.rgb);
  EXPECT_NE(second.rgb, third.rgb);
  // The last dump is the final screen.
  ASSERT_EQ(RunProgram(kSim, {"--keys", "PgDn F \"zine\"", "--png", "final.png"}).status, 0);
  // The second run has the same keys without the dumps, so this also shows that taking a dump does
  // not alter the later screens.
  EXPECT_EQ(CheckedPicture("final.png").rgb, third.rgb);
}

TEST_F(PictureCli, SimRefusesWhatItCannotWrite) {
  // The folder "." is looked for with its quotes, since a bare full stop could match almost any
  // message.
  const struct {
    std::vector<std::string> args;
    std::string named;
  } cases[] = {
      {{"--png", "no-such-folder/x.png"}, "no-such-folder/x.png"},
      {{"--png", "."}, "'.'"},
      {{"--png-dir", "no-such-folder"}, "no-such-folder"},
      {{"--png-dir", "run.out"}, "run.out"},
      {{"--png", ""}, "--png"},
  };
  // An ordinary file for the case that gives --png-dir something other than a folder. Names()
  // leaves it out, so it does not affect the comparison.
  WriteWholeFile("run.out", "");
  for (const auto& c : cases) {
    const std::vector<std::string> before = Names();
    Outcome o = RunProgram(kSim, c.args);
    EXPECT_EQ(o.status, 2) << c.named;
    EXPECT_NE(o.err.find(c.named), std::string::npos) << o.err;
    EXPECT_EQ(Names(), before) << "left something behind: " << c.named;
  }
}

TEST_F(PictureCli, PreviewIsTheFirstPageAsTheSimulatorShowsIt) {
  Outcome o = RunProgram(kPack, {"--preview", kDemo, "-o", "preview.png"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  DecodedPng preview = CheckedPicture("preview.png");
  ASSERT_EQ(RunProgram(kPack, {kDemo, "-o", "demo"}).status, 0);
  ASSERT_EQ(RunProgram(kSim, {"--exe", "demo", "--png", "sim.png"}).status, 0);
  EXPECT_EQ(preview.rgb, CheckedPicture("sim.png").rgb);

  // --keys: another screen, the same as the simulator's after those keys.
  ASSERT_EQ(RunProgram(kPack, {"--preview", kDemo, "--keys", "PgDn P", "-o", "keys.png"}).status,
            0);
  ASSERT_EQ(RunProgram(kSim, {"--exe", "demo", "--keys", "PgDn P", "--png", "sim-keys.png"}).status,
            0);
  EXPECT_EQ(CheckedPicture("keys.png").rgb, CheckedPicture("sim-keys.png").rgb);
  // Without this, the comparison above would also pass if both programs ignored the keys.
  EXPECT_NE(CheckedPicture("keys.png").rgb, preview.rgb);
}

// A plain text, wrapped: the preview shows what the packed viewer shows.
TEST_F(PictureCli, PreviewOfAPlainText) {
  const std::string c = std::string(ZINE80_SOURCE_DIR) + "/tests/pack/plain/count_words.c";
  // Both runs of the packer start from these options, so they differ only in --preview and the
  // output name.
  const std::vector<std::string> plain = {"--plain", "--wrap", "--title", " count_words.c"};
  std::vector<std::string> args = plain;
  for (const char* a : {"--preview", "-o", "plain.png"}) args.push_back(a);
  args.push_back(c);
  Outcome o = RunProgram(kPack, args);
  ASSERT_EQ(o.status, 0) << o.err;
  // Starts again from the shared options, or --preview would stay in the list.
  args = plain;
  for (const char* a : {"-o", "plain"}) args.push_back(a);
  args.push_back(c);
  ASSERT_EQ(RunProgram(kPack, args).status, 0);
  ASSERT_EQ(RunProgram(kSim, {"--exe", "plain", "--png", "sim.png"}).status, 0);
  EXPECT_EQ(CheckedPicture("plain.png").rgb, CheckedPicture("sim.png").rgb);
}

TEST_F(PictureCli, PreviewRefusals) {
  WriteWholeFile("wide.txt", "#Title\n" + std::string(81, 'x') + "\n");
  WriteWholeFile("good.txt", "#Title\nA line.\n");
  // Status 1 goes with a document or file that fails, 2 with a command line that is wrong in
  // itself.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string said;
  } cases[] = {
      {{"--preview", "wide.txt", "-o", "p.png"}, 1, "wide.txt:2:"},
      {{"--preview", "missing.txt", "-o", "p.png"}, 1, "missing.txt"},
      {{"--preview", "good.txt", "-o", "no-such-folder/p.png"}, 1, "no-such-folder/p.png"},
      {{"--preview", "good.txt", "-o", "good.txt"}, 1, "is the input document"},
      {{"--preview", "good.txt", "--keys", "Nokey", "-o", "p.png"}, 2, "--keys"},
      {{"--preview", "good.txt"}, 2, "-o FILE.png"},
      {{"--check", "--preview", "good.txt"}, 2, "--preview does not go with --check"},
      {{"--keys", "PgDn", "good.txt", "-o", "p"}, 2, "--keys goes only with --preview"},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> before = Names();
    Outcome o = RunProgram(kPack, c.args);
    EXPECT_EQ(o.status, c.status) << c.said << ": " << o.err;
    EXPECT_NE(o.err.find(c.said), std::string::npos) << o.err;
    EXPECT_EQ(Names(), before) << c.said;
  }
  // Names() sees only file names, so the case that gives the input as its own output needs this
  // look at the contents.
  EXPECT_EQ(ReadWholeFile("good.txt"), "#Title\nA line.\n");
}

}  // namespace
