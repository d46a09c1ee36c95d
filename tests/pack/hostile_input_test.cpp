// The builder under inputs and outputs that are not the ordinary files it
// expects: endless devices and huge files, device nodes, FIFOs, sockets and
// links named by -o, a terminal as the output of a raw issue, file names full
// of control bytes, and a builder killed while it writes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "pack/html_edition.h"
#include "support/run_program.h"
#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

const std::string kBuild = ZINE80_BINARY_DIR;

std::string Built(const std::string& name) {
  return kBuild + "/" + name;
}

// A child starts as a program started from a shell would: default signal
// dispositions, nothing blocked.
void ResetSignals() {
  for (int s = 1; s < NSIG; ++s) signal(s, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

[[noreturn]] void Exec(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  _exit(127);
}

struct Outcome {
  int status = -1;  // the exit status, or -1 when ended by a signal
  int signal = 0;   // the signal that ended it
  std::string out, err;
};

Outcome Finish(pid_t pid) {
  Outcome o;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) {
    ADD_FAILURE() << "waitpid: " << std::strerror(errno);
    return o;
  }
  if (WIFEXITED(status)) o.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) o.signal = WTERMSIG(status);
  o.out = ReadWholeFile("child.out");
  o.err = ReadWholeFile("child.err");
  return o;
}

// Runs `argv` with standard input from `input`, standard output and error
// to child.out and child.err; `environment` entries are added to its own.
Outcome Spawn(const std::vector<std::string>& argv, const std::string& input = "/dev/null",
              const std::vector<std::string>& environment = {}) {
  const pid_t pid = fork();
  if (pid == 0) {
    ResetSignals();
    for (const std::string& e : environment) putenv(const_cast<char*>(e.c_str()));
    const int in = open(input.c_str(), O_RDONLY);
    const int out = open("child.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open("child.err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    Exec(argv);
  }
  return Finish(pid);
}

std::vector<std::string> Pack(std::vector<std::string> args) {
  args.insert(args.begin(), Built("zine80-pack"));
  return args;
}

// Bytes that are no source at all: nearly every one is a fault.
std::string Noise(size_t size) {
  std::string s(size, '\0');
  uint32_t x = 12345;
  for (char& c : s) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 23);
  }
  return s;
}

// The sanitizer's quarantine of freed blocks is its own, not the builder's.
std::vector<std::string> QuarantineOff() {
  const char* given = std::getenv("ASAN_OPTIONS");
  return {std::string("ASAN_OPTIONS=") + (given != nullptr ? given + std::string(":") : "") +
          "quarantine_size_mb=0"};
}

constexpr long kPeakLimitKb = 64 * 1024;

// The largest resident set of the program that `argv` runs, in KB, measured
// by GNU time: a child forked from this test would count the test's own
// pages, from before its exec, as its own.
std::vector<std::string> Measured(std::vector<std::string> argv) {
  const std::vector<std::string> time = {"/usr/bin/time", "-f", "%M", "-o", "peak.txt"};
  argv.insert(argv.begin(), time.begin(), time.end());
  return argv;
}

long PeakKb() {
  const std::string text = ReadWholeFile("peak.txt");
  const size_t last = text.find_last_not_of('\n');
  if (last == std::string::npos) return -1;
  const size_t start = text.rfind('\n', last);
  return std::stol(text.substr(start == std::string::npos ? 0 : start + 1));
}

struct BoundCase {
  const char* name;
  std::vector<std::string> args;
  std::string input;    // standard input
  std::string message;  // a part of stderr
};
void PrintTo(const BoundCase& c, std::ostream* os) {
  *os << c.name;
}

class InputBound : public testing::TestWithParam<BoundCase> {
 protected:
  ScratchFolder folder_;
};

const char kSourceBound[] = "more than 4 MiB (4,194,304 bytes), more than any issue source";

TEST_P(InputBound, RefusedAtTheBoundInLittleMemory) {
  const BoundCase& c = GetParam();
  if (access("/usr/bin/time", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/time to measure memory";
  if (c.input == "big.txt" || std::find(c.args.begin(), c.args.end(), "big.txt") != c.args.end())
    WriteWholeFile("big.txt", Noise(100'000'000));
  if (std::find(c.args.begin(), c.args.end(), "noise.txt") != c.args.end())
    WriteWholeFile("noise.txt", Noise(size_t{4} << 20));
  const Outcome o = Spawn(Measured(Pack(c.args)), c.input, QuarantineOff());
  EXPECT_EQ(o.status, 1) << o.err.substr(0, 2000);
  EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err.substr(0, 2000);
  const long peak = PeakKb();
  EXPECT_GT(peak, 0);
  EXPECT_LT(peak, kPeakLimitKb) << "peak resident set " << peak << " KB";
  std::printf("[ measured ] %s: peak %ld KB\n", c.name, peak);
  EXPECT_FALSE(fs::exists("out"));
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, InputBound,
    testing::Values(
        BoundCase{"ZeroDevice", {"--check", "/dev/zero"}, "/dev/null", kSourceBound},
        BoundCase{"RandomDevice", {"--check", "/dev/urandom"}, "/dev/null", kSourceBound},
        BoundCase{"RandomOnStandardInput",
                  {"--check", "-"},
                  "/dev/urandom",
                  "standard input: it holds " + std::string(kSourceBound)},
        BoundCase{"HundredMegabyteFile", {"--check", "big.txt"}, "/dev/null", kSourceBound},
        BoundCase{"HundredMegabytesOnStandardInput", {"--check", "-"}, "big.txt", kSourceBound},
        BoundCase{"PackFromRandomDevice",
                  {"--viewer", Built("zine80-viewer"), "/dev/urandom", "-o", "out"},
                  "/dev/null",
                  kSourceBound},
        // Just within the bound, a fault at nearly every byte: only those
        // shown are kept.
        BoundCase{"NoiseAtTheBound",
                  {"--check", "noise.txt"},
                  "/dev/null",
                  "more faults and warnings not shown"},
        // Read as code page 437 every byte is a character: the most text.
        BoundCase{"NoiseAsCodePage437",
                  {"--check", "--encoding", "cp437", "noise.txt"},
                  "/dev/null",
                  "more faults and warnings not shown"},
        BoundCase{"ProgramFromZeroDevice",
                  {"--extract", "/dev/zero", "-o", "out"},
                  "/dev/null",
                  "more than 32 MiB (33,554,432 bytes), more than any zine80 program or page"}));

// The node that -o names, made in the scratch folder.
enum class Node { kCharDevice, kBlockDevice, kFifo, kSocket, kLinkToDevice, kLink, kDanglingLink };

struct OutputCase {
  const char* name;
  Node node;
  std::string message;  // a part of stderr when refused; empty: written
};
void PrintTo(const OutputCase& c, std::ostream* os) {
  *os << c.name;
}

class OutputNode : public testing::TestWithParam<OutputCase> {
 protected:
  ScratchFolder folder_;
};

// False (and the reason) when the node cannot be made.
bool MakeNode(Node node, std::string& why) {
  switch (node) {
    case Node::kCharDevice:
    case Node::kLinkToDevice:
      if (mknod("nul", S_IFCHR | 0666, makedev(1, 3)) != 0) break;
      if (node == Node::kLinkToDevice && symlink("nul", "target") != 0) break;
      if (node == Node::kCharDevice) fs::rename("nul", "target");
      return true;
    case Node::kBlockDevice:
      if (mknod("target", S_IFBLK | 0600, makedev(7, 200)) != 0) break;
      return true;
    case Node::kFifo:
      if (mkfifo("target", 0644) != 0) break;
      return true;
    case Node::kSocket: {
      const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::strcpy(address.sun_path, "target");
      const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
      close(fd);
      if (!bound) break;
      return true;
    }
    case Node::kLink:
      WriteWholeFile("real", "old\n");
      return symlink("real", "target") == 0;
    case Node::kDanglingLink:
      return symlink("made", "target") == 0;
  }
  why = std::strerror(errno);
  return false;
}

TEST_P(OutputNode, OnlyRegularFilesAreWritten) {
  const OutputCase& c = GetParam();
  std::string why;
  if (!MakeNode(c.node, why)) {
    if (getuid() != 0 && (c.node == Node::kCharDevice || c.node == Node::kBlockDevice ||
                          c.node == Node::kLinkToDevice)) {
      GTEST_SKIP() << "making a device node needs root (" << why << ")";
    }
    FAIL() << "cannot make the node: " << why;
  }
  struct stat before {};
  ASSERT_EQ(lstat("target", &before), 0);
  const Outcome o = Spawn(Pack({"--extract", Built("zine80"), "-o", "target"}));
  struct stat after {};
  ASSERT_EQ(lstat("target", &after), 0);
  // The node named stays what it was, a link included.
  EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
  EXPECT_EQ(after.st_ino, before.st_ino);
  if (!c.message.empty()) {
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("not a regular file"), std::string::npos) << o.err;
  } else {
    EXPECT_EQ(o.status, 0) << o.err;
    const std::string written = ReadWholeFile(c.node == Node::kLink ? "real" : "made");
    EXPECT_NE(written.find("ZINE80"), std::string::npos) << "the file the link names is the output";
  }
  // Nothing else: no temporary file left.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename().string());
  for (const std::string& n : names) {
    EXPECT_TRUE(n == "target" || n == "real" || n == "made" || n == "nul" ||
                n.starts_with("child."))
        << n;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Nodes, OutputNode,
    testing::Values(OutputCase{"CharacterDevice", Node::kCharDevice, "it is a character device"},
                    OutputCase{"BlockDevice", Node::kBlockDevice, "it is a block device"},
                    OutputCase{"Fifo", Node::kFifo, "it is a FIFO (named pipe)"},
                    OutputCase{"Socket", Node::kSocket, "it is a socket"},
                    OutputCase{"LinkToDevice", Node::kLinkToDevice,
                               "it leads to 'nul', a character device"},
                    OutputCase{"Link", Node::kLink, ""},
                    OutputCase{"DanglingLink", Node::kDanglingLink, ""}));

// The page that --html copies is never its output: given by --page, found
// beside the builder, or reached through a link.
TEST(OutputNode, ThePageBeingCopiedIsRefused) {
  ScratchFolder folder;
  fs::copy_file(Built("zine80-pack"), "zine80-pack");
  // A page as --html reads one, with its checksums: the viewer's bytes stand
  // for its WebAssembly.
  const std::string skeleton =
      "<!doctype html><script id=\"zine80-check\" type=\"application/json\">{}</script>"
      "<script id=\"zine80-wasm\" type=\"application/octet-stream\"></script>\n</html>\n";
  const std::string viewer = ReadWholeFile(Built("zine80-viewer"));
  const std::vector<uint8_t> made =
      WritePageWasm(std::vector<uint8_t>(skeleton.begin(), skeleton.end()),
                    std::vector<uint8_t>(viewer.begin(), viewer.end()));
  WriteWholeFile("zine80-page.html", std::string(made.begin(), made.end()));
  fs::create_symlink("zine80-page.html", "link.html");
  WriteWholeFile("in.txt", "# T\nhello\n");
  const std::string page = ReadWholeFile("zine80-page.html");
  const struct {
    const char* name;
    std::vector<std::string> args;
  } cases[] = {
      {"given", {"--html", "--page", "zine80-page.html", "in.txt", "-o", "zine80-page.html"}},
      {"beside the builder", {"--html", "in.txt", "-o", "zine80-page.html"}},
      {"through a link", {"--html", "in.txt", "-o", "link.html"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv = c.args;
    argv.insert(argv.begin(), "./zine80-pack");
    const Outcome o = Spawn(argv);
    EXPECT_EQ(o.status, 1) << c.name << ": " << o.err;
    EXPECT_NE(o.err.find("is the page being copied"), std::string::npos) << c.name << ": " << o.err;
    EXPECT_EQ(ReadWholeFile("zine80-page.html"), page) << c.name;
  }
  // Another name is written.
  const Outcome o = Spawn({"./zine80-pack", "--html", "in.txt", "-o", "issue.html"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(fs::exists("issue.html"));
}

// The builder with its standard output on a terminal; what it wrote there
// (its error stream too) and how it ended.
Outcome RunOnTerminal(const std::vector<std::string>& argv) {
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) {
    ADD_FAILURE() << "forkpty: " << std::strerror(errno);
    return {};
  }
  if (pid == 0) {
    ResetSignals();
    Exec(argv);
  }
  std::string shown;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n > 0) {
      shown.append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;  // EIO once the child has gone
  }
  close(master);
  Outcome o = Finish(pid);
  o.out = shown;
  return o;
}

TEST(RawToTerminal, RefusedLikeAProgram) {
  ScratchFolder folder;
  const struct {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string part;  // of what the terminal shows
  } cases[] = {
      {"raw",
       {"--extract", "--raw", Built("zine80")},
       1,
       "will not write the raw issue to the terminal: name the output file with -o, or send "
       "standard output to a file or a pipe"},
      {"raw to -o -",
       {"--extract", "--raw", Built("zine80"), "-o", "-"},
       1,
       "will not write the raw issue to the terminal"},
      // The source is text for the terminal.
      {"source", {"--extract", Built("zine80")}, 0, "ZINE80"},
  };
  for (const auto& c : cases) {
    const Outcome o = RunOnTerminal(Pack(c.args));
    EXPECT_EQ(o.status, c.status) << c.name << ": " << o.out.substr(0, 500);
    EXPECT_NE(o.out.find(c.part), std::string::npos) << c.name << ": " << o.out.substr(0, 500);
    if (c.status != 0) {
      EXPECT_LT(o.out.size(), 300u) << c.name << ": nothing of the issue";
    }
  }
  // A raw issue to a pipe or a file is written.
  const Outcome o = Spawn(Pack({"--extract", "--raw", Built("zine80")}));
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_GT(o.out.size(), 60000u);
}

// True when every byte of `text` is printable UTF-8 or a line end, with no
// escape, no C1 control and no byte that is not UTF-8.
bool SafeForTerminal(const std::string& text, std::string& why) {
  for (size_t p = 0; p < text.size(); ++p) {
    const unsigned char b = static_cast<unsigned char>(text[p]);
    if (b == '\n') continue;
    if (b < 0x20 || b == 0x7F) {
      why = "control byte " + std::to_string(b) + " at " + std::to_string(p);
      return false;
    }
    if (b < 0x80) continue;
    const size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
    bool valid = n != 0 && p + n <= text.size();
    for (size_t i = 1; valid && i < n; ++i)
      valid = (static_cast<unsigned char>(text[p + i]) & 0xC0) == 0x80;
    if (!valid || (b == 0xC2 && static_cast<unsigned char>(text[p + 1]) < 0xA0)) {
      why = "byte " + std::to_string(b) + " at " + std::to_string(p);
      return false;
    }
    p += n - 1;
  }
  return true;
}

struct NameCase {
  const char* name;
  std::string file;   // the file's name
  std::string shown;  // as messages show it
};
void PrintTo(const NameCase& c, std::ostream* os) {
  *os << c.name;
}

class ShownName : public testing::TestWithParam<NameCase> {
 protected:
  ScratchFolder folder_;
};

// Each message naming the file is one line beginning "zine80-pack: ", or
// (found on the output) the facts of --check, and carries the escaped name.
TEST_P(ShownName, EscapedOnOneLine) {
  const NameCase& c = GetParam();
  const std::string faulty = c.file + ".bad";
  const std::string good = c.file + ".txt";
  WriteWholeFile(faulty, "# T\n" + std::string(81, 'x') + "\n");
  WriteWholeFile(good, "# T\nhello\n");
  const struct {
    const char* what;
    std::vector<std::string> args;
    bool onOutput;
    std::string part;
  } runs[] = {
      {"a fault", {"--check", faulty}, false, c.shown + ".bad:2: "},
      {"a missing file", {"--check", c.file + ".none"}, false, "'" + c.shown + ".none'"},
      {"the facts", {"--check", good}, true, c.shown + ".txt: the issue fits the reader"},
      {"an output in no folder",
       {"--extract", Built("zine80"), "-o", c.file + "/x"},
       false,
       "'" + c.shown + "/x'"},
      {"two inputs", {"--check", good, faulty}, false, c.shown + ".txt, " + c.shown + ".bad"},
  };
  for (const auto& r : runs) {
    const Outcome o = Spawn(Pack(r.args));
    const std::string& text = r.onOutput ? o.out : o.err;
    EXPECT_NE(text.find(r.part), std::string::npos) << r.what << ": " << text;
    std::string why;
    EXPECT_TRUE(SafeForTerminal(o.err, why)) << r.what << ": " << why;
    EXPECT_TRUE(SafeForTerminal(o.out, why)) << r.what << ": " << why;
    if (!r.onOutput) {
      // Every line is one message (the usage follows a bad argument).
      const std::string first = o.err.substr(0, o.err.find('\n'));
      EXPECT_TRUE(first.starts_with("zine80-pack: ")) << r.what << ": " << o.err;
      EXPECT_NE(first.find(r.part), std::string::npos) << r.what << ": " << o.err;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Names, ShownName,
                         testing::Values(NameCase{"Escape", "a\x1b]0;t\x07z", "a\\e]0;t\\az"},
                                         NameCase{"Newline", "x\ny", "x\\ny"},
                                         NameCase{"Csi",
                                                  "c\x9b"
                                                  "2J",
                                                  "c\\x9b2J"},
                                         NameCase{"C1AsUtf8",
                                                  "d\xc2\x9b"
                                                  "2J",
                                                  "d\\xc2\\x9b2J"},
                                         NameCase{"Backslash", "b\\e", "b\\\\e"},
                                         NameCase{"Utf8Kept", "café", "café"}));

// How the builder writes its output.
enum class Way { kAnonymous, kNamed };

struct KillCase {
  const char* name;
  int signal;
  Way way;
};
void PrintTo(const KillCase& c, std::ostream* os) {
  *os << c.name;
}

class KilledBuilder : public testing::TestWithParam<KillCase> {
 protected:
  ScratchFolder folder_;
};

bool HaveStrace() {
  // Installed, and allowed to trace here.
  return std::system("strace -o /dev/null true >/dev/null 2>&1") == 0;
}

// The builder under strace, which holds its fsync for 2 seconds (and, for
// the named way, fails the nameless file's open as a file system without
// it does); the file pid gets the builder's process id.
std::vector<std::string> Traced(Way way, int openatBefore) {
  std::vector<std::string> argv = {"strace", "-f",
                                   "-o",     "/dev/null",
                                   "-e",     "trace=openat,fsync",
                                   "-e",     "inject=fsync:delay_enter=2s"};
  if (way == Way::kNamed) {
    argv.push_back("-e");
    argv.push_back("inject=openat:error=EOPNOTSUPP:when=" + std::to_string(openatBefore + 1));
  }
  const std::vector<std::string> builder = {
      "sh", "-c", "echo $$ > pid; exec \"$0\" --extract \"$1\" -o out.txt", Built("zine80-pack"),
      Built("zine80")};
  argv.insert(argv.end(), builder.begin(), builder.end());
  return argv;
}

// How many openat calls come before the nameless file's, in an untouched run.
int OpenatsBeforeNameless() {
  const std::vector<std::string> dry = {"strace",
                                        "-f",
                                        "-o",
                                        "trace.log",
                                        "-e",
                                        "trace=openat",
                                        "sh",
                                        "-c",
                                        "echo $$ > pid; exec \"$0\" --extract \"$1\" -o dry.txt",
                                        Built("zine80-pack"),
                                        Built("zine80")};
  Spawn(dry);
  const std::string log = ReadWholeFile("trace.log");
  for (const char* name : {"trace.log", "dry.txt", "child.out", "child.err"}) fs::remove(name);
  fs::remove("pid");
  int count = 0;
  for (size_t p = 0; (p = log.find("openat(", p)) != std::string::npos; ++p) {
    const size_t end = log.find('\n', p);
    if (log.substr(p, end - p).find("O_TMPFILE") != std::string::npos) return count;
    ++count;
  }
  return -1;
}

// True once process `pid` holds an open file in the working folder.
bool WritesHere(pid_t pid, const fs::path& here) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    const fs::path target = fs::read_symlink(e.path(), ec);
    if (!ec && target.parent_path() == here &&
        target.filename().string().find("out.txt") != std::string::npos) {
      return true;
    }
    if (!ec && target.parent_path() == here && target.string().ends_with("(deleted)")) return true;
  }
  return false;
}

TEST_P(KilledBuilder, LeavesNoTemporaryFile) {
  const KillCase& c = GetParam();
  if (!HaveStrace()) {
    GTEST_SKIP() << "strace is not installed or may not trace here: it holds the builder mid-write";
  }
  int before = 0;
  if (c.way == Way::kNamed) {
    before = OpenatsBeforeNameless();
    ASSERT_GE(before, 0) << "the builder opened no nameless file";
  }
  WriteWholeFile("out.txt", "old\n");
  const fs::path here = fs::current_path();
  const pid_t tracer = fork();
  if (tracer == 0) {
    ResetSignals();
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    const int err = open("child.err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err, 2);
    Exec(Traced(c.way, before));
  }
  // Wait for the builder to sit in its write.
  pid_t builder = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string pid = ReadWholeFile("pid");
    if (!pid.empty()) builder = std::stoi(pid);
    if (builder > 0 && WritesHere(builder, here)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_GT(builder, 0) << ReadWholeFile("child.err");
  ASSERT_TRUE(WritesHere(builder, here)) << "the builder never wrote";
  if (c.way == Way::kNamed) {
    bool named = false;
    for (const auto& e : fs::directory_iterator("."))
      named = named || e.path().filename().string().starts_with(".out.txt.");
    ASSERT_TRUE(named) << "no named temporary file while writing";
  }
  kill(builder, c.signal);
  int status = 0;
  waitpid(tracer, &status, 0);
  // strace ends as its tracee ended.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal)
      << "status " << status << ": " << ReadWholeFile("child.err");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"child.err", "out.txt", "pid"}));
  EXPECT_EQ(ReadWholeFile("out.txt"), "old\n");
}

INSTANTIATE_TEST_SUITE_P(Signals, KilledBuilder,
                         testing::Values(KillCase{"NamelessInt", SIGINT, Way::kAnonymous},
                                         KillCase{"NamelessTerm", SIGTERM, Way::kAnonymous},
                                         KillCase{"NamelessHup", SIGHUP, Way::kAnonymous},
                                         KillCase{"NamelessKill", SIGKILL, Way::kAnonymous},
                                         KillCase{"NamedInt", SIGINT, Way::kNamed},
                                         KillCase{"NamedTerm", SIGTERM, Way::kNamed},
                                         KillCase{"NamedHup", SIGHUP, Way::kNamed}));

}  // namespace
