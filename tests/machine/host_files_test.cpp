// Files of the host as both machines and the builder use them: a whole file
// read in chunks, a folder refused as a file without keeping it open, and a
// write that the other end takes in pieces.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "machine/machine.h"
#include "machine/posix_files.h"
#include "support/scratch_folder.h"

namespace {

// Bytes that differ from one position to the next, so that a chunk read
// twice or left out shows.
std::string Pattern(size_t size) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
  return s;
}

// Sizes around the 64 KiB chunk of the reader: a last chunk of 1 byte, of a
// whole chunk, and none.
class WholeFile : public testing::TestWithParam<size_t> {
 protected:
  ScratchFolder folder_;
};

TEST_P(WholeFile, ReadsEveryByte) {
  const std::string bytes = Pattern(GetParam());
  WriteWholeFile("file", bytes);
  std::vector<uint8_t> read;
  std::string error;
  ASSERT_TRUE(ReadWholeFile("file", read, error)) << error;
  EXPECT_TRUE(std::string(read.begin(), read.end()) == bytes) << read.size();

  // The same from a pipe, as standard input gives it.
  FILE* pipe = popen("cat file", "r");
  ASSERT_NE(pipe, nullptr);
  read.assign(3, 'x');
  ASSERT_TRUE(ReadWholeStream(pipe, "standard input", read, error)) << error;
  pclose(pipe);
  EXPECT_TRUE(std::string(read.begin(), read.end()) == bytes) << read.size();
}

INSTANTIATE_TEST_SUITE_P(Sizes, WholeFile,
                         testing::Values(0, 1, 2, 65535, 65536, 65537, 2 * 65536 + 1));

TEST(HostFiles, AReadErrorNamesTheStream) {
  ScratchFolder folder;
  std::filesystem::create_directory("dir");
  FILE* f = std::fopen("dir", "rb");  // opens, but reading fails with EISDIR
  ASSERT_NE(f, nullptr);
  std::vector<uint8_t> read;
  std::string error;
  EXPECT_FALSE(ReadWholeStream(f, "standard input", read, error));
  std::fclose(f);
  EXPECT_EQ(error, "cannot read standard input: Is a directory");
}

// Descriptors open in this process.
size_t OpenDescriptors() {
  size_t n = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++n;
  }
  return n;
}

TEST(HostFiles, AFolderIsNoFileAndStaysClosed) {
  ScratchFolder folder;
  std::filesystem::create_directory("dir");
  const size_t before = OpenDescriptors();
  for (int i = 0; i < 20; ++i) {
    int fd = -1;
    EXPECT_EQ(OpenDiskFile("dir", false, fd), kIoAccessDenied);
    EXPECT_EQ(fd, -1);
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST(HostFiles, AShortWriteIsFollowedByTheRest) {
  // A pipe that holds 4 KiB, read slowly by a thread: each write(2) takes
  // only what fits, and WriteDiskFile must send the rest after it.
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);
  fcntl(fds[1], F_SETPIPE_SZ, 4096);
  const std::string bytes = Pattern(40000);
  std::string received;
  std::thread reader([&] {
    char buffer[1000];
    while (true) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      const ssize_t n = read(fds[0], buffer, sizeof buffer);
      if (n == 0) break;
      if (n > 0) received.append(buffer, static_cast<size_t>(n));
    }
  });
  EXPECT_EQ(WriteDiskFile(fds[1], reinterpret_cast<const uint8_t*>(bytes.data()),
                          static_cast<uint16_t>(bytes.size())),
            0);
  close(fds[1]);
  reader.join();
  close(fds[0]);
  EXPECT_TRUE(received == bytes) << received.size();
}

}  // namespace
