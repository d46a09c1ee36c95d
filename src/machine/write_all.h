// Writing the whole of a buffer to a file descriptor: the one loop that every
// writer uses (disk files, the printer, the terminal, the builder's output).
#pragma once

#include <cstddef>

enum class WriteEnd {
  Done,    // every byte went out
  NoRoom,  // the descriptor takes nothing now, and waitForRoom gave up
  Failed,  // a write failed or took no byte; errno tells why
};

// Writes `count` bytes to fd, again after a signal and after a short write.
// When a non-blocking fd takes nothing now, waitForRoom(context) decides:
// true to try again (it may wait first), false (or none given) to stop.
// `written`, when given, gets the number of bytes that went out.
WriteEnd WriteAll(int fd, const void* bytes, size_t count, size_t* written = nullptr,
                  bool (*waitForRoom)(void* context) = nullptr, void* context = nullptr);
