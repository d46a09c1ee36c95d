// Disk files on the host's file system: the PC's file handles (open, create,
// write and close, with the host's errors turned into I/O result codes),
// whole files read for the tools, and files written whole or not at all.
#pragma once

#include <sys/types.h>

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

// Writes `bytes` to a new file in the folder of `path`, gives it `mode`,
// and puts it in place of `path` in one step: a failure leaves `path` as it
// was and no temporary file behind. Only a regular file is replaced: a
// symbolic link is followed (the file it names is replaced, or made when
// missing, and the link stays); a folder, a device, a FIFO or a socket is
// refused. The new file has no name until it is whole where the system
// allows it (O_TMPFILE), so that not even SIGKILL leaves it; otherwise it
// has a hidden name beside `path` that SIGINT, SIGTERM and SIGHUP remove
// before they end the process. `anonymous` false always takes that second
// way. False with a message naming the file and the reason.
// (In posix_files_replace.cpp: an object of its own, so that the viewers,
// which link the file handles, do not carry the file-system library.)
bool ReplaceFile(const std::string& path, const std::vector<uint8_t>& bytes, mode_t mode,
                 std::string& error, bool anonymous = true);

// The mode for a plain data file: read and write as the process's umask allows.
mode_t DataFileMode();

// True when both names exist and are the same file (also through links).
bool SameFile(const std::string& a, const std::string& b);
