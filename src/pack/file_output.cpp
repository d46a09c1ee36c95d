/*
 * Replaces a file through a temporary one: the bytes go to a hidden file in the target's folder,
 * which gets its mode, is synced and closed, and is then renamed over the target. A step that
 * fails removes the temporary file, and the target keeps its old contents.
 */
#include "pack/file_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "machine/write_all.h"

namespace {

std::string Failure(const std::string& path, const char* what, int error) {
  return std::string("cannot ") + what + " '" + path + "': " + std::strerror(error);
}

}  // namespace

bool ReplaceFile(const std::string& path, const std::vector<uint8_t>& bytes, mode_t mode,
                 std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    error = "cannot write '" + path + "': it is a folder; name a file to write";
    return false;
  }
  const fs::path target(path);
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  // The same folder means the same file system, which rename needs.
  std::string temporary = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = mkstemp(temporary.data());
  if (fd < 0) {
    // is_directory below may change errno.
    const int saved = errno;
    if (!fs::is_directory(folder, ec)) {
      error = "cannot write '" + path + "': there is no folder '" + folder.string() + "'";
    } else {
      error = "cannot write '" + path + "': the folder '" + folder.string() +
              "' takes no new file (" + std::strerror(saved) + ")";
    }
    return false;
  }
  // errno is saved before close and unlink can overwrite it.
  auto fail = [&](const char* what) {
    const int saved = errno;
    close(fd);
    unlink(temporary.c_str());
    error = Failure(path, what, saved);
    return false;
  };
  if (WriteAll(fd, bytes.data(), bytes.size()) != WriteEnd::Done) return fail("write");
  // mkstemp creates the file with mode 0600.
  if (fchmod(fd, mode) != 0) return fail("set the mode of");
  // The data must reach the disk before the name points to it.
  if (fsync(fd) != 0) return fail("write");
  // Not through `fail`, which would close the descriptor twice.
  if (close(fd) != 0) {
    const int saved = errno;
    unlink(temporary.c_str());
    error = Failure(path, "write", saved);
    return false;
  }
  if (rename(temporary.c_str(), path.c_str()) != 0) {
    const int saved = errno;
    unlink(temporary.c_str());
    error = Failure(path, "write", saved);
    return false;
  }
  return true;
}

mode_t DataFileMode() {
  // The umask can be read only by setting it, so it is put back at once; 022 gives 0644.
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  const bool same = std::filesystem::equivalent(a, b, ec);
  return !ec && same;
}
