// The ways a document reaches the viewer, under any input:
//  - a block as it lies in an executable (the textLength field, then the
//    text): the start-up check refuses it with a message, or the viewer
//    starts on it and paints its first page inside the screen;
//  - an issue source, or raw bytes, through the builder: refused with a
//    diagnostic, or packed into a block that the start-up check accepts, that
//    can be found and read back unchanged, and whose canonical source gives
//    the same bytes again.
// The first input byte picks the way. The inputs are documents up to the
// block's size, mutated a line at a time (line_mutator.h).
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document_stats.h"
#include "fuzz_check.h"
#include "line_mutator.h"
#include "pack/diagnostic.h"
#include "pack/document_limits.h"
#include "pack/executable_block.h"
#include "pack/source_format.h"
#include "robustness/checked_sim.h"
#include "viewer/document_block.h"
#include "viewer/document_check.h"
#include "viewer/program.h"
#include "viewer/viewer.h"

namespace {

constexpr std::string_view kDamaged = "the document block is damaged: ";

void CheckBlockText(const uint8_t* data, size_t size) {
  uint16_t textLength = size >= 2 ? static_cast<uint16_t>(data[0] | (data[1] << 8)) : 0;
  const uint8_t* bytes = size >= 2 ? data + 2 : data;
  size_t available = size >= 2 ? size - 2 : 0;
  // The check may read the document, text[0 .. textLength-2], and nothing
  // else: it gets exactly that much (the bytes after the input are the
  // block's spaces), or nothing when textLength is out of range.
  size_t documentSize = textLength >= 2 && textLength <= kTextCapacity ? textLength - 1u : 0u;
  std::unique_ptr<uint8_t[]> text(new uint8_t[documentSize == 0 ? 1 : documentSize]);
  std::memset(text.get(), ' ', documentSize);
  std::memcpy(text.get(), bytes, std::min(available, documentSize));
  const uint8_t* checked = documentSize == 0 ? text.get() + 1 : text.get();
  char message[200];
  message[0] = '\0';
  bool accepted = CheckDocument(checked, textLength, message, sizeof message);
  if (!accepted) {
    FUZZ_CHECK(std::string_view(message).substr(0, kDamaged.size()) == kDamaged,
               std::string("a refusal without its message: '") + message + "'");
    return;
  }

  // Accepted: the viewer starts on the block and waits for the first key.
  std::memset(documentBlock.text, ' ', kTextCapacity);
  std::memcpy(documentBlock.text, text.get(), documentSize);
  documentBlock.textLength[0] = static_cast<uint8_t>(textLength & 0xFF);
  documentBlock.textLength[1] = static_cast<uint8_t>(textLength >> 8);
  ResetProgramState();
  CheckedSim sim{SimConfig{}};
  SimResult result = sim.RunPart(RunProgram);
  FUZZ_CHECK(!result.exited, "the viewer ended during start-up with exit code " +
                                 std::to_string(result.code) + " " + result.refusal);
  for (const std::string& fault : sim.Faults()) FuzzFailure(fault);
  // The first page has been painted; the checks run at the key read.
  FUZZ_CHECK(viewer.lastLine == 23,
             "the first page ends on line " + std::to_string(viewer.lastLine) + ", not 23");
  document_stats::Note(documentSize,
                       static_cast<size_t>(std::count(text.get(), text.get() + documentSize, kCR)));
}

// A block in a small image, found by its marker as the builder finds it.
std::vector<uint8_t> EmptyImage() {
  std::vector<uint8_t> image(16 + sizeof(DocumentBlock) + 16, 0);
  std::array<uint8_t, 6> marker = BlockMarker();
  std::memcpy(image.data() + 16 + offsetof(DocumentBlock, marker), marker.data(), marker.size());
  return image;
}

void CheckBuilder(const uint8_t* data, size_t size, bool raw) {
  std::vector<uint8_t> document;
  LineMap lines;
  DiagnosticList diagnostics;
  if (raw) {
    document.assign(data, data + size);
  } else {
    ParsedSource parsed = ParseSource(std::string_view(reinterpret_cast<const char*>(data), size));
    document = std::move(parsed.document);
    lines = std::move(parsed.lines);
    diagnostics = std::move(parsed.diagnostics);
  }
  CheckLimits(document, lines, raw, diagnostics);
  for (const Diagnostic& d : diagnostics) {
    FUZZ_CHECK(d.line >= 1 && !d.text.empty(),
               "a diagnostic without its line or text: " + FormatDiagnostic("input", d));
  }
  if (HasFaults(diagnostics)) return;

  std::vector<uint8_t> image = EmptyImage();
  size_t offset = 0;
  std::string error;
  FUZZ_CHECK(FindDocumentBlock(image, offset, error), "the empty image has no block: " + error);
  PlaceDocument(image, offset, document, BlockAttrs{});
  const DocumentBlock* block = reinterpret_cast<const DocumentBlock*>(image.data() + offset);
  char message[200];
  FUZZ_CHECK(CheckDocument(block->text, TextLengthOf(*block), message, sizeof message),
             std::string("the builder passed a document that the viewer refuses: ") + message);
  size_t again = 0;
  FUZZ_CHECK(FindDocumentBlock(image, again, error) && again == offset,
             "the packed block cannot be found again: " + error);
  std::vector<uint8_t> readBack;
  BlockAttrs attrs;
  FUZZ_CHECK(ReadBlockDocument(image, offset, readBack, attrs, error) && readBack == document,
             "the packed document does not read back unchanged: " + error);

  const std::string source = WriteSource(document);
  ParsedSource reparsed = ParseSource(source);
  FUZZ_CHECK(!HasFaults(reparsed.diagnostics),
             "the canonical source has faults: " +
                 FormatDiagnostic("canonical", reparsed.diagnostics.front()));
  FUZZ_CHECK(reparsed.document == document, "the canonical source gives other bytes");
  document_stats::Note(document.size(),
                       static_cast<size_t>(std::count(document.begin(), document.end(), kCR)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  switch (data[0] % 3) {
    case 0:
      CheckBlockText(data + 1, size - 1);
      break;
    case 1:
      CheckBuilder(data + 1, size - 1, false);
      break;
    default:
      CheckBuilder(data + 1, size - 1, true);
      break;
  }
  return 0;
}

// A block's text length, bytes 1 and 2, is set to the text that follows
// now and then, so that a block that grew or shrank is read whole.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize,
                                          unsigned int seed) {
  size = line_mutator::MutateLines(data, size, maxSize, seed);
  if (size >= 3 && data[0] % 3 == 0 && (seed >> 16 & 1) == 0) {
    const size_t length = std::min<size_t>(size - 3, kTextCapacity - 1) + 1;
    data[1] = static_cast<uint8_t>(length & 0xFF);
    data[2] = static_cast<uint8_t>(length >> 8);
  }
  return size;
}
