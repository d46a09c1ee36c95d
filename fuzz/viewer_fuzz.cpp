// The whole program on the simulated PC: a document that passes the
// start-up check, an adapter, a colour word, a printer status and a key
// sequence, all made from the input. The input is the document up to its
// last CR, up to the block's size, then the keys and, read from the end
// backwards, the settings; it is mutated a line at a time, so that a
// document at the block's limits stays a document (line_mutator.h). After every key the page must
// agree with the line index, no store may miss the screen's 4,000 bytes, and the program may end
// only by Esc, a refused colour word or Ctrl-Break (CheckedSim watches all three). Saved files go
// into a folder of the fuzzer's own, emptied after every run (the working folder stays the
// fuzzer's, for its corpus and its findings).
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "document_stats.h"
#include "fuzz_check.h"
#include "line_mutator.h"
#include "machine/bios_keys.h"
#include "robustness/checked_sim.h"
#include "viewer/document_block.h"
#include "viewer/document_check.h"
#include "viewer/program.h"

namespace {

constexpr size_t kMostDocument = kTextCapacity - 1;

std::filesystem::path saveFolder;
// ZINE80_FUZZ_SHOW set: each run says what the input made of it.
bool showRuns = false;

std::string MakeCommandTail(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange<int>(0, 7)) {
    case 0:
    case 1:
    case 2:
      return "";
    case 3:
    case 4:
      return std::to_string(in.ConsumeIntegralInRange<int>(0, 18));
    case 5:
      return std::to_string(in.ConsumeIntegralInRange<int>(-300, 300));
    case 6:
      return in.ConsumeRandomLengthString(12);
    default:
      return "3 " + std::to_string(in.ConsumeIntegralInRange<int>(0, 30));
  }
}

// Keys from the rest of the input: most bytes pick a key that means
// something to the viewer or a printable character; FEh is Ctrl-Break, and
// F0h..FDh with the byte after it any key of the tables.
std::vector<SimKey> MakeKeys(const uint8_t* bytes, size_t size) {
  const std::vector<uint16_t>& viewerKeys = ViewerKeyWords();
  const std::vector<uint16_t>& everyKey = EveryKeyWord();
  std::vector<SimKey> keys;
  keys.reserve(size);
  for (size_t i = 0; i < size; ++i) {
    uint8_t b = bytes[i];
    uint16_t word;
    if (b == 0xFE) {
      keys.push_back(SimKey::CtrlBreak());
      continue;
    } else if (b >= 0xF0 && b != 0xFF) {
      size_t index = static_cast<size_t>(b - 0xF0) * 256 + (i + 1 < size ? bytes[++i] : 0);
      word = everyKey[index % everyKey.size()];
    } else if (b < viewerKeys.size()) {
      word = viewerKeys[b];
    } else {
      word = BiosWordForChar(static_cast<uint8_t>(0x20 + (b - viewerKeys.size()) % 95));
    }
    keys.push_back(SimKey::Typed(word));
  }
  return keys;
}

void EmptySaveFolder() {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(saveFolder, ignored)) {
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

// Where the folder for saved files goes: in memory when the system has a
// tmpfs at /dev/shm, since a run may create a file every few keys and the
// creates and removals on a disk cost more than the rest of the run.
std::filesystem::path SaveFolderParent() {
  const char* shm = "/dev/shm";
  std::error_code ignored;
  if (std::filesystem::is_directory(shm, ignored) && access(shm, W_OK | X_OK) == 0) return shm;
  return std::filesystem::temp_directory_path();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string pattern = (SaveFolderParent() / "zine80-fuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("zine80 viewer fuzzer: cannot make a folder for saved files");
    std::exit(1);
  }
  saveFolder = pattern;
  showRuns = std::getenv("ZINE80_FUZZ_SHOW") != nullptr;
  // The folder goes with the fuzzer.
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(saveFolder, ignored);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The document: up to the input's last CR, or the last CR that leaves it
  // inside the block. The tail: what follows the input's last CR.
  const uint8_t* end = data + size;
  const uint8_t* tail = data;
  for (const uint8_t* p = end; p != data; --p) {
    if (p[-1] == kCR) {
      tail = p;
      break;
    }
  }
  size_t docSize = static_cast<size_t>(tail - data);
  while (docSize > kMostDocument || (docSize > 0 && data[docSize - 1] != kCR)) --docSize;
  FuzzedDataProvider in(tail, static_cast<size_t>(end - tail));
  SimConfig config;
  static const VideoAdapter kAdapters[] = {VideoAdapter::Vga, VideoAdapter::Cga,
                                           VideoAdapter::Mono};
  config.adapter = kAdapters[in.ConsumeIntegralInRange<int>(0, 2)];
  config.answeringProbe = in.ConsumeIntegralInRange<int>(-1, 3);
  config.startAttr = in.ConsumeIntegral<uint8_t>();
  static const uint8_t kStatuses[] = {0x90, 0xD0, 0x10, 0xB0, 0x98, 0x00};
  unsigned status = in.ConsumeIntegralInRange<unsigned>(0, 6);
  config.printerStatus = status < 6 ? kStatuses[status] : in.ConsumeIntegral<uint8_t>();
  config.printerWritesFail = in.ConsumeBool();
  config.commandTail = MakeCommandTail(in);
  const std::string_view doc(reinterpret_cast<const char*>(data), docSize);
  uint8_t attrs[3];
  for (uint8_t& a : attrs) a = in.ConsumeIntegral<uint8_t>();
  const std::vector<uint8_t> keyBytes = in.ConsumeRemainingBytes<uint8_t>();
  config.keys = MakeKeys(keyBytes.data(), keyBytes.size());

  // Only documents that the start-up check lets through reach the viewer.
  // The text after the document is blanks, as in a packed issue: only what
  // the last run wrote there is blanked again.
  static size_t lastSize = kTextCapacity;
  const uint16_t textLength = static_cast<uint16_t>(doc.size() + 1);
  if (lastSize > doc.size())
    std::memset(documentBlock.text + doc.size(), ' ', lastSize - doc.size());
  std::memcpy(documentBlock.text, doc.data(), doc.size());
  lastSize = doc.size();
  char message[200];
  if (!CheckDocument(documentBlock.text, textLength, message, sizeof message)) return 0;
  documentBlock.textLength[0] = static_cast<uint8_t>(textLength & 0xFF);
  documentBlock.textLength[1] = static_cast<uint8_t>(textLength >> 8);
  documentBlock.defaultBarAttr = attrs[0];
  documentBlock.defaultNormalAttr = attrs[1];
  documentBlock.defaultHighlightAttr = attrs[2];

  if (showRuns) {
    std::fprintf(stderr, "adapter %d, probe %d, printer %02X%s, colour word '%s', %zu keys,\n",
                 static_cast<int>(config.adapter), config.answeringProbe, config.printerStatus,
                 config.printerWritesFail ? " (fails)" : "", config.commandTail.c_str(),
                 config.keys.size());
    std::fprintf(stderr, "document of %zu bytes: %.60s\n", doc.size(),
                 std::string(doc.substr(0, 60)).c_str());
    for (const SimKey& k : config.keys) {
      std::fprintf(stderr, " %04X", k.kind == SimKey::Break ? 0xFFFF : k.word);
    }
    std::fprintf(stderr, "\n");
  }
  document_stats::Note(doc.size(), static_cast<size_t>(std::count(doc.begin(), doc.end(), kCR)));
  ResetProgramState();
  bool madeFiles = false;
  {
    CheckedSim sim(std::move(config));
    sim.SetFileFolder(saveFolder.string());
    sim.RunPart(RunProgram);
    if (!sim.Faults().empty()) {
      std::string all;
      for (const std::string& fault : sim.Faults()) all += "\n  " + fault;
      FuzzFailure("the viewer on the simulated PC:" + all);
    }
    madeFiles = sim.FilesMade() > 0;
  }
  if (madeFiles) EmptySaveFolder();
  return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize,
                                          unsigned int seed) {
  return line_mutator::MutateLines(data, size, maxSize, seed);
}
