#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "machine/posix_files.h"
#include "machine/write_all.h"

namespace {

std::string Failure(const std::string& path, const char* what, int error) {
  return std::string("cannot ") + what + " '" + path + "': " + std::strerror(error);
}

// What a node that is not a regular file is, for the message; nullptr for
// a regular file.
const char* NodeKind(mode_t mode) {
  if (S_ISREG(mode)) return nullptr;
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISFIFO(mode)) return "a FIFO (named pipe)";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// The name a write to `path` lands on: `path` itself, or the end of its
// chain of symbolic links (which need not exist). False with a message when
// the chain does not end.
bool FollowLinks(const std::string& path, std::string& target, std::string& error) {
  namespace fs = std::filesystem;
  target = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    std::error_code ec;
    const fs::path next = fs::read_symlink(target, ec);
    if (ec) {
      error = Failure(path, "follow the link", ec.value());
      return false;
    }
    target = next.is_absolute() ? next.string() : (fs::path(target).parent_path() / next).string();
  }
  error = Failure(path, "write", ELOOP);
  return false;
}

// The signals that end a builder at the terminal or from a session, while
// a named temporary file exists.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The named temporary file that the handlers remove ("" when none).
char gTemporary[PATH_MAX];
volatile sig_atomic_t gTemporaryArmed = 0;

extern "C" void RemoveTemporaryAndEnd(int signal) {
  if (gTemporaryArmed != 0) unlink(gTemporary);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(signal, &dfl, nullptr);
  // Pending until the handler returns, then ends the process as it would
  // have ended without the handler.
  raise(signal);
}

// Blocks the ending signals for a step that must not be cut in two.
struct EndingSignalsBlocked {
  sigset_t old;
  EndingSignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kEndingSignals) sigaddset(&set, s);
    sigprocmask(SIG_BLOCK, &set, &old);
  }
  ~EndingSignalsBlocked() { sigprocmask(SIG_SETMASK, &old, nullptr); }
};

// The ending signals remove gTemporary while this lives; a signal that was
// ignored stays ignored.
struct TemporaryRemovedOnSignal {
  struct sigaction old[3];
  TemporaryRemovedOnSignal() {
    for (size_t i = 0; i < 3; ++i) {
      struct sigaction sa {};
      sa.sa_handler = RemoveTemporaryAndEnd;
      sigemptyset(&sa.sa_mask);
      for (int s : kEndingSignals) sigaddset(&sa.sa_mask, s);
      sigaction(kEndingSignals[i], nullptr, &old[i]);
      if (old[i].sa_handler != SIG_IGN) sigaction(kEndingSignals[i], &sa, nullptr);
    }
  }
  ~TemporaryRemovedOnSignal() {
    gTemporaryArmed = 0;
    for (size_t i = 0; i < 3; ++i) sigaction(kEndingSignals[i], &old[i], nullptr);
  }
};

// Writes, sets the mode and flushes to the disk; false with errno set.
bool FillFile(int fd, const std::vector<uint8_t>& bytes, mode_t mode) {
  if (WriteAll(fd, bytes.data(), bytes.size()) != WriteEnd::Done) {
    if (errno == 0) errno = EIO;
    return false;
  }
  return fchmod(fd, mode) == 0 && fsync(fd) == 0;
}

std::string NoNewFile(const std::string& path, const std::filesystem::path& folder, int saved) {
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) {
    return "cannot write '" + path + "': there is no folder '" + folder.string() + "'";
  }
  return "cannot write '" + path + "': the folder '" + folder.string() + "' takes no new file (" +
         std::strerror(saved) + ")";
}

// How the way without a name ended.
enum class AnonymousEnd { Done, Failed, TakeNamedWay };

// The way without a name: the file, made in `folder` with no name, is
// linked in under a hidden name beginning with `hidden` only when whole,
// with the ending signals held until it is renamed onto `target`.
AnonymousEnd ReplaceAnonymously(const std::string& path, const std::string& target,
                                const std::filesystem::path& folder, const std::string& hidden,
                                const std::vector<uint8_t>& bytes, mode_t mode,
                                std::string& error) {
  const int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode & 0777);
  if (fd < 0) return AnonymousEnd::TakeNamedWay;
  if (!FillFile(fd, bytes, mode)) {
    const int saved = errno;
    close(fd);
    error = Failure(path, "write", saved);
    return AnonymousEnd::Failed;
  }
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  std::random_device random;
  EndingSignalsBlocked held;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
    const std::string name = hidden + suffix;
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      if (errno == EEXIST) continue;
      break;  // no /proc, or links not allowed: the named way
    }
    close(fd);
    if (rename(name.c_str(), target.c_str()) != 0) {
      const int saved = errno;
      unlink(name.c_str());
      error = Failure(path, "write", saved);
      return AnonymousEnd::Failed;
    }
    return AnonymousEnd::Done;
  }
  close(fd);
  return AnonymousEnd::TakeNamedWay;
}

}  // namespace

bool ReplaceFile(const std::string& path, const std::vector<uint8_t>& bytes, mode_t mode,
                 std::string& error, bool anonymous) {
  namespace fs = std::filesystem;
  std::string target;
  if (!FollowLinks(path, target, error)) return false;
  struct stat st {};
  if (stat(target.c_str(), &st) == 0) {
    if (const char* kind = NodeKind(st.st_mode)) {
      const std::string through = target == path ? "it is " : "it leads to '" + target + "', ";
      error = "cannot write '" + path + "': " + through + kind +
              (S_ISDIR(st.st_mode) ? "; name a file to write"
                                   : ", not a regular file; name a regular file to write");
      return false;
    }
  }
  const fs::path to(target);
  fs::path folder = to.parent_path();
  if (folder.empty()) folder = ".";
  const std::string hidden = (folder / ("." + to.filename().string() + ".")).string();

  if (anonymous) {
    switch (ReplaceAnonymously(path, target, folder, hidden, bytes, mode, error)) {
      case AnonymousEnd::Done:
        return true;
      case AnonymousEnd::Failed:
        return false;
      case AnonymousEnd::TakeNamedWay:
        break;
    }
  }

  // The named way.
  const std::string pattern = hidden + "XXXXXX";
  if (pattern.size() >= sizeof gTemporary) {
    error = Failure(path, "write", ENAMETOOLONG);
    return false;
  }
  TemporaryRemovedOnSignal removal;
  {
    EndingSignalsBlocked held;
    std::memcpy(gTemporary, pattern.c_str(), pattern.size() + 1);
    gTemporaryArmed = 1;
  }
  const int fd = mkostemp(gTemporary, O_CLOEXEC);
  if (fd < 0) {
    const int saved = errno;
    gTemporaryArmed = 0;
    error = NoNewFile(path, folder, saved);
    return false;
  }
  auto fail = [&](int saved) {
    EndingSignalsBlocked held;
    unlink(gTemporary);
    gTemporaryArmed = 0;
    error = Failure(path, "write", saved);
    return false;
  };
  if (!FillFile(fd, bytes, mode)) {
    const int saved = errno;
    close(fd);
    return fail(saved);
  }
  if (close(fd) != 0) return fail(errno);
  EndingSignalsBlocked held;
  if (rename(gTemporary, target.c_str()) != 0) return fail(errno);
  gTemporaryArmed = 0;
  return true;
}

mode_t DataFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  const bool same = std::filesystem::equivalent(a, b, ec);
  return !ec && same;
}
