// Running the viewer on the simulated PC in a test.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "machine/sim/sim_machine.h"
#include "viewer/document_block.h"

// Puts `text` into this executable's document block as its document:
// textLength is its size + 1, the rest of the text is spaces.
void LoadDocument(std::string_view text, uint8_t bar = kDefaultBarAttr,
                  uint8_t normal = kDefaultNormalAttr, uint8_t highlight = kDefaultHighlightAttr);
// `count` lines "Line 1", "Line 2", ... each ended by a CR, after `header`
// (give it with its CR, e.g. "pTitle\r").
std::string NumberedLines(int count, std::string_view header = "");

// Keys.
SimKey Plain(uint8_t ascii);              // a typed character
SimKey Named(std::string_view name);      // PgDn, Alt-F1, ... (fails the test if unknown)
SimKey Raw(uint8_t ascii, uint8_t scan);  // any BIOS pair
std::vector<SimKey> Typed(std::string_view text);
// A key script as zine80-sim takes it (fails the test on a bad token).
std::vector<SimKey> Script(std::string_view script);

struct SimRun {
  std::unique_ptr<SimMachine> sim;
  SimResult result;
  // The bell, delay and dump lines so far, each ended by a line feed.
  std::shared_ptr<std::string> output = std::make_shared<std::string>();
  SimMachine* operator->() const { return sim.get(); }
};

// A fresh simulated PC that collects its output lines into run.output.
SimRun MakeSim(SimConfig config = {});

// Runs the whole program with these keys until it ends or waits for a key.
SimRun RunViewer(const std::vector<SimKey>& keys, SimConfig config = {});
// Runs the program's start-up up to its first key wait: the first page is
// painted and every global is set, so that a test can call single operations
// through run->RunPart, or go on with Press.
SimRun StartViewer(SimConfig config = {});
// Feeds keys to a started viewer and runs its key loop until it waits again
// or the program ends.
void Press(SimRun& run, const std::vector<SimKey>& keys);

// The 80 characters of a row as UTF-8, and the attribute of a cell.
std::string Row(const SimRun& run, int row);
// A row's characters with trailing spaces removed.
std::string RowTrimmed(const SimRun& run, int row);
