// Disk files for both machines: open, create, write and close on the host's
// file system, with the host's errors turned into I/O result codes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// For reading, tests that the name exists: any entry but a folder (a file
// whether this user may read it or not, a symlink whether it leads anywhere
// or not, a FIFO, a device), opened without being read; for writing,
// creates or empties a file. Returns 0 and the descriptor, or an I/O result
// code (a folder: kIoAccessDenied).
int OpenDiskFile(const char* name, bool forWriting, int& fd);
// Writes all bytes; kIoDiskWrite when fewer reached the file (a FIFO or a
// device that takes nothing for three seconds counts as a full disk).
int WriteDiskFile(int fd, const uint8_t* bytes, uint16_t count);
int CloseDiskFile(int fd);
// True when name is the printer device LPT1, in any case.
bool IsPrinterName(const char* name);

// The whole file, for the tools; false with a message naming the file and
// the reason.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);
// The rest of an open stream (standard input); `name` goes into the message.
bool ReadWholeStream(FILE* f, const std::string& name, std::vector<uint8_t>& bytes,
                     std::string& error);
