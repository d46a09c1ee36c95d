#include "machine/terminal/terminfo.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

constexpr uint16_t kMagic16 = 0432;   // numbers of two bytes
constexpr uint16_t kMagic32 = 01036;  // numbers of four bytes
constexpr size_t kHeaderBytes = 12;
// Positions in the standard order of the capabilities.
constexpr int kBackColourEraseFlag = 28;  // bce
constexpr int kMaxColoursNumber = 13;     // colors
// The flags and the numbers stand within the first bytes of a description
// (the names before them take at most 512, the flags and numbers a few
// hundred more); this is also the whole size of a description of the format
// with 16-bit numbers.
constexpr size_t kReadBytes = 4096;

int Short(const uint8_t* p) {
  return static_cast<int16_t>(p[0] | (p[1] << 8));
}

// The description at `path`, or known false when there is none. One open;
// only its start is read, which holds the flags and the numbers.
TerminalFacts ReadDescription(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return TerminalFacts{};
  uint8_t bytes[kReadBytes];
  // A file gives all it has in one read.
  ssize_t n;
  do {
    n = read(fd, bytes, sizeof bytes);
  } while (n < 0 && errno == EINTR);
  close(fd);
  return ParseTerminfo(bytes, n > 0 ? static_cast<size_t>(n) : 0);
}

// The description of `term` in the folder `dir`, filed under its first
// letter (dir/x/xterm) or, as systems whose file names ignore case file
// them, under that letter's number in hex (dir/78/xterm).
TerminalFacts ReadFrom(std::string_view dir, const char* term, bool hexFolder) {
  char sub[3];
  if (hexFolder) {
    std::snprintf(sub, sizeof sub, "%02x", static_cast<unsigned char>(term[0]));
  } else {
    sub[0] = term[0];
    sub[1] = '\0';
  }
  std::string path;
  path.reserve(dir.size() + std::strlen(term) + 5);
  path.append(dir).append("/").append(sub).append("/").append(term);
  return ReadDescription(path);
}

}  // namespace

TerminalFacts ParseTerminfo(const uint8_t* bytes, size_t count) {
  TerminalFacts facts;
  if (count < kHeaderBytes) return facts;
  int magic = Short(bytes) & 0xFFFF;
  if (magic != kMagic16 && magic != kMagic32) return facts;
  int namesBytes = Short(bytes + 2), flagCount = Short(bytes + 4), numberCount = Short(bytes + 6);
  if (namesBytes < 0 || flagCount < 0 || numberCount < 0) return facts;
  size_t flags = kHeaderBytes + static_cast<size_t>(namesBytes);
  size_t numbers = flags + static_cast<size_t>(flagCount);
  numbers += numbers & 1;  // the numbers start on an even byte
  size_t numberBytes = magic == kMagic32 ? 4 : 2;
  if (numbers + static_cast<size_t>(numberCount) * numberBytes > count) return facts;
  facts.known = true;
  facts.backColourErase =
      flagCount > kBackColourEraseFlag && bytes[flags + kBackColourEraseFlag] == 1;
  if (numberCount > kMaxColoursNumber) {
    const uint8_t* p = bytes + numbers + kMaxColoursNumber * numberBytes;
    int32_t value = numberBytes == 2 ? Short(p)
                                     : static_cast<int32_t>(static_cast<uint32_t>(p[0]) |
                                                            static_cast<uint32_t>(p[1]) << 8 |
                                                            static_cast<uint32_t>(p[2]) << 16 |
                                                            static_cast<uint32_t>(p[3]) << 24);
    facts.colours = value > 0 ? value : 0;
  }
  return facts;
}

TerminalFacts LookUpTerminfo(const char* term, const char* terminfo, const char* home,
                             const char* terminfoDirs) {
  if (term == nullptr || term[0] == '\0' || std::strchr(term, '/') != nullptr) return {};
  std::string homeDir;
  std::vector<std::string_view> dirs;
  if (terminfo != nullptr && terminfo[0] != '\0') dirs.emplace_back(terminfo);
  if (home != nullptr && home[0] != '\0') {
    homeDir = std::string(home) + "/.terminfo";
    dirs.emplace_back(homeDir);
  }
  if (terminfoDirs != nullptr) {
    // An empty entry stands for the system's own folders, which follow anyway.
    std::string_view list = terminfoDirs;
    for (size_t at = 0; at <= list.size();) {
      size_t end = std::min(list.find(':', at), list.size());
      if (end > at) dirs.push_back(list.substr(at, end - at));
      at = end + 1;
    }
  }
  for (const char* dir : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
    dirs.emplace_back(dir);
  }
  // One open per folder, in this order, for the form this system files by
  // (the first letter's folder); the hex form only when no folder has that,
  // since each try costs an open before the first frame.
  for (bool hexFolder : {false, true}) {
    for (std::string_view dir : dirs) {
      TerminalFacts facts = ReadFrom(dir, term, hexFolder);
      if (facts.known) return facts;
    }
  }
  return {};
}
