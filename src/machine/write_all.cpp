/*
 * Repeats write until the whole buffer is out or the descriptor refuses, counting the bytes sent
 * so that each retry resumes where the last one stopped.
 */
#include "machine/write_all.h"

#include <unistd.h>

#include <cerrno>

WriteEnd WriteAll(int fd, const void* bytes, size_t count, size_t* written,
                  bool (*waitForRoom)(void* context), void* context) {
  const char* p = static_cast<const char*>(bytes);
  size_t done = 0;
  WriteEnd end = WriteEnd::Done;
  while (done < count) {
    ssize_t n = write(fd, p + done, count - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (waitForRoom != nullptr && waitForRoom(context)) continue;
      end = WriteEnd::NoRoom;
      break;
    } else {
      // A write of no byte to a file means it can take no more.
      if (n == 0) errno = ENOSPC;
      end = WriteEnd::Failed;
      break;
    }
  }
  // Set on every outcome, so after NoRoom or Failed the caller knows where to resume.
  if (written != nullptr) *written = done;
  return end;
}
