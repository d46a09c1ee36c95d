/*
 * Puts a document into the global document block, builds key presses and drives the viewer on a
 * simulated PC. A test calls LoadDocument first, then either RunViewer for a whole run or
 * StartViewer and then Press. Both start in RunProgram, while Press enters KeyLoop directly, so
 * the page and globals left by start-up carry on. Each run step replaces the result, but output
 * lines keep gathering in one string.
 */
#include "support/sim_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

#include "machine/bios_keys.h"
#include "machine/sim/key_script.h"
#include "viewer/document_block.h"
#include "viewer/key_loop.h"
#include "viewer/program.h"

void LoadDocument(std::string_view text, uint8_t bar, uint8_t normal, uint8_t highlight) {
  // Text of kTextCapacity bytes or more is cut to kTextCapacity - 1, so the stored length, one
  // more than the bytes copied, stays within the capacity. A 300-byte text stores 301, 012Dh, as
  // 2Dh and then 01h.
  size_t n = text.size() < kTextCapacity ? text.size() : kTextCapacity - 1;
  uint16_t length = static_cast<uint16_t>(n + 1);
  documentBlock.textLength[0] = static_cast<uint8_t>(length & 0xFF);
  documentBlock.textLength[1] = static_cast<uint8_t>(length >> 8);
  std::memset(documentBlock.text, ' ', kTextCapacity);
  std::memcpy(documentBlock.text, text.data(), n);
  documentBlock.defaultBarAttr = bar;
  documentBlock.defaultNormalAttr = normal;
  documentBlock.defaultHighlightAttr = highlight;
}

std::string NumberedLines(int count, std::string_view header) {
  std::string s(header);
  for (int i = 1; i <= count; ++i) s += "Line " + std::to_string(i) + "\r";
  return s;
}

SimKey Plain(uint8_t ascii) {
  return SimKey::Typed(BiosWordForChar(ascii));
}

SimKey Named(std::string_view name) {
  uint16_t word = 0;
  if (!BiosWordForName(name, word)) ADD_FAILURE() << "unknown key name " << name;
  return SimKey::Typed(word);
}

SimKey Raw(uint8_t ascii, uint8_t scan) {
  return SimKey::Typed(static_cast<uint16_t>((scan << 8) | ascii));
}

std::vector<SimKey> Typed(std::string_view text) {
  std::vector<SimKey> keys;
  for (char c : text) keys.push_back(Plain(static_cast<uint8_t>(c)));
  return keys;
}

std::vector<SimKey> Script(std::string_view script) {
  std::vector<SimKey> keys;
  std::string error;
  if (!ParseKeyScript(script, keys, error)) ADD_FAILURE() << "bad key script: " << error;
  return keys;
}

SimRun MakeSim(SimConfig config) {
  SimRun run;
  // The callback shares ownership of the string, so it still writes to the right place after the
  // SimRun is moved.
  std::shared_ptr<std::string> sink = run.output;
  config.output = [sink](const std::string& line) { *sink += line + "\n"; };
  run.sim = std::make_unique<SimMachine>(std::move(config));
  return run;
}

SimRun RunViewer(const std::vector<SimKey>& keys, SimConfig config) {
  config.keys.insert(config.keys.end(), keys.begin(), keys.end());
  SimRun run = MakeSim(std::move(config));
  run.result = run->RunPart(RunProgram);
  return run;
}

SimRun StartViewer(SimConfig config) {
  // Keys left in the config would be read before the first wait, and start-up would not stop
  // there.
  config.keys.clear();
  SimRun run = MakeSim(std::move(config));
  run.result = run->RunPart(RunProgram);
  EXPECT_FALSE(run.result.exited) << "the program ended during start-up with exit code "
                                  << run.result.code;
  return run;
}

void Press(SimRun& run, const std::vector<SimKey>& keys) {
  run->AddKeys(keys);
  run.result = run->RunPart(KeyLoop);
}

std::string Row(const SimRun& run, int row) {
  return run->RowText(row);
}

std::string RowTrimmed(const SimRun& run, int row) {
  std::string s = run->RowText(row);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}
