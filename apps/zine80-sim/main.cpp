// zine80-sim: the viewer on the simulated PC, printing what the screen shows.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "machine/posix_files.h"
#include "machine/sim/sim_machine.h"
#include "machine/sim/sim_options.h"
#include "machine/sim/sim_picture.h"
#include "pack/executable_block.h"
#include "version.h"
#include "viewer/document_block.h"
#include "viewer/program.h"

namespace {

// A bad command line or an unreadable file: the reason, the usage, status 2.
int Fail(const std::string& message) {
  std::fprintf(stderr, "zine80-sim: %s\n%s", message.c_str(), kSimUsage);
  return 2;
}

// The document text of --doc, byte for byte, with the default attributes
// that a freshly built issue carries.
bool LoadDocumentText(const std::string& path, std::string& error) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, bytes, error)) return false;
  // textLength counts one byte more than the document and must fit the block.
  if (bytes.size() > kTextCapacity - 1u) {
    error = "document '" + path + "' has " + std::to_string(bytes.size()) +
            " bytes; a document holds at most " + std::to_string(kTextCapacity - 1) + " bytes";
    return false;
  }
  std::vector<uint8_t> block(sizeof(DocumentBlock));
  std::memcpy(block.data(), &documentBlock, block.size());
  PlaceDocument(block, 0, bytes, BlockAttrs{});
  std::memcpy(&documentBlock, block.data(), block.size());
  return true;
}

// The whole block of another viewer executable.
bool LoadExecutableBlock(const std::string& path, std::string& error) {
  std::vector<uint8_t> image;
  if (!ReadWholeFile(path, image, error)) return false;
  size_t offset = 0;
  std::string findError;
  if (!FindDocumentBlock(image, offset, findError)) {
    error = "cannot take the document from '" + path + "': " + findError;
    return false;
  }
  std::memcpy(&documentBlock, image.data() + offset, sizeof(DocumentBlock));
  return true;
}

// Checks at the start that printer output can be appended to the file.
bool CheckPrinterFile(const std::string& path, std::string& error) {
  FILE* f = std::fopen(path.c_str(), "ab");
  if (f == nullptr) {
    error = "cannot append printer output to '" + path + "': " + std::strerror(errno);
    return false;
  }
  std::fclose(f);
  return true;
}

// Pictures need the glyphs, and --png-dir a folder that is there.
bool CheckPictureOptions(const SimOptions& options, std::string& error) {
  if ((!options.pngPath.empty() || !options.pngDir.empty()) && !PictureGlyphsPresent()) {
    error =
        std::string(options.pngPath.empty() ? "--png-dir" : "--png") + ": " + kPictureGlyphsMissing;
    return false;
  }
  std::error_code ec;
  if (!options.pngDir.empty() && !std::filesystem::is_directory(options.pngDir, ec)) {
    error = "--png-dir '" + options.pngDir + "' is not a folder; make it first";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  SimOptions options;
  std::string error;
  if (!ParseSimOptions(std::vector<std::string>(argv + 1, argv + argc), options, error))
    return Fail(error);
  if (options.help) {
    std::fputs(kSimUsage, stdout);
    std::fputs("\n", stdout);
    std::fputs(kSimHelp, stdout);
    return 0;
  }
  if (options.version) {
    std::printf("zine80-sim %s\n", kZine80Version);
    return 0;
  }
  if (!options.docPath.empty() && !LoadDocumentText(options.docPath, error)) return Fail(error);
  if (!options.exePath.empty() && !LoadExecutableBlock(options.exePath, error)) return Fail(error);
  if (!options.config.printerFile.empty() && !CheckPrinterFile(options.config.printerFile, error))
    return Fail(error);
  if (!CheckPictureOptions(options, error)) return Fail(error);

  // A picture that cannot be written is told at once; the run goes on, and
  // ends with status 2.
  bool pictureFailed = false;
  auto picture = [&pictureFailed](const SimMachine& sim, const std::string& path) {
    std::string why;
    if (WriteSimScreenPng(sim, path, why)) return;
    std::fprintf(stderr, "zine80-sim: %s\n", why.c_str());
    pictureFailed = true;
  };
  if (!options.pngDir.empty()) {
    options.config.dumped = [&picture, &options, dumps = 0](const SimMachine& sim) mutable {
      char name[16];
      std::snprintf(name, sizeof name, "%03d.png", ++dumps);
      picture(sim, (std::filesystem::path(options.pngDir) / name).string());
    };
  }
  options.config.output = [](const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
  };
  SimMachine sim(std::move(options.config));
  sim.RunPart(RunProgram);
  std::fflush(stdout);
  if (!options.pngPath.empty()) picture(sim, options.pngPath);
  return pictureFailed ? 2 : 0;
}
