// Shared by the output tests: expected printer bytes and a clean channel.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/text_file.h"
#include "output/output_channel.h"
#include "viewer/viewer_state.h"

// What the printer should see for a page header: the number right-aligned in
// 73 columns, a full stop, then six line ends in all.
inline std::string PageHeader(int page) {
  std::string number = std::to_string(page);
  std::string s(73 - number.size(), ' ');
  s += number + ".\r\n";
  for (int i = 0; i < 5; ++i) s += "\r\n";
  return s;
}

inline std::string LineEnds(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "\r\n";
  return s;
}

// ESC "C" n.
inline std::string PageLengthCommand(int n) {
  return std::string(
             "\x1B"
             "C") +
         static_cast<char>(n);
}

inline std::string AsText(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// Every test starts with the channel closed and no result code pending,
// whatever the test before it left (a run that stopped at a key wait leaves
// the channel open).
class OutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OutputChannel = TextFile{};
    IOResultCode();
  }
};
