// The console layer started on a fresh simulated PC, and ways to read the
// machine's record of calls.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/screen_cells.h"
#include "support/sim_fixture.h"

// A simulated PC with the console, the video detection and the cursor
// start-up done, as the program does them; the record of calls is on and
// empty.
inline SimRun StartedConsole(SimConfig config = {}) {
  config.record = true;
  SimRun run = MakeSim(config);
  run->RunPart([] {
    StartConsole();
    DetectVideo();
    StartCursor();
  });
  run->ClearLog();
  return run;
}

// A record entry against a pattern in which '?' stands for any one
// character: "int10 ax=1C00 bx=???? cx=0007 dx=????".
inline bool Matches(std::string_view entry, std::string_view pattern) {
  if (entry.size() != pattern.size()) return false;
  for (size_t i = 0; i < entry.size(); ++i) {
    if (pattern[i] != '?' && pattern[i] != entry[i]) return false;
  }
  return true;
}

// The record entries that start with one of the prefixes, in order.
inline std::vector<std::string> Entries(const SimRun& run,
                                        std::initializer_list<std::string_view> prefixes) {
  std::vector<std::string> out;
  for (const std::string& e : run->Log()) {
    for (std::string_view p : prefixes) {
      if (e.starts_with(p)) {
        out.push_back(e);
        break;
      }
    }
  }
  return out;
}

// Checks entries against patterns one by one.
inline void ExpectEntries(const std::vector<std::string>& entries,
                          const std::vector<std::string>& patterns) {
  EXPECT_EQ(entries.size(), patterns.size()) << testing::PrintToString(entries);
  for (size_t i = 0; i < entries.size() && i < patterns.size(); ++i) {
    EXPECT_TRUE(Matches(entries[i], patterns[i]))
        << "entry " << i << ": " << entries[i] << "\nexpected: " << patterns[i];
  }
}

// Fills rows from..to of the screen with one letter per row ('A' for row 1),
// in attribute 07h, straight into the simulated video memory.
inline void FillRowsWithLetters(SimRun& run, int from, int to) {
  for (int row = from; row <= to; ++row) {
    for (int col = 1; col <= 80; ++col) {
      run->Memory()[(row - 1) * 160 + (col - 1) * 2] = static_cast<uint8_t>('A' + row - 1);
      run->Memory()[(row - 1) * 160 + (col - 1) * 2 + 1] = 0x07;
    }
  }
}

// The bytes of a row's columns from..to.
inline std::string Chars(const SimRun& run, int row, int from = 1, int to = 80) {
  std::string s;
  for (int col = from; col <= to; ++col) s += static_cast<char>(run->CharAt(col, row));
  return s;
}
