#include "pack/input_encoding.h"

#include <iconv.h>
#include <strings.h>

#include <cerrno>
#include <cstdio>

#include "machine/cp437.h"

namespace {

bool NameIs(const std::string& name, std::initializer_list<const char*> names) {
  for (const char* n : names) {
    if (strcasecmp(name.c_str(), n) == 0) return true;
  }
  return false;
}

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Each byte as the glyph the PC shows for it, but tab, LF and CR as
// themselves, since they lay out the file's lines, and NUL as NUL, which the
// source refuses, rather than as the blank it shows.
std::string Cp437ToUtf8Text(const std::vector<uint8_t>& bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    if (b == 0 || b == '\t' || b == '\n' || b == '\r') {
      out += static_cast<char>(b);
    } else {
      AppendUtf8(out, kCp437ToUnicode[b]);
    }
  }
  return out;
}

// The line and column, from 1, that follow the UTF-8 text `done`.
void PositionAfter(const std::string& done, Diagnostic& d) {
  d.line = 1;
  d.column = 1;
  for (char c : done) {
    if (c == '\n') {
      ++d.line;
      d.column = 1;
    } else if ((static_cast<uint8_t>(c) & 0xC0) != 0x80 && c != '\r') {
      ++d.column;
    }
  }
}

}  // namespace

bool IsUtf8Name(const std::string& name) {
  return NameIs(name, {"utf-8", "utf8"});
}

bool IsCp437Name(const std::string& name) {
  return NameIs(name, {"cp437", "ibm437", "437"});
}

bool EncodingKnown(const std::string& name) {
  if (IsUtf8Name(name) || IsCp437Name(name)) return true;
  iconv_t cd = iconv_open("UTF-8", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  iconv_close(cd);
  return true;
}

std::string UnknownEncodingAdvice(const std::string& name) {
  return "unknown encoding '" + name +
         "' for --encoding: `iconv -l` lists the names this system knows, such as "
         "windows-1252, latin1, cp850 and utf-16; cp437 reads the PC's own characters";
}

bool ConvertToUtf8(const std::vector<uint8_t>& bytes, const std::string& name, std::string& utf8,
                   Diagnostic& fault) {
  if (IsUtf8Name(name)) {
    utf8.assign(bytes.begin(), bytes.end());
    return true;
  }
  if (IsCp437Name(name)) {
    utf8 = Cp437ToUtf8Text(bytes);
    return true;
  }
  // The name passed EncodingKnown as an option: this fails only when the
  // system lacks the memory or descriptors for a converter.
  iconv_t cd = iconv_open("UTF-8", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    fault = {1, 0, false, UnknownEncodingAdvice(name)};
    return false;
  }
  utf8.clear();
  char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
  size_t inLeft = bytes.size();
  char buffer[16384];
  bool ok = true;
  while (inLeft > 0) {
    char* out = buffer;
    size_t outLeft = sizeof buffer;
    const size_t r = iconv(cd, &in, &inLeft, &out, &outLeft);
    const int error = errno;
    utf8.append(buffer, static_cast<size_t>(out - buffer));
    if (r != static_cast<size_t>(-1) || error == E2BIG) continue;
    PositionAfter(utf8, fault);
    fault.warning = false;
    const size_t at = bytes.size() - inLeft;
    char text[200];
    if (error == EINVAL) {
      std::snprintf(text, sizeof text,
                    "the file ends inside a character of %s: it is cut short, or not in %s",
                    name.c_str(), name.c_str());
    } else {
      std::snprintf(text, sizeof text,
                    "byte %02Xh (at byte offset %zu) is no character of %s: name the file's "
                    "own encoding with --encoding, or save it as UTF-8",
                    bytes[at], at, name.c_str());
    }
    fault.text = text;
    ok = false;
    break;
  }
  if (ok) {
    // What a stateful encoding still holds.
    char* out = buffer;
    size_t outLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, &out, &outLeft);
    utf8.append(buffer, static_cast<size_t>(out - buffer));
  }
  iconv_close(cd);
  return ok;
}
