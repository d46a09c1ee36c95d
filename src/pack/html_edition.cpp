#include "pack/html_edition.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string_view>

namespace {

constexpr std::string_view kOpenTag =
    "<script id=\"zine80-wasm\" type=\"application/octet-stream\">";
constexpr std::string_view kCloseTag = "</script>";
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Where the element's text starts and ends; false when it is missing.
bool FindWasmText(const std::vector<uint8_t>& page, size_t& begin, size_t& end) {
  const std::string_view text(reinterpret_cast<const char*>(page.data()), page.size());
  const size_t open = text.find(kOpenTag);
  if (open == std::string_view::npos) return false;
  // A second element would leave it open which of them the page runs.
  if (text.find(kOpenTag, open + 1) != std::string_view::npos) return false;
  begin = open + kOpenTag.size();
  end = text.find(kCloseTag, begin);
  return end != std::string_view::npos;
}

int SextetOf(uint8_t c) {
  const char* hit = c != 0 ? std::strchr(kAlphabet, c) : nullptr;
  return hit != nullptr ? static_cast<int>(hit - kAlphabet) : -1;
}

}  // namespace

bool IsHtmlEdition(const std::vector<uint8_t>& file) {
  constexpr std::string_view kStart = "<!doctype html";
  if (file.size() < kStart.size()) return false;
  return std::equal(kStart.begin(), kStart.end(), file.begin(), [](char a, uint8_t b) {
    return a == static_cast<char>(b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b);
  });
}

bool ReadPageWasm(const std::vector<uint8_t>& page, std::vector<uint8_t>& wasm,
                  std::string& error) {
  size_t begin = 0, end = 0;
  if (!FindWasmText(page, begin, end)) {
    error =
        "is an HTML page without the zine80 web edition's WebAssembly element; give a page that "
        "zine80-pack --html made, or the zine80-page.html of the build";
    return false;
  }
  wasm.clear();
  uint32_t bits = 0;
  int held = 0;
  size_t padding = 0;
  for (size_t p = begin; p < end; ++p) {
    const uint8_t c = page[p];
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
    if (c == '=') {
      ++padding;
      continue;
    }
    const int sextet = SextetOf(c);
    if (sextet < 0 || padding > 0) {
      error = "has a damaged WebAssembly element: a byte that is not base64 at offset " +
              std::to_string(p);
      return false;
    }
    bits = (bits << 6) | static_cast<uint32_t>(sextet);
    if (++held == 4) {
      wasm.push_back(static_cast<uint8_t>(bits >> 16));
      wasm.push_back(static_cast<uint8_t>(bits >> 8));
      wasm.push_back(static_cast<uint8_t>(bits));
      bits = 0;
      held = 0;
    }
  }
  if (held == 1 || (padding != 0 && held + padding != 4)) {
    error = "has a damaged WebAssembly element: its base64 text is cut off";
    return false;
  }
  if (held == 2) wasm.push_back(static_cast<uint8_t>(bits >> 4));
  if (held == 3) {
    wasm.push_back(static_cast<uint8_t>(bits >> 10));
    wasm.push_back(static_cast<uint8_t>(bits >> 2));
  }
  return true;
}

std::vector<uint8_t> WritePageWasm(const std::vector<uint8_t>& page,
                                   const std::vector<uint8_t>& wasm) {
  size_t begin = 0, end = 0;
  FindWasmText(page, begin, end);
  std::vector<uint8_t> out(page.begin(), page.begin() + static_cast<std::ptrdiff_t>(begin));
  for (size_t i = 0; i < wasm.size(); i += 3) {
    const size_t n = std::min<size_t>(3, wasm.size() - i);
    uint32_t bits = static_cast<uint32_t>(wasm[i]) << 16;
    if (n > 1) bits |= static_cast<uint32_t>(wasm[i + 1]) << 8;
    if (n > 2) bits |= wasm[i + 2];
    out.push_back(static_cast<uint8_t>(kAlphabet[(bits >> 18) & 63]));
    out.push_back(static_cast<uint8_t>(kAlphabet[(bits >> 12) & 63]));
    out.push_back(n > 1 ? static_cast<uint8_t>(kAlphabet[(bits >> 6) & 63]) : '=');
    out.push_back(n > 2 ? static_cast<uint8_t>(kAlphabet[bits & 63]) : '=');
  }
  out.insert(out.end(), page.begin() + static_cast<std::ptrdiff_t>(end), page.end());
  return out;
}

std::string DefaultPagePath(const char* argv0) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) self = fs::path(argv0 != nullptr ? argv0 : "");
  const fs::path beside = self.parent_path() / "zine80-page.html";
  if (fs::exists(beside, ec)) return beside.string();
  const fs::path installed =
      self.parent_path().parent_path() / "share" / "zine80" / "zine80-page.html";
  if (fs::exists(installed, ec)) return installed.string();
  return beside.string();
}
