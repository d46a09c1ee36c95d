#include "machine/posix_files.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "machine/machine.h"
#include "machine/write_all.h"

namespace {

// The longest one write may wait for a FIFO or a device to take its bytes.
constexpr std::chrono::milliseconds kLongestWriteWait{3000};

int CodeFor(int error, bool forWriting) {
  switch (error) {
    case ENOENT:
      return forWriting ? kIoPathNotFound : kIoFileNotFound;
    case ENOTDIR:
      return kIoPathNotFound;
    default:
      return kIoAccessDenied;
  }
}

// Hands the open descriptor f over as fd, unless it is a folder, which is
// no file here (regular files, FIFOs, devices and links are).
int KeepUnlessFolder(int f, int& fd) {
  struct stat st;
  if (fstat(f, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(f);
    return kIoAccessDenied;
  }
  fd = f;
  return 0;
}

// An open for reading only tests that the name exists (nothing is ever read
// from it): any entry but a folder counts, also a file that this user may
// not read, a FIFO that nobody writes, a device, and a symlink, whether it
// leads anywhere or not. O_PATH opens an entry without reading it (nor
// starting a device's driver, nor waiting for a FIFO's other end); a
// symlink that leads nowhere, or round in a loop, is opened itself.
int OpenToTest(const char* name, int& fd) {
  int f = open(name, O_PATH | O_CLOEXEC);
  if (f < 0 && (errno == ENOENT || errno == ELOOP)) f = open(name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (f < 0) return CodeFor(errno, false);
  return KeepUnlessFolder(f, fd);
}

}  // namespace

bool IsPrinterName(const char* name) {
  return strcasecmp(name, "LPT1") == 0;
}

int OpenDiskFile(const char* name, bool forWriting, int& fd) {
  if (name[0] == '\0') return kIoFileNotFound;
  if (!forWriting) return OpenToTest(name, fd);
  // O_NONBLOCK: a FIFO opens at once instead of waiting for its other end
  // (with nobody to read it, the open fails); its writes then wait a
  // bounded time in WriteDiskFile. A regular file does not notice.
  int f = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (f < 0) return CodeFor(errno, true);
  return KeepUnlessFolder(f, fd);
}

int WriteDiskFile(int fd, const uint8_t* bytes, uint16_t count) {
  struct Wait {
    int fd;
    std::chrono::steady_clock::time_point until;
  } wait = {fd, std::chrono::steady_clock::now() + kLongestWriteWait};
  // A FIFO (or device) that takes nothing: wait for room, but a reader that
  // takes nothing for this long counts as a full disk.
  auto waitForRoom = [](void* context) {
    const Wait& w = *static_cast<const Wait*>(context);
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        w.until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p = {w.fd, POLLOUT, 0};
    poll(&p, 1, static_cast<int>(left.count()));
    return true;
  };
  return WriteAll(fd, bytes, count, nullptr, waitForRoom, &wait) == WriteEnd::Done ? 0
                                                                                   : kIoDiskWrite;
}

int CloseDiskFile(int fd) {
  return close(fd) == 0 ? 0 : kIoDiskWrite;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    error = "cannot read '" + path + "': " + std::strerror(errno);
    return false;
  }
  const bool read = ReadWholeStream(f, "'" + path + "'", bytes, error);
  std::fclose(f);
  return read;
}

bool ReadWholeStream(FILE* f, const std::string& name, std::vector<uint8_t>& bytes,
                     std::string& error) {
  bytes.clear();
  uint8_t buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
    bytes.insert(bytes.end(), buffer, buffer + n);
  if (std::ferror(f) != 0) {
    error = "cannot read " + name + ": " + std::strerror(errno);
    return false;
  }
  return true;
}
