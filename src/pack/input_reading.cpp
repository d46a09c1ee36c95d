/*
 * Reads a file or standard input into memory up to a bound. A regular file's size is checked
 * before reading; the loop counts the bytes of all inputs, so a pipe, or a file that grows
 * meanwhile, meets the same bound.
 */
#include "pack/input_reading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "pack/diagnostic.h"

namespace {

// "4 MiB (4,194,304 bytes)".
std::string Bound(size_t most) {
  return std::to_string(most >> 20) + " MiB (" + WithThousands(most) + " bytes)";
}

}  // namespace

bool ReadBoundedInput(const std::string& path, size_t most, const char* what,
                      std::vector<uint8_t>& bytes, std::string& error) {
  const bool standard = path == "-";
  const std::string name = standard ? "standard input" : "'" + path + "'";
  const int fd = standard ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot read " + name + ": " + std::strerror(errno);
    return false;
  }
  // Each way out after the opening passes here: standard input stays open, and a failure leaves
  // `bytes` empty.
  auto finish = [&](bool done) {
    if (!standard) close(fd);
    if (!done) bytes.clear();
    return done;
  };
  const std::string tooLarge = "cannot read " + name + ": it holds more than " + Bound(most) +
                               ", more than any " + what + " can be";
  struct stat st {};
  const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (regular && static_cast<uint64_t>(st.st_size) > most) {
    error = tooLarge;
    return finish(false);
  }
  bytes.clear();
  // Room for the whole, and one byte more to tell an input that goes on;
  // pages not yet written take no memory.
  bytes.reserve((regular ? static_cast<size_t>(st.st_size) : most) + 1);
  uint8_t buffer[65536];
  while (bytes.size() <= most) {
    // With a bound of 4, at most 5 bytes are asked for: a fifth byte ends the loop as too large,
    // while an end of input after four is success.
    const size_t want = std::min(sizeof buffer, most + 1 - bytes.size());
    const ssize_t n = read(fd, buffer, want);
    // A signal interrupted the read before any data came; try again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = "cannot read " + name + ": " + std::strerror(errno);
      return finish(false);
    }
    if (n == 0) return finish(true);
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  error = tooLarge;
  return finish(false);
}
