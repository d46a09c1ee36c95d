// The terminal PC over a pseudo-terminal: the test holds the terminal's
// side, types into it and reads what the machine sends.
#include "machine/terminal/terminal_machine.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "console/console.h"
#include "console/screen_cells.h"
#include "machine/terminal/printer_port.h"
#include "support/key_names.h"
#include "support/scratch_folder.h"

namespace {

// Time that passes only in the machine's own waits, and then at once: a
// wait that no descriptor ends lasts exactly its timeout. The descriptors
// are only looked at, never waited for, except in a wait without a limit,
// which the tests make only with input at hand (and which fails after a
// few seconds, instead of hanging, should none be there).
class ManualClock : public TerminalClock {
 public:
  int64_t NowUs() override { return now_; }
  int Wait(pollfd* fds, nfds_t count, int timeoutMs) override {
    if (timeoutMs < 0) {
      int ready = poll(fds, count, 5000);
      if (ready == 0) ADD_FAILURE() << "the machine waited without a limit for nothing";
      return ready;
    }
    int ready = poll(fds, count, 0);
    if (ready == 0) now_ += static_cast<int64_t>(timeoutMs) * 1000;
    return ready;
  }
  // The milliseconds that passed since `startUs`.
  int64_t MsSince(int64_t startUs) const { return (now_ - startUs) / 1000; }

 private:
  int64_t now_ = 1000000;
};

class TerminalMachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    terminal = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(grantpt(terminal), 0);
    ASSERT_EQ(unlockpt(terminal), 0);
    program = open(ptsname(terminal), O_RDWR | O_NOCTTY);
    ASSERT_GE(program, 0);
    SetSize(80, 25);
  }

  void TearDown() override {
    pc.reset();  // gives the terminal back
    machine = nullptr;
    close(program);
    close(terminal);
  }

  // The machine on the manual clock, started (raw mode, first frame sent
  // and read away).
  TerminalMachine& Start(TerminalOptions options = {}) {
    options.inFd = program;
    options.outFd = program;
    options.clock = &clock;
    pc = std::make_unique<TerminalMachine>(std::move(options));
    machine = pc.get();
    pc->KeyWaiting();
    SentBeforeABell();
    return *pc;
  }

  void SetSize(int cols, int rows) {
    winsize size = {};
    size.ws_col = static_cast<unsigned short>(cols);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(terminal, TIOCSWINSZ, &size);
  }

  // Types bytes and waits until the program's side can read them (they take
  // a moment to pass the terminal), so that the machine's next look finds
  // them.
  void Type(const std::string& bytes) {
    ASSERT_EQ(write(terminal, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    pollfd p = {program, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 5000), 1) << "the typed bytes did not arrive";
  }

  // What the machine sent to the terminal, waiting up to waitMs for the
  // first byte (the output too takes a moment to pass the terminal).
  std::string Received(int waitMs = 2000) {
    std::string out;
    char buffer[4096];
    pollfd p = {terminal, POLLIN, 0};
    while (poll(&p, 1, out.empty() ? waitMs : 20) > 0 && (p.revents & POLLIN)) {
      ssize_t n = read(terminal, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, static_cast<size_t>(n));
    }
    return out;
  }

  // What the machine sent before the bell it rings now, at its next look
  // at the keyboard: what the steps since the last read sent, with nothing
  // left to chance (without them, only the bell).
  std::string SentBeforeABell() {
    pc->Bell();
    pc->KeyWaiting();
    std::string out;
    while (out.empty() || out.back() != '\a') {
      std::string more = Received();
      if (more.empty()) {
        ADD_FAILURE() << "no bell came: " << out;
        return out;
      }
      out += more;
    }
    out.pop_back();
    return out;
  }

  int terminal = -1;  // the terminal's side
  int program = -1;   // the program's side
  ManualClock clock;
  std::unique_ptr<TerminalMachine> pc;
};

TEST_F(TerminalMachineTest, KeysTypedAheadWaitInOrder) {
  Start();
  Type("\x1b[6~a\r");
  ASSERT_TRUE(pc->KeyWaiting());
  EXPECT_EQ(pc->ReadKey(), KeyNamed("PgDn"));
  EXPECT_EQ(pc->ReadKey(), KeyNamed("a"));
  EXPECT_EQ(pc->ReadKey(), KeyNamed("Enter"));
  EXPECT_FALSE(pc->KeyWaiting());
}

TEST_F(TerminalMachineTest, CtrlCEmptiesTheBufferAndBreaks) {
  Start();
  EXPECT_FALSE(pc->BreakPending());
  Type("ab\x03");
  ASSERT_TRUE(pc->KeyWaiting());
  EXPECT_TRUE(pc->BreakPending());
  EXPECT_EQ(pc->ReadKey(), KeyNamed("Ctrl-Break"));
  EXPECT_FALSE(pc->KeyWaiting()) << "the keys before the break are gone";
}

TEST_F(TerminalMachineTest, ALoneEscIsReadAfterTheShortWait) {
  Start();
  Type("\x1b");
  const int64_t start = clock.NowUs();
  EXPECT_EQ(pc->ReadKey(), KeyNamed("Esc"));
  EXPECT_EQ(clock.MsSince(start), kEscapeTimeoutMs);
}

TEST_F(TerminalMachineTest, SleepWaitsAndKeepsKeysQueued) {
  Start();
  Type("x");
  const int64_t start = clock.NowUs();
  pc->Sleep(120);
  EXPECT_EQ(clock.MsSince(start), 120);
  ASSERT_TRUE(pc->KeyWaiting());
  EXPECT_EQ(pc->ReadKey(), KeyNamed("x"));
}

TEST_F(TerminalMachineTest, OutputGoesOutOnlyWhenSomethingChanged) {
  Start();
  // A cell stored twice before the next keyboard test: only the second
  // goes out, so the first sent nothing.
  pc->StoreVideoWord(kColourSegment, 160 * 2 + 2 * 5, 0x1F5A);
  pc->StoreVideoWord(kColourSegment, 160 * 2 + 2 * 5, 0x1F41);
  std::string frame = SentBeforeABell();
  EXPECT_NE(frame.find("\x1b[3;6H"), std::string::npos) << frame;
  EXPECT_NE(frame.find("A"), std::string::npos) << frame;
  EXPECT_EQ(frame.find("Z"), std::string::npos) << frame;
  // The print loop tests the keyboard once per byte: no change, no output.
  for (int i = 0; i < 1000; ++i) pc->KeyWaiting();
  pc->StoreVideoWord(kColourSegment, 160 * 2 + 2 * 5, 0x1F41);
  pc->KeyWaiting();
  EXPECT_EQ(SentBeforeABell(), "");
}

TEST_F(TerminalMachineTest, OnlyAWholeRowScrollBecomesATerminalScroll) {
  Start();
  struct Case {
    uint16_t cx, dx;
    bool terminalScroll;
  };
  const Case cases[] = {
      {0x0100, 0x174F, true},   // rows 2..24, all columns
      {0x0105, 0x174F, false},  // from column 6: the terminal cannot scroll that
  };
  for (const Case& c : cases) {
    Registers r;
    r.ax = 0x0601;
    r.bx = 0x0700;
    r.cx = c.cx;
    r.dx = c.dx;
    pc->VideoBios(r);
    std::string frame = SentBeforeABell();
    EXPECT_EQ(frame.find("\x1b[2;24r") != std::string::npos, c.terminalScroll) << frame;
  }
}

TEST_F(TerminalMachineTest, TheConsoleFindsAVga) {
  Start();
  DetectVideo();
  EXPECT_EQ(videoSegment, kColourSegment);
  EXPECT_EQ(snowCheck, 0);
  EXPECT_TRUE(IsEgaVga());
  EXPECT_EQ(pc->ReadMemoryWord(0x0000, 0x00CC), 0) << "no mouse driver";
  Registers r;
  r.ax = 0x0800;
  pc->VideoBios(r);
  EXPECT_EQ(r.ax, 0x0720) << "a fresh screen's cell";
}

TEST_F(TerminalMachineTest, WithoutColoursThePcIsStillAColourVga) {
  TerminalOptions options;
  options.depth = ColourDepth::NoColour;
  Start(options);
  DetectVideo();
  EXPECT_EQ(videoSegment, kColourSegment);
  EXPECT_TRUE(IsEgaVga());
  SetTextMode();
  Registers r;
  r.ax = 0x0F00;
  pc->VideoBios(r);
  EXPECT_EQ(r.Al(), 3);
}

TEST_F(TerminalMachineTest, WhileTheNoticeIsUpOnlyCtrlCAndEscAct) {
  Start();
  pc->StoreVideoWord(kColourSegment, 0, 0x0751);
  SetSize(70, 20);
  std::raise(SIGWINCH);
  std::string frame = SentBeforeABell();
  // Wrapped at spaces into rows of 70 columns.
  EXPECT_NE(frame.find("zine80 needs a terminal of at least 80 x 24; this one is 70x20. Esc"
                       "\x1b[2Hleaves."),
            std::string::npos)
      << frame;
  EXPECT_EQ(frame.find('Q'), std::string::npos);
  // A PgDn, a letter, a field's Enter: nobody sees what they would do.
  Type("\x1b[6~x\r");
  EXPECT_FALSE(pc->KeyWaiting());
  Type("\x03");
  ASSERT_TRUE(pc->KeyWaiting());
  EXPECT_TRUE(pc->BreakPending());
  EXPECT_EQ(pc->ReadKey(), kBreakWord);
  SetSize(80, 25);
  std::raise(SIGWINCH);
  frame = SentBeforeABell();
  EXPECT_NE(frame.find("\x1b[2J"), std::string::npos) << frame;
  EXPECT_NE(frame.find('Q'), std::string::npos) << frame;
  Type("x");
  ASSERT_TRUE(pc->KeyWaiting()) << "keys act again";
  EXPECT_EQ(pc->ReadKey(), KeyNamed("x"));
}

TEST_F(TerminalMachineTest, EscAtTheNoticeEndsTheProgramAtOnce) {
  EXPECT_EXIT(
      {
        Start();
        SetSize(60, 10);
        std::raise(SIGWINCH);
        pc->KeyWaiting();
        Type("\x1b");
        // Inside a field, Esc would come back as a key: here it never does.
        pc->ReadKey();
        std::exit(3);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(TerminalMachineTest, CtrlLRepaintsAndIsNoKey) {
  Start();
  pc->StoreVideoWord(kColourSegment, 0, 0x0751);
  SentBeforeABell();
  Type("\x0c");
  EXPECT_FALSE(pc->KeyWaiting());
  // The repaint goes out at the next look at the keyboard.
  std::string frame = SentBeforeABell();
  EXPECT_NE(frame.find("\x1b[2J"), std::string::npos) << frame;
  EXPECT_NE(frame.find('Q'), std::string::npos) << frame;
  // Also while the program waits out a delay.
  Type("\x0c");
  pc->Sleep(150);
  frame = SentBeforeABell();
  EXPECT_NE(frame.find('Q'), std::string::npos) << frame;
  EXPECT_FALSE(pc->KeyWaiting());
}

TEST_F(TerminalMachineTest, TheBellRingsWithTheNextFrame) {
  Start();
  pc->Bell();
  // Nothing yet: the bell is the first thing the next keyboard test sends.
  pc->StoreVideoWord(kColourSegment, 0, 0x0751);
  pc->KeyWaiting();
  std::string frame = Received();
  ASSERT_FALSE(frame.empty());
  EXPECT_EQ(frame.back(), '\a') << frame;
  EXPECT_NE(frame.find('Q'), std::string::npos) << "the bell came before the frame: " << frame;
  // Without a change on the screen, the bell alone.
  pc->Bell();
  pc->KeyWaiting();
  EXPECT_EQ(Received(), "\a");
}

TEST(TerminalOptions, ComeFromTheCommandLineAndTheEnvironment) {
  char program[] = "zine80", first[] = "19", second[] = "extra";
  char* argv[] = {program, first, second, nullptr};
  setenv("ZINE80_PRINTER", "/somewhere/printer", 1);
  setenv("ZINE80_PRINTER_TIMEOUT_MS", "250", 1);
  setenv("NO_COLOR", "1", 1);
  TerminalOptions options = OptionsFromEnvironment(3, argv);
  unsetenv("ZINE80_PRINTER");
  unsetenv("ZINE80_PRINTER_TIMEOUT_MS");
  unsetenv("NO_COLOR");
  EXPECT_EQ(options.commandTail, "19 extra");
  EXPECT_EQ(options.printerPath, "/somewhere/printer");
  EXPECT_EQ(options.printerTimeoutMs, 250);
  EXPECT_EQ(options.depth, ColourDepth::NoColour);
}

TEST(PrinterPort, StatusLinesBecomeBiosBits) {
  // The port's lines: 80h not busy, 40h acknowledge (low when active), 20h
  // paper out, 10h selected, 08h error (low when active).
  struct Case {
    int lines;
    uint8_t bios;
    bool ready;
  };
  const Case cases[] = {
      {0xD8, 0x90, true},   // idle, on line
      {0x58, 0x10, false},  // busy
      {0xF8, 0xB0, false},  // out of paper
      {0xD0, 0x98, false},  // a printer error
      {0xC8, 0x80, false},  // off line (not selected)
      {0x98, 0xD0, true},   // acknowledging a byte
  };
  for (const Case& c : cases) {
    uint8_t bios = BiosStatusFromLines(c.lines);
    EXPECT_EQ(bios, c.bios) << std::hex << c.lines;
    EXPECT_EQ((bios & 0xB8) == 0x90, c.ready) << std::hex << c.lines;
  }
}

class TerminalPrinterTest : public TerminalMachineTest {
 protected:
  bool Ready() { return (pc->PrinterStatus(0) & 0xB8) == 0x90; }
  ScratchFolder scratch;
};

TEST_F(TerminalPrinterTest, AFileStandsInForThePrinter) {
  WriteWholeFile("printer.out", "before|");
  TerminalOptions options;
  options.printerPath = (scratch.Path() / "printer.out").string();
  Start(options);
  EXPECT_TRUE(Ready());
  int handle = -1;
  bool isDevice = false;
  ASSERT_EQ(pc->FileOpen("lpt1", true, handle, isDevice), 0);
  EXPECT_TRUE(isDevice);
  const uint8_t text[] = {'E', 'p', 's', 'o', 'n'};
  EXPECT_EQ(pc->FileWrite(handle, text, 5), 0);
  EXPECT_EQ(pc->FileClose(handle), 0);
  EXPECT_EQ(ReadWholeFile("printer.out"), "before|Epson") << "a printer adds to what it has";
  // Opened for reading (a save's check whether the name exists), it holds
  // no descriptor: closing it closes nothing, not even descriptor 0.
  if (fcntl(0, F_GETFD) == -1) {
    ASSERT_EQ(open("/dev/null", O_RDONLY), 0);
  }
  ASSERT_EQ(pc->FileOpen("lpt1", false, handle, isDevice), 0);
  EXPECT_EQ(pc->FileClose(handle), 0);
  EXPECT_NE(fcntl(0, F_GETFD), -1) << "descriptor 0 was closed";
}

TEST_F(TerminalPrinterTest, NoPrinterIsNotReady) {
  ASSERT_EQ(mkfifo("unread.fifo", 0600), 0);
  const std::string paths[] = {"missing/printer", "unread.fifo"};
  for (const std::string& path : paths) {
    TerminalOptions options;
    options.printerPath = (scratch.Path() / path).string();
    Start(options);
    EXPECT_FALSE(Ready()) << path;
    int handle = -1;
    bool isDevice = false;
    EXPECT_EQ(pc->FileOpen("LPT1", true, handle, isDevice), kIoDeviceNotReady) << path;
  }
}

TEST_F(TerminalPrinterTest, AStalledPrinterGivesUpAfterTheTimeoutAndKeysStillArrive) {
  ASSERT_EQ(mkfifo("stalled.fifo", 0600), 0);
  // A reader that never reads: the printer takes what its buffer holds.
  int reader = open("stalled.fifo", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  fcntl(reader, F_SETPIPE_SZ, 4096);
  TerminalOptions options;
  options.printerPath = (scratch.Path() / "stalled.fifo").string();
  options.printerTimeoutMs = 300;
  Start(options);
  EXPECT_TRUE(Ready());
  int handle = -1;
  bool isDevice = false;
  ASSERT_EQ(pc->FileOpen("LPT1", true, handle, isDevice), 0);
  // An Esc that nothing reads before the write waits for the printer: read
  // during the wait, and told from the start of a sequence by the time the
  // write gives up.
  Type("\x1b");
  std::string bytes(16384, 'x');
  const int64_t start = clock.NowUs();
  EXPECT_EQ(pc->FileWrite(handle, reinterpret_cast<const uint8_t*>(bytes.data()),
                          static_cast<uint16_t>(bytes.size())),
            kIoDeviceWriteFault);
  EXPECT_EQ(clock.MsSince(start), 300);
  EXPECT_TRUE(pc->KeyWaiting()) << "the Esc was decoded during the wait";
  EXPECT_EQ(pc->ReadKey(), KeyNamed("Esc"));
  EXPECT_EQ(pc->FileClose(handle), 0);
  close(reader);
}

}  // namespace
