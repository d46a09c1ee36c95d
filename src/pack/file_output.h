// Writing a file whole or not at all.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

// Writes `bytes` to a temporary file in the folder of `path`, gives it
// `mode`, and renames it to `path`: a failure leaves `path` as it was and no
// temporary file behind. False with a message naming the file and the reason.
bool ReplaceFile(const std::string& path, const std::vector<uint8_t>& bytes, mode_t mode,
                 std::string& error);

// The mode for a plain data file: read and write as the process's umask allows.
mode_t DataFileMode();

// True when both names exist and are the same file (also through links).
bool SameFile(const std::string& a, const std::string& b);
