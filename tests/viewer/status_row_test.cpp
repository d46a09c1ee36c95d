// The status row: the help bar with and without P, timed messages and the
// yes/no question.
#include "viewer/status_row.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/short_string.h"
#include "support/sim_fixture.h"
#include "viewer/key_loop.h"
#include "viewer/program.h"
#include "viewer_helpers.h"

namespace {

constexpr uint8_t kBar = 0x4F;
const std::string kKeyHelp =
    "\"F\"ind, \"R\"epeat, \u2191/\u2193, PgUp/PgDn, Hm/End, Esc to exit, L:  ";

struct HelpBarCase {
  const char* name;
  const char* header;
  std::string columns1to17;
};

void PrintTo(const HelpBarCase& c, std::ostream* os) {
  *os << c.name;
}

class HelpBar : public testing::TestWithParam<HelpBarCase> {};

TEST_P(HelpBar, ColumnsOneToSeventySix) {
  const HelpBarCase& c = GetParam();
  LoadDocument(NumberedLines(40, c.header), kBar);
  SimRun run = StartViewer();
  FillSentinel(run, 25, 25);
  run->RunPart([] { ShowHelpBar(); });
  EXPECT_EQ(Cells(run, 25, 1, 17), c.columns1to17);
  EXPECT_EQ(Cells(run, 25, 18, 76), kKeyHelp);
  EXPECT_EQ(AttrText(run, 25, 1, 76), Attrs(kBar, 76));
  // Columns 77..80 belong to the line number and are not touched.
  EXPECT_EQ(Cells(run, 25, 77, 80), "~~~~");
  EXPECT_EQ(AttrText(run, 25, 77, 80), Attrs(kSentinelAttr, 4));
}

INSTANTIATE_TEST_SUITE_P(Headers, HelpBar,
                         testing::Values(HelpBarCase{"Print", "pT\r", "        \"P\"rint, "},
                                         HelpBarCase{"File", "fT\r", "        \"P\"rint, "},
                                         HelpBarCase{"TitleOnly", "#T\r", std::string(17, ' ')},
                                         HelpBarCase{"NoHeader", "", std::string(17, ' ')}),
                         [](const testing::TestParamInfo<HelpBarCase>& info) {
                           return std::string(info.param.name);
                         });

// ---------------------------------------------------------------------------
// Timed messages.

// A simulated PC that notes the status row while a delay runs and can have
// keys pressed during it.
class DelayWatchSim : public SimMachine {
 public:
  using SimMachine::SimMachine;
  void Sleep(uint16_t ms) override {
    ++delays;
    for (int col = 1; col <= 80; ++col) {
      textDuring += static_cast<char>(CharAt(col, 25));
      attrsDuring.push_back(AttrAt(col, 25));
    }
    AddKeys(keysDuring);
    SimMachine::Sleep(ms);
  }
  int delays = 0;
  std::string textDuring;
  std::vector<uint8_t> attrsDuring;
  std::vector<SimKey> keysDuring;
};

TEST(TimedMessage, FileNotFoundForTwoSecondsThenTheHelpBar) {
  LoadDocument(NumberedLines(100, "pT\r"), kBar);
  SimRun run;
  auto* sim = new DelayWatchSim(SimConfig{});
  run.sim.reset(sim);
  sim->keysDuring = {Named("PgDn")};
  run.result = run->RunPart(RunProgram);
  ASSERT_FALSE(run.result.exited);
  std::string before;
  for (int col = 1; col <= 80; ++col) before += static_cast<char>(run->CharAt(col, 25));
  run.result = run->RunPart([] {
    ShowTimedMessage(Str("File not found"));
    KeyLoop();
  });
  ASSERT_EQ(sim->delays, 1);
  EXPECT_EQ(run->Delays(), std::vector<uint16_t>{2000});
  // The message and a space in F0h over columns 1..15; the rest of the row
  // as it was.
  EXPECT_EQ(sim->textDuring.substr(0, 15), "File not found ");
  EXPECT_EQ(sim->textDuring.substr(15), before.substr(15));
  for (int col = 1; col <= 80; ++col) {
    EXPECT_EQ(sim->attrsDuring[col - 1], col <= 15 ? 0xF0 : kBar) << "column " << col;
  }
  // Afterwards the help bar is back.
  EXPECT_EQ(Cells(run, 25, 8, 17), " \"P\"rint, ");
  EXPECT_EQ(Cells(run, 25, 18, 76), kKeyHelp);
  EXPECT_EQ(AttrText(run, 25, 1, 80), Attrs(kBar, 80));
  // The key pressed during the message was left for the key loop, which
  // paged down with it.
  EXPECT_EQ(RowTrimmed(run, 2), "Line 23");
  EXPECT_EQ(run->KeysLeft(), 0u);
  EXPECT_EQ(run->Bells(), 0);
}

// ---------------------------------------------------------------------------
// Yes or no.

struct AnswerCase {
  const char* name;
  std::vector<SimKey> keys;
  int answer;  // 1 yes, 0 no, -1 still waiting once the keys are used up
};

void PrintTo(const AnswerCase& c, std::ostream* os) {
  *os << c.name;
}

class YesNo : public testing::TestWithParam<AnswerCase> {};

TEST_P(YesNo, Answer) {
  const AnswerCase& c = GetParam();
  LoadDocument(NumberedLines(40, "pT\r"), kBar);
  SimRun run = StartViewer();
  run->AddKeys(c.keys);
  run->AddKeys({Plain('y')});  // a spare answer that must not be read
  int answer = -1;
  run.result = run->RunPart([&answer] { answer = AskYesNo(Str("Pause after each page")) ? 1 : 0; });
  EXPECT_EQ(answer, c.answer);
  EXPECT_EQ(run->KeysLeft(), 1u) << "keys were left unread or the spare answer was taken";
  EXPECT_EQ(run->Bells(), 0);
  // The help bar is back.
  EXPECT_EQ(Cells(run, 25, 18, 76), kKeyHelp);
  EXPECT_EQ(AttrText(run, 25, 1, 76), Attrs(kBar, 76));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, YesNo,
    testing::Values(AnswerCase{"UpperY", {Plain('Y')}, 1}, AnswerCase{"LowerY", {Plain('y')}, 1},
                    AnswerCase{"UpperN", {Plain('N')}, 0}, AnswerCase{"LowerN", {Plain('n')}, 0},
                    // Digits, Esc, Enter, other letters and most extended keys are ignored.
                    AnswerCase{"IgnoredThenNo",
                               {Plain('1'), Plain('0'), Named("Esc"), Named("Enter"), Plain('x'),
                                Plain('Q'), Named("Down"), Named("F1"), Plain('n')},
                               0},
                    // An extended key's scan code is tested like a character: Shift-F6
                    // has scan code 89, "Y"; Alt-F7 has 110, "n".
                    AnswerCase{"ShiftF6IsYes", {Named("Shift-F6")}, 1},
                    AnswerCase{"AltF7IsNo", {Named("Alt-F7")}, 0}),
    [](const testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

TEST(YesNoQuestion, ShownWhileWaitingThirtyColumnsInYellowOnBlue) {
  LoadDocument(NumberedLines(40, "pT\r"), kBar);
  SimRun run = StartViewer();
  FillSentinel(run, 25, 25);
  run->AddKeys({Plain('1'), Named("Esc"), Named("Enter"), Plain('q')});
  bool returned = false;
  run.result = run->RunPart([&returned] {
    AskYesNo(Str("Pause after each page"));
    returned = true;
  });
  EXPECT_FALSE(returned) << "an ignored key answered the question";
  EXPECT_EQ(run->KeysLeft(), 0u);
  EXPECT_EQ(Cells(run, 25, 1, 30), "Pause after each page ? (Y/N) ");
  EXPECT_EQ(AttrText(run, 25, 1, 30), Attrs(0x1E, 30));
  EXPECT_EQ(run->CharAt(31, 25), kSentinelChar);
}

}  // namespace
