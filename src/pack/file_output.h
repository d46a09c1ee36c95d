// Writing a file whole or not at all.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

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
bool ReplaceFile(const std::string& path, const std::vector<uint8_t>& bytes, mode_t mode,
                 std::string& error, bool anonymous = true);

// The mode for a plain data file: read and write as the process's umask allows.
mode_t DataFileMode();

// True when both names exist and are the same file (also through links).
bool SameFile(const std::string& a, const std::string& b);
