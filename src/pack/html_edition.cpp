/*
 * Takes the WebAssembly out of an HTML page, checks it against the checksums the page records, and
 * puts a changed one back. ReadPageWasm decodes the base64 text between the element's tags;
 * CheckPageWasm compares the result with the checksum element; WritePageWasm encodes new bytes and
 * makes the checksums again. Both of the latter build the checksum text with FieldsFor, so that
 * writing and checking agree to the letter. The rest of the page is copied byte for byte.
 */
#include "pack/html_edition.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "pack/executable_block.h"

namespace {

// The tags are matched as exact text: a page with the attributes in another order or other spacing
// counts as having no such element.
constexpr std::string_view kOpenTag =
    "<script id=\"zine80-wasm\" type=\"application/octet-stream\">";
constexpr std::string_view kCloseTag = "</script>";
// The checksums stand in a data element of their own before the
// WebAssembly's, outside the script, whose hash the page's policy names.
constexpr std::string_view kCheckOpenTag = "<script id=\"zine80-check\" type=\"application/json\">";
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Where the element's text starts and ends; false when it is missing.
bool FindWasmText(const std::vector<uint8_t>& page, size_t& begin, size_t& end) {
  const std::string_view text(reinterpret_cast<const char*>(page.data()), page.size());
  const size_t open = text.find(kOpenTag);
  if (open == std::string_view::npos) return false;
  // A second element would leave it open which of them the page runs.
  if (text.find(kOpenTag, open + 1) != std::string_view::npos) return false;
  begin = open + kOpenTag.size();
  // Base64 has no '<', so the first closing tag after the opening one ends this element.
  end = text.find(kCloseTag, begin);
  return end != std::string_view::npos;
}

// Where the checksum element's text starts and ends; false when it is
// missing or not alone.
bool FindCheckText(const std::vector<uint8_t>& page, size_t& begin, size_t& end) {
  const std::string_view text(reinterpret_cast<const char*>(page.data()), page.size());
  const size_t open = text.find(kCheckOpenTag);
  if (open == std::string_view::npos) return false;
  if (text.find(kCheckOpenTag, open + 1) != std::string_view::npos) return false;
  begin = open + kCheckOpenTag.size();
  end = text.find(kCloseTag, begin);
  return end != std::string_view::npos;
}

uint32_t Crc32(const uint8_t* bytes, size_t size) {
  // With a null buffer crc32 returns its starting value. Each later call carries on from the value
  // before it, so the pieces give the CRC of the whole.
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes at most a uInt at a time.
  while (size > 0) {
    const uInt n = static_cast<uInt>(std::min<size_t>(size, 1u << 30));
    crc = crc32(crc, bytes, n);
    bytes += n;
    size -= n;
  }
  return static_cast<uint32_t>(crc);
}

std::string Hex32(uint32_t value) {
  // Eight digits with leading zeros, so that equal values are equal text: 255 becomes 000000ff.
  char text[12];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

// The fields of the checksum element for `wasm`, as the page script reads
// them: the CRC-32 of the whole WebAssembly, and the offset and CRC-32 of
// its document block. False when the block cannot be found.
struct CheckFields {
  std::string wasm, document, offset;
};

// Each field is a complete JSON member with its name, so that CheckPageWasm can look for it as
// plain text and WritePageWasm can join the three with commas.
bool FieldsFor(const std::vector<uint8_t>& wasm, CheckFields& fields, std::string& error) {
  size_t offset = 0;
  if (!FindDocumentBlock(wasm, offset, error)) return false;
  fields.wasm = "\"wasmCrc32\":\"" + Hex32(Crc32(wasm.data(), wasm.size())) + "\"";
  fields.document =
      "\"documentCrc32\":\"" + Hex32(Crc32(wasm.data() + offset, sizeof(DocumentBlock))) + "\"";
  fields.offset = "\"documentOffset\":" + std::to_string(offset);
  return true;
}

int SextetOf(uint8_t c) {
  // strchr also finds the string's closing NUL, so a zero byte would come out as 64 without the
  // test.
  const char* hit = c != 0 ? std::strchr(kAlphabet, c) : nullptr;
  return hit != nullptr ? static_cast<int>(hit - kAlphabet) : -1;
}

void AppendBase64(std::vector<uint8_t>& out, const std::vector<uint8_t>& wasm) {
  for (size_t i = 0; i < wasm.size(); i += 3) {
    const size_t n = std::min<size_t>(3, wasm.size() - i);
    // Up to three bytes fill 24 bits from the top, and these are cut into four groups of six.
    // Missing bytes count as zero and their characters become '='. The single byte 05h gives the
    // groups 1 and 16, hence "BQ==".
    uint32_t bits = static_cast<uint32_t>(wasm[i]) << 16;
    if (n > 1) bits |= static_cast<uint32_t>(wasm[i + 1]) << 8;
    if (n > 2) bits |= wasm[i + 2];
    out.push_back(static_cast<uint8_t>(kAlphabet[(bits >> 18) & 63]));
    out.push_back(static_cast<uint8_t>(kAlphabet[(bits >> 12) & 63]));
    out.push_back(n > 1 ? static_cast<uint8_t>(kAlphabet[(bits >> 6) & 63]) : '=');
    out.push_back(n > 2 ? static_cast<uint8_t>(kAlphabet[bits & 63]) : '=');
  }
}

}  // namespace

bool IsHtmlEdition(const std::vector<uint8_t>& file) {
  constexpr std::string_view kStart = "<!doctype html";
  if (file.size() < kStart.size()) return false;
  // Only the page's byte is folded to lower case, so kStart must be written in lower case. The
  // size test above is needed because std::equal reads as many bytes as kStart has.
  return std::equal(kStart.begin(), kStart.end(), file.begin(), [](char a, uint8_t b) {
    return a == static_cast<char>(b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b);
  });
}

bool ReadPageWasm(const std::vector<uint8_t>& page, std::vector<uint8_t>& wasm,
                  std::string& error) {
  size_t begin = 0, end = 0;
  if (!FindWasmText(page, begin, end)) {
    const std::string_view text(reinterpret_cast<const char*>(page.data()), page.size());
    // FindWasmText does not say why it failed. An opening tag with no closing tag after it means a
    // page cut short; a missing or a repeated element gets the general message below.
    const size_t open = text.find(kOpenTag);
    if (open != std::string_view::npos && text.find(kCloseTag, open) == std::string_view::npos) {
      error =
          "is cut short in its WebAssembly element; the page is damaged or incomplete: download "
          "it again";
      return false;
    }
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
    // Line breaks and blanks inside the text are layout and carry no bits.
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
    if (c == '=') {
      ++padding;
      continue;
    }
    const int sextet = SextetOf(c);
    // Data after a '=' is refused too, since padding may stand only at the end.
    if (sextet < 0 || padding > 0) {
      error = "has a damaged WebAssembly element: a byte that is not base64 at offset " +
              std::to_string(p);
      return false;
    }
    bits = (bits << 6) | static_cast<uint32_t>(sextet);
    // Four sextets make 24 bits, which is three whole bytes; the casts keep the low eight bits of
    // each shift.
    if (++held == 4) {
      wasm.push_back(static_cast<uint8_t>(bits >> 16));
      wasm.push_back(static_cast<uint8_t>(bits >> 8));
      wasm.push_back(static_cast<uint8_t>(bits));
      bits = 0;
      held = 0;
    }
  }
  // One sextet left over has six bits, too few for a byte. Padding may be left out, but if there
  // is some it must fill the last group to four: two sextets with "==" or three with "=".
  if (held == 1 || (padding != 0 && held + padding != 4)) {
    error = "has a damaged WebAssembly element: its base64 text is cut off";
    return false;
  }
  // Two sextets hold 12 bits, of which the low four are filler: "BQ" gives 1 * 64 + 16 = 80, and
  // 80 >> 4 is 5.
  if (held == 2) wasm.push_back(static_cast<uint8_t>(bits >> 4));
  // Three sextets hold 18 bits: two bytes and two bits of filler.
  if (held == 3) {
    wasm.push_back(static_cast<uint8_t>(bits >> 10));
    wasm.push_back(static_cast<uint8_t>(bits >> 2));
  }
  return true;
}

bool CheckPageWasm(const std::vector<uint8_t>& page, const std::vector<uint8_t>& wasm,
                   std::string& error) {
  constexpr std::string_view kAdvice = "; the page is damaged or incomplete: download it again";
  // A page cut short, even after its WebAssembly, lacks the end of its
  // script.
  std::string_view whole(reinterpret_cast<const char*>(page.data()), page.size());
  // Line ends and blanks after the closing tag do not make a page incomplete.
  while (!whole.empty() && (whole.back() == '\n' || whole.back() == '\r' || whole.back() == ' '))
    whole.remove_suffix(1);
  if (!whole.ends_with("</html>")) {
    error = "is cut short: it does not end with </html>" + std::string(kAdvice);
    return false;
  }
  size_t begin = 0, end = 0;
  if (!FindCheckText(page, begin, end)) {
    error = "has no checksum element (zine80-check) beside its WebAssembly" + std::string(kAdvice);
    return false;
  }
  CheckFields fields;
  std::string blockError;
  if (!FieldsFor(wasm, fields, blockError)) {
    error =
        "has a WebAssembly without its document block (" + blockError + ")" + std::string(kAdvice);
    return false;
  }
  const std::string_view text(reinterpret_cast<const char*>(page.data()) + begin, end - begin);
  // The block is compared before the whole, because damage inside the block changes both checksums
  // and would otherwise get the less exact message.
  if (text.find(fields.document) == std::string_view::npos ||
      text.find(fields.offset) == std::string_view::npos) {
    error = "has a document block that does not match its CRC-32 recorded in the page" +
            std::string(kAdvice);
    return false;
  }
  if (text.find(fields.wasm) == std::string_view::npos) {
    error = "has a WebAssembly that does not match its CRC-32 recorded in the page" +
            std::string(kAdvice);
    return false;
  }
  return true;
}

std::vector<uint8_t> WritePageWasm(const std::vector<uint8_t>& page,
                                   const std::vector<uint8_t>& wasm) {
  size_t begin = 0, end = 0;
  std::vector<uint8_t> out;
  CheckFields fields;
  std::string error;
  size_t checkBegin = 0, checkEnd = 0;
  // The checksum element stands before the WebAssembly's.
  if (FindCheckText(page, checkBegin, checkEnd) && FieldsFor(wasm, fields, error)) {
    const std::string check = "{" + fields.wasm + "," + fields.document + "," + fields.offset + "}";
    out.assign(page.begin(), page.begin() + static_cast<std::ptrdiff_t>(checkBegin));
    out.insert(out.end(), check.begin(), check.end());
    // The new checksum text may differ in length from the old, so the WebAssembly element is
    // searched for in the rest of the page, and begin and end count from the start of `rest`.
    const std::vector<uint8_t> rest(page.begin() + static_cast<std::ptrdiff_t>(checkEnd),
                                    page.end());
    FindWasmText(rest, begin, end);
    out.insert(out.end(), rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(begin));
    AppendBase64(out, wasm);
    out.insert(out.end(), rest.begin() + static_cast<std::ptrdiff_t>(end), rest.end());
    return out;
  }
  FindWasmText(page, begin, end);
  out.assign(page.begin(), page.begin() + static_cast<std::ptrdiff_t>(begin));
  AppendBase64(out, wasm);
  out.insert(out.end(), page.begin() + static_cast<std::ptrdiff_t>(end), page.end());
  return out;
}

std::string DefaultPagePath(const char* argv0) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // On Linux this link names the running program even when it was found through PATH; argv0 serves
  // where the link cannot be read.
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) self = fs::path(argv0 != nullptr ? argv0 : "");
  const fs::path beside = self.parent_path() / "zine80-page.html";
  if (fs::exists(beside, ec)) return beside.string();
  // For a builder at /usr/bin/zine80-pack this is /usr/share/zine80/zine80-page.html.
  const fs::path installed =
      self.parent_path().parent_path() / "share" / "zine80" / "zine80-page.html";
  if (fs::exists(installed, ec)) return installed.string();
  // Neither file exists here, so a returned path is no proof that there is a page.
  return beside.string();
}
