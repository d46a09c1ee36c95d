// A fresh, empty folder for one test that writes files, made the working
// directory for the test's lifetime and removed with everything in it at
// the end. Names typed into a field can then stay short and relative.
// Should the test be killed outright (a timeout's SIGKILL runs no
// destructor), a small helper outside the test's process group and tree
// removes the folder, FIFOs and all: it waits for the end of a pipe whose
// only writer is the test process.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class ScratchFolder {
 public:
  ScratchFolder() {
    previous_ = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "zine80-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      ADD_FAILURE() << "cannot make a scratch folder from " << pattern;
      return;
    }
    path_ = pattern;
    StartCleaner();
    std::filesystem::current_path(path_);
  }
  ~ScratchFolder() {
    std::filesystem::current_path(previous_);
    if (!path_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(path_, ignored);
    }
    if (cleanerPipe_ >= 0) close(cleanerPipe_);  // the helper ends, with nothing left to remove
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  void StartCleaner() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return;
    pid_t child = fork();
    if (child == 0) {
      // A session of its own, and a parent that is gone at once: neither a
      // kill of the test's group nor one of its process tree reaches it.
      setsid();
      if (fork() != 0) _exit(0);
      dup2(ends[0], 0);
      for (int fd = 3; fd < 1024; ++fd) close(fd);
      execl("/bin/sh", "sh", "-c", "cat >/dev/null; rm -rf -- \"$0\"", path_.c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(ends[0]);
    if (child < 0) {
      close(ends[1]);
      return;
    }
    waitpid(child, nullptr, 0);
    cleanerPipe_ = ends[1];
  }

  int cleanerPipe_ = -1;
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

// The whole file as bytes; empty when it cannot be read.
inline std::string ReadWholeFile(const std::filesystem::path& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteWholeFile(const std::filesystem::path& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << bytes;
}
