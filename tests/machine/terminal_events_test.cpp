// The terminal PC when the world around it moves: the terminal goes away
// (a write fails, the input hangs up), signals come while it waits, job
// control stops and continues it. Each case runs the machine in a child
// process over pseudo-terminals that the test holds, since the machine ends
// the process; a child that does not end in time is killed and fails. Where
// the machine waits, its time is the test's (TestClock): a wait ends by
// itself only when the test lets its time pass, so that "at once" means
// "while the wait could not have ended", not "within so many milliseconds".
// The cases that need the real clock (the processor time of a wait, job
// control) are the suites named RealTime*.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "machine/terminal/terminal_machine.h"
#include "support/scratch_folder.h"

namespace {

using Clock = std::chrono::steady_clock;

int MsSince(Clock::time_point start) {
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// The child's clock, held by the test through two pipes: the child tells of
// every wait that could last (a timeout other than 0), and such a wait ends
// by itself only when the test lets time pass, which moves the child's time
// on by the whole timeout. Input, a signal and descriptors that become ready
// end a wait as poll(2) would.
class TestClock : public TerminalClock {
 public:
  TestClock() {
    if (pipe(told_) != 0 || pipe(timePasses_) != 0) told_[0] = -1;
    if (told_[0] >= 0) fcntl(told_[1], F_SETFL, O_NONBLOCK);
  }
  ~TestClock() override {
    for (int fd : {told_[0], told_[1], timePasses_[0], timePasses_[1]}) {
      if (fd >= 0) close(fd);
    }
  }
  bool Ready() const { return told_[0] >= 0; }
  // The descriptors the child must keep.
  std::vector<int> Descriptors() const { return {told_[1], timePasses_[0]}; }

  // In the child:
  int64_t NowUs() override { return nowUs_; }
  int Wait(pollfd* fds, nfds_t count, int timeoutMs) override {
    if (timeoutMs == 0) return poll(fds, count, 0);
    char b = 'w';
    ssize_t ignored = write(told_[1], &b, 1);
    (void)ignored;
    std::vector<pollfd> all(fds, fds + count);
    all.push_back({timePasses_[0], POLLIN, 0});
    int ready = poll(all.data(), all.size(), -1);
    if (ready < 0) return ready;
    std::copy(all.begin(), all.end() - 1, fds);
    if (all.back().revents & POLLIN) {
      if (read(timePasses_[0], &b, 1) == 1 && timeoutMs > 0) nowUs_ += timeoutMs * int64_t{1000};
      --ready;
    }
    return ready;
  }

  // In the test: true once the child waits (or has waited since the last
  // call), within `ms`.
  bool ChildWaits(int ms) {
    pollfd p = {told_[0], POLLIN, 0};
    if (poll(&p, 1, ms) != 1) return false;
    char buffer[256];
    while (poll(&p, 1, 0) == 1 && read(told_[0], buffer, sizeof buffer) > 0) {
    }
    return true;
  }
  // Lets the child's current (or next) wait run out its time.
  void LetTimePass() {
    char b = 't';
    EXPECT_EQ(write(timePasses_[1], &b, 1), 1);
  }

 private:
  int told_[2] = {-1, -1};
  int timePasses_[2] = {-1, -1};
  int64_t nowUs_ = 1000000;
};

// One pseudo-terminal: the terminal's side for the test, the program's side
// for the machine.
struct Pty {
  Pty() {
    terminal = posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0) return;
    program = open(ptsname(terminal), O_RDWR | O_NOCTTY);
    SetSize(80, 25);
  }
  ~Pty() {
    CloseTerminal();
    if (program >= 0) close(program);
  }
  void SetSize(int cols, int rows) const {
    winsize size = {};
    size.ws_col = static_cast<unsigned short>(cols);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(terminal, TIOCSWINSZ, &size);
  }
  void CloseTerminal() {
    if (terminal >= 0) close(terminal);
    terminal = -1;
  }
  int terminal = -1;
  int program = -1;
};

// Calls the machine makes in the child: they end the process with the
// machine's exit code, or these codes.
constexpr int kBodyReturned = 200;
constexpr int kStillRunning = -1;

// A child running `body` on a terminal machine over the given descriptors;
// the test reads what it sends and signals it.
class Child {
 public:
  // With a clock, the machine waits on it (and the child keeps its pipes).
  Child(int inFd, int outFd, const std::function<void(TerminalMachine&)>& body,
        TerminalOptions options = {}, TestClock* clock = nullptr) {
    options.inFd = inFd;
    options.outFd = outFd;
    std::vector<int> keep = {inFd, outFd};
    if (clock != nullptr) {
      options.clock = clock;
      for (int fd : clock->Descriptors()) keep.push_back(fd);
    }
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);  // killed with the test, should that be killed
      // Only the program's sides stay open: a terminal side the test closes
      // must be closed for the child too.
      for (int fd = 3; fd < 1024; ++fd) {
        if (std::find(keep.begin(), keep.end(), fd) == keep.end()) close(fd);
      }
      TerminalMachine pc(options);
      body(pc);
      _exit(kBodyReturned);
    }
  }
  ~Child() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  pid_t Pid() const { return pid_; }

  // Waits up to `ms` for the child to end, reading away whatever arrives on
  // `terminal` meanwhile (into Sent()); its exit code, 128 + a signal that
  // killed it, or kStillRunning.
  int Status(int ms, int terminal = -1) {
    Clock::time_point start = Clock::now();
    while (!ended_) {
      int status = 0;
      pid_t done = waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        ended_ = true;
        code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      if (MsSince(start) > ms) return kStillRunning;
      Drain(terminal, 10);
    }
    Drain(terminal, 0);
    return code_;
  }

  // Reads what arrives on `terminal` for up to `ms`, until `text` is there;
  // true when it is.
  bool WaitFor(int terminal, const std::string& text, int ms) {
    Clock::time_point start = Clock::now();
    while (sent_.find(text) == std::string::npos) {
      if (MsSince(start) > ms) return false;
      Drain(terminal, 10);
    }
    return true;
  }

  // Waits until the child has stopped (job control).
  bool Stopped(int ms) {
    Clock::time_point start = Clock::now();
    while (MsSince(start) <= ms) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG | WUNTRACED) == pid_ && WIFSTOPPED(status)) return true;
      usleep(5000);
    }
    return false;
  }

  std::string& Sent() { return sent_; }

 private:
  void Drain(int terminal, int ms) {
    if (terminal < 0) {
      if (ms > 0) usleep(static_cast<useconds_t>(ms) * 1000);
      return;
    }
    pollfd p = {terminal, POLLIN, 0};
    char buffer[4096];
    while (poll(&p, 1, ms) > 0 && (p.revents & POLLIN)) {
      ssize_t n = read(terminal, buffer, sizeof buffer);
      if (n <= 0) break;
      sent_.append(buffer, static_cast<size_t>(n));
      ms = 0;
    }
  }

  pid_t pid_ = -1;
  bool ended_ = false;
  int code_ = 0;
  std::string sent_;
};

// A cell that changes at every call, so that every wait sends a frame.
void Tick(TerminalMachine& pc) {
  static uint16_t n = 0;
  pc.StoreVideoWord(kColourSegment, 0, static_cast<uint16_t>(0x0741 + n++ % 26));
}

// --- The terminal goes away ------------------------------------------------

TEST(TerminalLost, EndsTheProgramWithAHangUp) {
  // The machine reads one terminal and writes another, so that each way of
  // losing a terminal is seen alone: a write that fails with EIO; an input
  // whose terminal closes (end of input); an input that only polls as hung
  // up, with nothing to read, no read error and no SIGHUP (a pipe without
  // a writer in its place). The program draws, then sleeps, again and
  // again; the test lets one sleep run out after the loss, for the next
  // frame to find the output gone.
  enum Loss { kOutputCloses, kInputCloses, kInputOnlyHangsUp };
  struct Case {
    const char* what;
    Loss loss;
  };
  const Case cases[] = {{"the output fails", kOutputCloses},
                        {"the input closes", kInputCloses},
                        {"the input polls as hung up", kInputOnlyHangsUp}};
  for (const Case& c : cases) {
    Pty in, out;
    ASSERT_GE(in.program, 0);
    ASSERT_GE(out.program, 0);
    TestClock clock;
    ASSERT_TRUE(clock.Ready());
    const int input = in.program;
    const Loss loss = c.loss;
    Child child(
        input, out.program,
        [input, loss](TerminalMachine& pc) {
          pc.KeyWaiting();
          if (loss == kInputOnlyHangsUp) {
            int hungUp[2];
            if (pipe(hungUp) != 0 || dup2(hungUp[0], input) < 0) _exit(kBodyReturned + 1);
            close(hungUp[1]);
          }
          for (;;) {
            Tick(pc);
            pc.Sleep(20);
          }
        },
        {}, &clock);
    ASSERT_TRUE(child.WaitFor(out.terminal, "\x1b[?1049h", 5000)) << c.what;
    if (c.loss == kInputCloses) in.CloseTerminal();
    if (c.loss == kOutputCloses) {
      ASSERT_TRUE(clock.ChildWaits(5000)) << c.what;
      out.CloseTerminal();
      clock.LetTimePass();
    }
    int status = child.Status(10000, c.loss == kOutputCloses ? -1 : out.terminal);
    EXPECT_EQ(status, 128 + SIGHUP)
        << c.what << (status == kStillRunning ? ": still running 10 s later" : "");
  }
}

// --- Signals while the machine waits ---------------------------------------

class WaitingMachine : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_GE(pty.program, 0); }

  // A printer that takes nothing: a FIFO whose reader never reads, its pipe
  // already full, so that the machine's first write waits.
  std::string StalledPrinter() {
    EXPECT_EQ(mkfifo("stalled.fifo", 0600), 0);
    reader_ = open("stalled.fifo", O_RDONLY | O_NONBLOCK);
    EXPECT_GE(reader_, 0);
    fcntl(reader_, F_SETPIPE_SZ, 4096);
    return (scratch.Path() / "stalled.fifo").string();
  }
  void TearDown() override {
    if (reader_ >= 0) close(reader_);
  }

  ScratchFolder scratch;
  Pty pty;
  int reader_ = -1;
};

// The same, for the cases that take the real clock: the processor time a
// wait uses, and job control, whose stops and continues the process takes
// as they come.
class RealTimeMachine : public WaitingMachine {};

// The message delay (two seconds) and a printer write (a timeout of five)
// both wait: an end signal during either ends the program at once.
void SleepTwoSeconds(TerminalMachine& pc) {
  pc.Sleep(2000);
}

void PrintToAStalledPrinter(TerminalMachine& pc) {
  int handle = -1;
  bool isDevice = false;
  if (pc.FileOpen("LPT1", true, handle, isDevice) != 0) _exit(kBodyReturned + 1);
  static const std::string bytes(16384, 'x');
  pc.FileWrite(handle, reinterpret_cast<const uint8_t*>(bytes.data()),
               static_cast<uint16_t>(bytes.size()));
}

TEST_F(WaitingMachine, AnEndSignalDuringAWaitEndsItAtOnce) {
  struct Case {
    const char* what;
    void (*wait)(TerminalMachine&);
    int sig;
  };
  const Case cases[] = {
      {"SIGTERM during the message delay", SleepTwoSeconds, SIGTERM},
      {"SIGHUP during the message delay", SleepTwoSeconds, SIGHUP},
      {"SIGTERM during a printer write", PrintToAStalledPrinter, SIGTERM},
      {"SIGHUP during a printer write", PrintToAStalledPrinter, SIGHUP},
  };
  TerminalOptions options;
  options.printerPath = StalledPrinter();
  options.printerTimeoutMs = 5000;
  for (const Case& c : cases) {
    TestClock clock;
    ASSERT_TRUE(clock.Ready());
    Child child(
        pty.program, pty.program,
        [&c](TerminalMachine& pc) {
          pc.KeyWaiting();  // the terminal is borrowed, the handlers are in place
          c.wait(pc);
        },
        options, &clock);
    ASSERT_TRUE(child.WaitFor(pty.terminal, "\x1b[?1049h", 5000)) << c.what;
    // In the wait, whose time does not pass: only the signal can end it.
    ASSERT_TRUE(clock.ChildWaits(5000)) << c.what;
    kill(child.Pid(), c.sig);
    int status = child.Status(10000, pty.terminal);
    EXPECT_EQ(status, 128 + c.sig) << c.what << (status == kStillRunning ? ": still waiting" : "");
  }
}

TEST_F(WaitingMachine, AResizeDuringAWaitRepaintsAtOnce) {
  const struct {
    const char* what;
    void (*wait)(TerminalMachine&);
  } cases[] = {
      {"the message delay", SleepTwoSeconds},
      {"a printer write", PrintToAStalledPrinter},
  };
  TerminalOptions options;
  options.printerPath = StalledPrinter();
  options.printerTimeoutMs = 2000;
  for (const auto& c : cases) {
    pty.SetSize(80, 25);
    TestClock clock;
    ASSERT_TRUE(clock.Ready());
    Child child(
        pty.program, pty.program,
        [&c](TerminalMachine& pc) {
          pc.KeyWaiting();
          c.wait(pc);
        },
        options, &clock);
    ASSERT_TRUE(child.WaitFor(pty.terminal, "\x1b[?1049h", 5000)) << c.what;
    ASSERT_TRUE(clock.ChildWaits(5000)) << c.what;
    pty.SetSize(60, 20);
    kill(child.Pid(), SIGWINCH);
    // The wait's time has not passed: the notice comes from within it.
    EXPECT_TRUE(child.WaitFor(pty.terminal, "zine80 needs a terminal of at least 80 x 24", 10000))
        << c.what;
    clock.LetTimePass();
    EXPECT_EQ(child.Status(10000, pty.terminal), kBodyReturned) << c.what << " ran to its end";
  }
}

// --- Waiting for a key ----------------------------------------------------------

// The processor time, in clock ticks, that process `pid` has used so far.
long CpuTicks(pid_t pid) {
  const std::string stat = ReadWholeFile("/proc/" + std::to_string(pid) + "/stat");
  // The fields after the command's name, which is in parentheses: state is
  // the first, utime the 12th and stime the 13th.
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 1; i <= 13 && fields >> field; ++i) {
    if (i == 12) utime = std::stol(field);
    if (i == 13) stime = std::stol(field);
  }
  return utime + stime;
}

TEST_F(RealTimeMachine, AWaitForAKeySleepsUntilOneComes) {
  Child child(pty.program, pty.program, [](TerminalMachine& pc) {
    pc.StoreVideoWord(kColourSegment, 0, 0x0751);  // Q
    std::exit(pc.ReadKey() & 0xFF);
  });
  ASSERT_TRUE(child.WaitFor(pty.terminal, "Q", 2000));
  usleep(100 * 1000);
  const long before = CpuTicks(child.Pid());
  ASSERT_GE(before, 0);
  usleep(600 * 1000);
  // A loop that polls without waiting uses all of the 60 ticks it can get.
  EXPECT_LT(CpuTicks(child.Pid()) - before, 6) << "the wait for a key keeps the processor busy";
  ASSERT_EQ(write(pty.terminal, "k", 1), 1);
  EXPECT_EQ(child.Status(2000, pty.terminal), 'k');
}

TEST_F(WaitingMachine, TheLastWordsKeepTheEndOfALongConsoleText) {
  // More console text than the machine keeps: what reaches the terminal at
  // the end is the text's end, at least its last 2,048 bytes.
  std::string text;
  for (int i = 0; i < 4200; ++i) text += static_cast<char>('a' + (i * 7) % 26);
  Child child(pty.program, pty.program, [&text](TerminalMachine& pc) {
    pc.KeyWaiting();
    for (char c : text) pc.ConsoleEcho(static_cast<uint8_t>(c));
    pc.Exit(3);
  });
  EXPECT_EQ(child.Status(3000, pty.terminal), 3);
  const std::string& sent = child.Sent();
  const size_t shown = sent.rfind("\x1b[?1049l");
  ASSERT_NE(shown, std::string::npos) << sent;
  EXPECT_NE(sent.find(text.substr(text.size() - 2048), shown), std::string::npos)
      << sent.substr(shown);
}

// --- Job control --------------------------------------------------------------

// Stops the child as Ctrl-Z does, waits for the stop, and continues it as fg
// does; what the child sent before the continue is dropped.
void StopAndContinue(Child& child, int terminal) {
  kill(child.Pid(), SIGTSTP);
  ASSERT_TRUE(child.Stopped(2000)) << "the child did not stop";
  child.WaitFor(terminal, "\x1b[?1049l", 1000);
  child.Sent().clear();
  kill(child.Pid(), SIGCONT);
}

// Waits for a key and ends with its character as the exit code.
void EndWithTheNextKey(TerminalMachine& pc) {
  for (;;) {
    if (pc.KeyWaiting()) std::exit(pc.ReadKey() & 0xFF);
    usleep(5000);
  }
}

TEST_F(RealTimeMachine, ASigcontWithoutAStopOnlyRedraws) {
  Child child(pty.program, pty.program, [](TerminalMachine& pc) {
    pc.StoreVideoWord(kColourSegment, 0, 0x0751);  // Q
    EndWithTheNextKey(pc);
  });
  ASSERT_TRUE(child.WaitFor(pty.terminal, "Q", 2000));
  child.Sent().clear();
  kill(child.Pid(), SIGCONT);
  EXPECT_TRUE(child.WaitFor(pty.terminal, "Q", 1000)) << "no repaint: " << child.Sent();
  EXPECT_EQ(child.Sent().find("\x1b[?1049l"), std::string::npos) << "the screen was given back";
  // One repaint, not one at every later look at the keyboard (every 5 ms
  // here); a second one that a loaded machine may bring is no fault.
  child.Sent().clear();
  child.WaitFor(pty.terminal, "never sent", 300);
  size_t repaints = 0;  // each clears the screen first
  for (size_t at = child.Sent().find("\x1b[2J"); at != std::string::npos;
       at = child.Sent().find("\x1b[2J", at + 1)) {
    ++repaints;
  }
  EXPECT_LE(repaints, 1u) << "drawn again and again: " << child.Sent();
  ASSERT_EQ(write(pty.terminal, "x", 1), 1);
  EXPECT_EQ(child.Status(2000, pty.terminal), 'x') << "the keys are read as before";
}

TEST_F(RealTimeMachine, AfterAStopAnOpenFieldShowsItsCursorAgain) {
  Child child(pty.program, pty.program, [](TerminalMachine& pc) {
    Registers r;
    r.ax = 0x0100;  // the cursor shape of a field: lines 6 to 7
    r.cx = 0x0607;
    pc.VideoBios(r);
    r.ax = 0x0200;
    r.bx = 0;
    r.dx = 0x1805;  // row 25, column 6
    pc.VideoBios(r);
    EndWithTheNextKey(pc);
  });
  ASSERT_TRUE(child.WaitFor(pty.terminal, "\x1b[?25h", 2000)) << child.Sent();
  StopAndContinue(child, pty.terminal);
  ASSERT_TRUE(child.WaitFor(pty.terminal, "\x1b[?1049h", 2000)) << "not back on the screen";
  // Entering the screen hides the cursor; the frame after it shows it again.
  EXPECT_TRUE(child.WaitFor(pty.terminal, "\x1b[?25h", 1000)) << child.Sent();
  EXPECT_GT(child.Sent().rfind("\x1b[?25h"), child.Sent().find("\x1b[?1049h")) << child.Sent();
  ASSERT_EQ(write(pty.terminal, "x", 1), 1);
  EXPECT_EQ(child.Status(2000, pty.terminal), 'x');
}

TEST_F(RealTimeMachine, AfterAStopTheTerminalsSizeIsReadAgain) {
  // The terminal shrinks while the program is stopped, which tells the
  // program nothing (it is no process of the terminal's); after the continue
  // it draws for the new size: the notice.
  Child child(pty.program, pty.program, [](TerminalMachine& pc) {
    pc.StoreVideoWord(kColourSegment, 0, 0x0751);  // Q
    EndWithTheNextKey(pc);
  });
  ASSERT_TRUE(child.WaitFor(pty.terminal, "Q", 2000));
  kill(child.Pid(), SIGTSTP);
  ASSERT_TRUE(child.Stopped(2000)) << "the child did not stop";
  pty.SetSize(60, 20);
  child.Sent().clear();
  kill(child.Pid(), SIGCONT);
  EXPECT_TRUE(child.WaitFor(pty.terminal, "zine80 needs a terminal of at least 80 x 24", 2000))
      << child.Sent();
  ASSERT_EQ(write(pty.terminal, "\x1b", 1), 1);
  EXPECT_EQ(child.Status(2000, pty.terminal), 0) << "Esc leaves from the notice";
}

TEST_F(RealTimeMachine, RawModeFailingAfterAStopEndsWithAHangUp) {
  // The input, as the machine holds it, stops being a terminal while the
  // program is stopped (a quiet pipe takes its place): the terminal cannot
  // be borrowed again.
  int input = dup(pty.program);
  ASSERT_GE(input, 0);
  Child child(input, pty.program, [input](TerminalMachine& pc) {
    pc.KeyWaiting();
    int quiet[2];
    if (pipe(quiet) != 0 || dup2(quiet[0], input) < 0) _exit(kBodyReturned + 1);
    EndWithTheNextKey(pc);
  });
  ASSERT_TRUE(child.WaitFor(pty.terminal, "\x1b[?1049h", 2000));
  usleep(100 * 1000);
  StopAndContinue(child, pty.terminal);
  EXPECT_EQ(child.Status(2000, pty.terminal), 128 + SIGHUP);
  close(input);
}

// --- Options --------------------------------------------------------------

TEST(TerminalOptions, ThePrinterTimeoutComesFromTheEnvironment) {
  struct Case {
    const char* value;  // nullptr: not set
    int timeoutMs;
  };
  const int fallback = TerminalOptions{}.printerTimeoutMs;
  const Case cases[] = {
      {nullptr, fallback}, {"", fallback},
      {"250", 250},        {"0", 0},
      {"600000", 600000},  {"600001", fallback},
      {"-1", fallback},    {"12ms", fallback},
      {"ten", fallback},   {"99999999999", fallback},
  };
  char program[] = "zine80";
  char* argv[] = {program, nullptr};
  for (const Case& c : cases) {
    if (c.value == nullptr) {
      unsetenv("ZINE80_PRINTER_TIMEOUT_MS");
    } else {
      setenv("ZINE80_PRINTER_TIMEOUT_MS", c.value, 1);
    }
    EXPECT_EQ(OptionsFromEnvironment(1, argv).printerTimeoutMs, c.timeoutMs)
        << (c.value ? c.value : "(not set)");
  }
  unsetenv("ZINE80_PRINTER_TIMEOUT_MS");
}

}  // namespace
