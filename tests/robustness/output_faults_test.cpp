// Saving and printing when the world fails underneath: a disk that fills
// up, a folder that takes no files, a name that is a FIFO, a printer that
// takes nothing. The program must tell the reader,
// keep what reached the disk, close the channel, and go on taking keys;
// it must never hang.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "console/text_file.h"
#include "output/output_channel.h"
#include "robustness/checked_sim.h"
#include "support/scratch_folder.h"
#include "support/sim_fixture.h"
#include "viewer/viewer.h"

namespace {

constexpr int kLines = 3000;  // about 30,000 bytes saved

std::vector<SimKey> Join(std::initializer_list<std::vector<SimKey>> parts) {
  std::vector<SimKey> keys;
  for (const auto& part : parts) keys.insert(keys.end(), part.begin(), part.end());
  return keys;
}

// P, F, the name, Enter; Y should the name exist.
std::vector<SimKey> SaveKeys(const std::string& name) {
  return Join({{Plain('p'), Plain('f')}, Typed(name), {Named("Enter"), Plain('y')}});
}

// What a save of NumberedLines(kLines) writes: each line with CR LF.
std::string SavedBody() {
  std::string s;
  for (int i = 1; i <= kLines; ++i) s += "Line " + std::to_string(i) + "\r\n";
  return s;
}

class OutputFault : public testing::Test {
 protected:
  void SetUp() override {
    ResetProgramState();
    LoadDocument(NumberedLines(kLines, "fSaving\r"));
  }

  // Starts the viewer and presses the keys; the run must end waiting for
  // the next key, not inside the dialogue or out of the program.
  SimRun Save(const std::vector<SimKey>& keys, SimConfig config = {}) {
    SimRun run = StartViewer(std::move(config));
    Press(run, keys);
    EXPECT_FALSE(run.result.exited) << "the program ended with " << run.result.code;
    return run;
  }

  static bool Showed(const SimRun& run, const std::string& message) {
    return run.output->find("delay 2000: " + message + " ") != std::string::npos;
  }

  // The dialogue is over: the channel is closed, the help bar is back and
  // the next key moves the page.
  static void ExpectGoesOn(SimRun& run) {
    EXPECT_FALSE(OutputChannel.open) << "the output channel was left open";
    EXPECT_EQ(Row(run, 25).substr(8, 9), "\"P\"rint, ") << Row(run, 25);
    Press(run, {Named("PgDn")});
    EXPECT_EQ(RowTrimmed(run, 2), "Line 23");
    Press(run, {Named("Esc")});
    EXPECT_TRUE(run.result.exited);
    EXPECT_EQ(run.result.code, 0);
  }

  ScratchFolder folder_;
};

// A full disk: what fitted stays in the file, as the start of the body;
// then the bell and "Out of disk space".
void ExpectDiskFull(SimRun& run, const std::string& name) {
  EXPECT_EQ(run->Bells(), 1);
  EXPECT_TRUE(run.output->find("delay 2000: Out of disk space ") != std::string::npos)
      << *run.output;
  const std::string saved = ReadWholeFile(name);
  const std::string whole = SavedBody();
  EXPECT_GT(saved.size(), 0u);
  EXPECT_LT(saved.size(), whole.size());
  EXPECT_EQ(saved, whole.substr(0, saved.size())) << "the file does not hold the body's start";
}

// The mounts of these tests are made in a mount namespace of the test
// process's own, in which nothing propagates back: they go with the process
// however it ends, also when a timeout kills it before any unmount. Made
// once; false (with errno) where namespaces are refused (not root).
bool PrivateMounts() {
  static const int error = [] {
    if (unshare(CLONE_NEWNS) != 0) return errno;
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return errno;
    return 0;
  }();
  errno = error;
  return error == 0;
}

TEST_F(OutputFault, SmallTmpfsFillsUp) {
  std::filesystem::create_directory("small");
  if (!PrivateMounts() || mount("tmpfs", "small", "tmpfs", 0, "size=16k") != 0) {
    GTEST_SKIP() << "cannot mount a 16 KB tmpfs (" << std::strerror(errno)
                 << "; it needs root): the file size limit case stands in for a full disk";
  }
  SimRun run = Save(SaveKeys("small/issue.txt"));
  ExpectDiskFull(run, "small/issue.txt");
  ExpectGoesOn(run);
  umount2("small", MNT_DETACH);
}

// RLIMIT_FSIZE for the length of a test, with SIGXFSZ ignored so that the
// write fails with EFBIG instead of ending the process.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    previous_ = signal(SIGXFSZ, SIG_IGN);
    set_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, previous_);
  }
  bool Set() const { return set_; }

 private:
  rlimit saved_{};
  sighandler_t previous_;
  bool set_ = false;
};

TEST_F(OutputFault, FileSizeLimitIsReached) {
  SimRun run;
  {
    FileSizeLimit limit(10000);
    ASSERT_TRUE(limit.Set()) << "setrlimit: " << std::strerror(errno);
    run = Save(SaveKeys("issue.txt"));
  }
  ExpectDiskFull(run, "issue.txt");
  EXPECT_LE(ReadWholeFile("issue.txt").size(), 10000u);
  ExpectGoesOn(run);
}

TEST_F(OutputFault, FolderWithoutWritePermission) {
  std::filesystem::create_directory("locked");
  chmod("locked", 0555);
  bool mounted = false;
  int probe = open("locked/probe", O_WRONLY | O_CREAT, 0644);
  if (probe >= 0) {
    // Root: permissions do not stop it, a read-only bind mount does.
    close(probe);
    unlink("locked/probe");
    mounted = PrivateMounts() && mount("locked", "locked", nullptr, MS_BIND, nullptr) == 0;
    if (!mounted || mount(nullptr, "locked", nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr)) {
      const std::string reason = std::strerror(errno);
      if (mounted) umount2("locked", MNT_DETACH);
      GTEST_SKIP() << "running as root, whom folder permissions do not stop, and a read-only "
                      "bind mount is refused ("
                   << reason << ")";
    }
  }
  SimRun run = Save(SaveKeys("locked/issue.txt"));
  EXPECT_EQ(run->Bells(), 0);
  EXPECT_TRUE(Showed(run, "File not found")) << *run.output;
  EXPECT_FALSE(std::filesystem::exists("locked/issue.txt"));
  ExpectGoesOn(run);
  if (mounted) umount2("locked", MNT_DETACH);
  chmod("locked", 0755);
}

// Runs `body` in a child process and gives its exit status, or -1 when it
// has not ended within `seconds` (the child is then killed): a hang must
// fail the test, not stop the suite.
int StatusWithin(int seconds, const std::function<int()>& body) {
  pid_t child = fork();
  if (child == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // killed with the test, should that be killed
    _exit(body());
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > until) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A FIFO as the name to save to. Nobody reads it: the existence test and
// the create must not wait for a reader that never comes. A reader that
// takes nothing: the writes must give up, as on a full disk.
struct FifoCase {
  const char* name;
  bool reader;
  const char* message;
};

void PrintTo(const FifoCase& c, std::ostream* os) {
  *os << c.name;
}

class FifoName : public OutputFault, public testing::WithParamInterface<FifoCase> {};

TEST_P(FifoName, DoesNotHang) {
  ASSERT_EQ(mkfifo("pipe", 0644), 0) << std::strerror(errno);
  int reader = -1;
  if (GetParam().reader) {
    reader = open("pipe", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0) << std::strerror(errno);
    // A small pipe, so that the save fills it.
    ASSERT_GT(fcntl(reader, F_SETPIPE_SZ, 4096), 0) << std::strerror(errno);
  }
  const std::string message = GetParam().message;
  int status = StatusWithin(20, [&] {
    SimRun run = Save(SaveKeys("pipe"));
    // Exit codes for the parent: 0 the message, 2 another ending.
    return Showed(run, message) && !OutputChannel.open ? 0 : 2;
  });
  if (reader >= 0) close(reader);
  EXPECT_NE(status, -1) << "saving into a FIFO hangs";
  EXPECT_EQ(status, 0) << "saving into a FIFO did not end with \"" << message << "\"";
}

INSTANTIATE_TEST_SUITE_P(Readers, FifoName,
                         testing::Values(FifoCase{"NobodyReads", false, "File not found"},
                                         FifoCase{"ReaderTakesNothing", true, "Out of disk space"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A file that its owner may write but not read (mode 0200), saved to by
// that owner: the name exists, so the question comes, and N leaves the file
// as it was; Y overwrites it. Root reads such a file anyway, so as root the
// save runs as the user nobody.
TEST_F(OutputFault, WriteOnlyFileIsAskedAbout) {
  const passwd* nobody = geteuid() == 0 ? getpwnam("nobody") : nullptr;
  if (geteuid() == 0 && nobody == nullptr) {
    GTEST_SKIP() << "running as root, who reads a file of mode 0200 anyway, and there is no "
                    "user nobody to run the save as";
  }
  // The scratch folder is the owner's alone (0700): nobody must reach the
  // file in it.
  if (nobody != nullptr) {
    chmod(folder_.Path().c_str(), 0711);
    WriteWholeFile("kept", "old text");
    ASSERT_EQ(chown("kept", nobody->pw_uid, nobody->pw_gid), 0) << std::strerror(errno);
  } else {
    WriteWholeFile("kept", "old text");
  }
  ASSERT_EQ(chmod("kept", 0200), 0) << std::strerror(errno);
  const uid_t uid = nobody != nullptr ? nobody->pw_uid : 0;
  const gid_t gid = nobody != nullptr ? nobody->pw_gid : 0;
  // Exit codes of the child: 0 the question came, 3 it did not, 4 the
  // user could not be changed, 5 the file could be read all the same.
  auto saveAnswering = [&](char answer) {
    return StatusWithin(20, [&] {
      if (nobody != nullptr &&
          (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)) {
        return 4;
      }
      if (int fd = open("kept", O_RDONLY); fd >= 0) {
        close(fd);
        return 5;
      }
      // A dump at the question's wait for its answer.
      SimRun run = Save(Join({{Plain('p'), Plain('f')},
                              Typed("kept"),
                              {Named("Enter"), SimKey::DumpScreen(), Plain(answer)}}));
      const bool asked =
          run.output->find("\nFile already exists.  Overwrite ? (Y/N)") != std::string::npos;
      return asked && !OutputChannel.open ? 0 : 3;
    });
  };
  const char* user = nobody != nullptr ? "nobody" : "this user";
  const int no = saveAnswering('n');
  if (no == 4) GTEST_SKIP() << "cannot run the save as nobody: setgid or setuid was refused";
  if (no == 5) GTEST_SKIP() << user << " reads a file of mode 0200 here: nothing to test";
  EXPECT_EQ(no, 0) << "saving over a write-only file as " << user << " did not ask first";
  chmod("kept", 0600);
  EXPECT_EQ(ReadWholeFile("kept"), "old text") << "N changed the file";
  chmod("kept", 0200);
  EXPECT_EQ(saveAnswering('y'), 0);
  chmod("kept", 0600);
  EXPECT_TRUE(ReadWholeFile("kept") == SavedBody()) << "Y did not overwrite the file";
}

TEST_F(OutputFault, PrinterThatFailsEveryWrite) {
  SimConfig config;
  config.printerWritesFail = true;
  // P, printer, the page length offered, no pause: the first write fails
  // (the page length, reported at the first byte of the body), and the run
  // ends there with the bell and the message of a printer that is not
  // ready, once, instead of sending the rest into the void.
  SimRun run = Save({Plain('p'), Plain('p'), Named("Enter"), Plain('n')}, config);
  EXPECT_TRUE(run->Printed().empty());
  EXPECT_EQ(run->Bells(), 1);
  EXPECT_EQ(run->Delays(), std::vector<uint16_t>{2000}) << *run.output;
  EXPECT_TRUE(Showed(run, "   PRINTER NOT READY   ")) << *run.output;
  ExpectGoesOn(run);
}

}  // namespace
