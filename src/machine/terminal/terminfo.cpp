#include "machine/terminal/terminfo.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr uint16_t kMagic16 = 0432;   // numbers of two bytes
constexpr uint16_t kMagic32 = 01036;  // numbers of four bytes
constexpr size_t kHeaderBytes = 12;
// Positions in the standard order of the capabilities.
constexpr int kBackColourEraseFlag = 28;  // bce
constexpr int kMaxColoursNumber = 13;     // colors
// No description comes near this; a bigger file is not one.
constexpr size_t kMaxFileBytes = 1 << 16;

int Short(const uint8_t* p) {
  return static_cast<int16_t>(p[0] | (p[1] << 8));
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  bytes.resize(kMaxFileBytes + 1);
  size_t n = std::fread(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  bytes.resize(n);
  return n > 0 && n <= kMaxFileBytes;
}

// The description of `term` in the folder `dir`: dir/x/xterm, or
// dir/78/xterm as some systems file them.
bool ReadFrom(const std::string& dir, const char* term, TerminalFacts& facts) {
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(term[0]));
  for (const std::string& sub : {std::string(1, term[0]), std::string(hex)}) {
    std::vector<uint8_t> bytes;
    if (!ReadFile(dir + "/" + sub + "/" + term, bytes)) continue;
    facts = ParseTerminfo(bytes.data(), bytes.size());
    if (facts.known) return true;
  }
  return false;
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
  TerminalFacts facts;
  if (term == nullptr || term[0] == '\0' || std::strchr(term, '/') != nullptr) return facts;
  std::vector<std::string> dirs;
  if (terminfo != nullptr && terminfo[0] != '\0') dirs.emplace_back(terminfo);
  if (home != nullptr && home[0] != '\0') dirs.push_back(std::string(home) + "/.terminfo");
  if (terminfoDirs != nullptr) {
    // An empty entry stands for the system's own folders, which follow anyway.
    std::string list = terminfoDirs;
    for (size_t at = 0; at <= list.size();) {
      size_t end = list.find(':', at);
      if (end == std::string::npos) end = list.size();
      if (end > at) dirs.push_back(list.substr(at, end - at));
      at = end + 1;
    }
  }
  for (const char* dir : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
    dirs.emplace_back(dir);
  }
  for (const std::string& dir : dirs) {
    if (ReadFrom(dir, term, facts)) return facts;
  }
  return TerminalFacts{};
}
