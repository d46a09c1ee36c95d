/*
 * Turns a key script into the list of SimKey that the simulated PC later types. ParseKeyScript
 * walks the text from left to right: a quote at the start of a piece goes to ParseQuotedText,
 * anything else is cut at white space and goes to ParseToken, which passes click, back and forward
 * on to ParseEvent. The parsers append to a list that ParseKeyScript owns and hands to the caller
 * only at the end; the first one to fail writes the message and stops the walk. Positions are byte
 * offsets from 0, and the messages add 1.
 */
#include "machine/sim/key_script.h"

#include <charconv>
#include <cstdint>

#include "machine/bios_keys.h"
#include "machine/cp437.h"
#include "machine/utf8.h"

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// One character of the script as the code-page-437 byte typed for it: ASCII
// as it is, anything else through its glyph (so "é" types 82h).
bool TypedByte(std::string_view text, size_t& at, uint8_t& byte) {
  uint32_t codePoint = 0;
  size_t length = DecodeUtf8(text, at, codePoint);
  if (length == 0) return false;
  if (codePoint < 0x80) {
    byte = static_cast<uint8_t>(codePoint);
  } else {
    int b = UnicodeToCp437(codePoint);
    if (b < 0) return false;
    byte = static_cast<uint8_t>(b);
  }
  // Moves only on success and by the whole character, so "é" advances two bytes though it types
  // one.
  at += length;
  return true;
}

SimKey TypedKey(uint8_t byte) {
  return SimKey::Typed(BiosWordForChar(byte));
}

// A decimal number of the whole text, at most `max`.
bool ParseDecimal(std::string_view text, uint32_t max, uint32_t& value) {
  if (text.empty()) return false;
  // With digits only, from_chars can fail only by overflow: 4294967296 is refused, not wrapped to
  // 0. Leading zeros pass, so "007" is 7. A number above `max` is still stored in `value`, so
  // callers use it only after true.
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  const char* last = text.data() + text.size();
  auto [end, ec] = std::from_chars(text.data(), last, value);
  return ec == std::errc() && end == last && value <= max;
}

std::string Where(std::string_view token, size_t at) {
  return "key script token '" + std::string(token) + "' at character " + std::to_string(at + 1);
}

constexpr const char* kForms =
    "a key script holds key names (Esc, PgDn, Alt-F1, ...), single characters, \"text\", "
    "raw:A:S, click:COL:ROW, back:LINE, forward:LINE, dump and wait-output:N";

// click:COL:ROW (a cell, 1..80 and 1..25), back:LINE and forward:LINE (the
// line the address names, 0..65535): the front end's events.
bool ParseEvent(std::string_view token, size_t at, std::vector<SimKey>& keys, std::string& error) {
  FrontEndEvent event;
  if (token.starts_with("click:")) {
    std::string_view rest = token.substr(6);
    size_t colon = rest.find(':');
    uint32_t col = 0, row = 0;
    // For click:12:5 the rest is "12:5", giving column 12 and row 5. A third part, as in
    // click:12:5:1, fails because "5:1" is not all digits. ParseDecimal checks only the upper
    // bound, so 0 is refused here.
    if (colon == std::string_view::npos || !ParseDecimal(rest.substr(0, colon), 80, col) ||
        !ParseDecimal(rest.substr(colon + 1), 25, row) || col < 1 || row < 1) {
      error = Where(token, at) + ": click needs a column 1..80 and a row 1..25, e.g. click:12:5";
      return false;
    }
    event.kind = EventKind::Click;
    event.col = static_cast<uint8_t>(col);
    event.row = static_cast<uint8_t>(row);
  } else {
    // ParseToken sends only three prefixes here, so what is neither click nor back is forward; 5
    // and 8 are the lengths of "back:" and "forward:".
    const bool back = token.starts_with("back:");
    uint32_t line = 0;
    if (!ParseDecimal(token.substr(back ? 5 : 8), UINT16_MAX, line)) {
      error = Where(token, at) + ": " + (back ? "back" : "forward") +
              " needs a line number 0..65535, e.g. " + (back ? "back" : "forward") + ":120";
      return false;
    }
    event.kind = back ? EventKind::Back : EventKind::Forward;
    event.line = static_cast<uint16_t>(line);
  }
  keys.push_back(SimKey::FrontEnd(event));
  return true;
}

bool ParseToken(std::string_view token, size_t at, std::vector<SimKey>& keys, std::string& error) {
  uint16_t word = 0;
  if (token == "dump") {
    keys.push_back(SimKey::DumpScreen());
    return true;
  }
  if (token == "Ctrl-Break") {
    keys.push_back(SimKey::CtrlBreak());
    return true;
  }
  if (token.starts_with("wait-output:")) {
    uint32_t amount = 0;
    // An amount of 0 is accepted and holds nothing back, since the simulator waits only while its
    // output count is below the amount.
    if (!ParseDecimal(token.substr(12), UINT32_MAX, amount)) {
      error = Where(token, at) + ": wait-output needs a decimal byte count, e.g. wait-output:500";
      return false;
    }
    keys.push_back(SimKey::WaitForOutput(amount));
    return true;
  }
  if (token.starts_with("click:") || token.starts_with("back:") || token.starts_with("forward:")) {
    return ParseEvent(token, at, keys, error);
  }
  if (token.starts_with("raw:")) {
    std::string_view rest = token.substr(4);
    size_t colon = rest.find(':');
    uint32_t ascii = 0, scan = 0;
    if (colon == std::string_view::npos || !ParseDecimal(rest.substr(0, colon), 255, ascii) ||
        !ParseDecimal(rest.substr(colon + 1), 255, scan)) {
      error = Where(token, at) +
              ": raw needs an ASCII code and a scan code, each decimal 0..255, e.g. raw:0:59";
      return false;
    }
    // The script gives the ASCII code first but KeyWord takes the scan code first: raw:0:59
    // becomes KeyWord(59, 0).
    keys.push_back(SimKey::Typed(KeyWord(static_cast<uint8_t>(scan), static_cast<uint8_t>(ascii))));
    return true;
  }
  // A single character types itself, before any key name: "A" is a capital
  // A, not the A key alone.
  size_t pos = 0;
  uint8_t byte = 0;
  // The token must be used up by one character: "é" ends at 2 of 2 bytes, while "Esc" stops at 1
  // of 3 and is looked up as a name.
  if (TypedByte(token, pos, byte) && pos == token.size()) {
    if (byte > 0x20 && byte != 0x7F) {
      keys.push_back(TypedKey(byte));
      return true;
    }
  }
  if (BiosWordForName(token, word)) {
    keys.push_back(SimKey::Typed(word));
    return true;
  }
  error = Where(token, at) + ": not a key name or a single printable character; " + kForms;
  return false;
}

std::string TextStartingAt(size_t start) {
  return "key script text starting at character " + std::to_string(start + 1);
}

// One character of a quoted text at `at`, typed: \" types a quote and \\ a
// backslash, anything else itself.
bool ParseTextCharacter(std::string_view script, size_t start, size_t& at,
                        std::vector<SimKey>& typed, std::string& error) {
  // A backslash before any other character, or as the script's last byte, types itself. An escaped
  // quote does not close the text.
  if (script[at] == '\\' && at + 1 < script.size() &&
      (script[at + 1] == '"' || script[at + 1] == '\\')) {
    typed.push_back(TypedKey(static_cast<uint8_t>(script[at + 1])));
    at += 2;
    return true;
  }
  size_t charAt = at;
  uint8_t byte = 0;
  if (!TypedByte(script, at, byte)) {
    error = TextStartingAt(start) + ": character " + std::to_string(charAt + 1) +
            " has no code-page-437 glyph (or is not valid UTF-8)";
    return false;
  }
  typed.push_back(TypedKey(byte));
  return true;
}

// A quoted text starting at `at`: every character up to the closing quote is
// typed, spaces included. `at` ends past the closing quote.
bool ParseQuotedText(std::string_view script, size_t& at, std::vector<SimKey>& keys,
                     std::string& error) {
  const size_t start = at;
  // Kept apart from `keys` until the closing quote and what follows it have been checked.
  std::vector<SimKey> typed;
  ++at;
  bool closed = false;
  while (at < script.size() && !closed) {
    if (script[at] == '"') {
      closed = true;
      ++at;
    } else if (!ParseTextCharacter(script, start, at, typed, error)) {
      return false;
    }
  }
  if (!closed) {
    error = TextStartingAt(start) + " has no closing quote";
    return false;
  }
  // Keeps "ab"c from being read as a text and a separate key.
  if (at < script.size() && !IsSpace(script[at])) {
    error = TextStartingAt(start) + ": the closing quote must be followed by white space";
    return false;
  }
  keys.insert(keys.end(), typed.begin(), typed.end());
  return true;
}

}  // namespace

bool ParseKeyScript(std::string_view script, std::vector<SimKey>& out, std::string& error) {
  // Nothing is appended unless the whole script is good.
  std::vector<SimKey> keys;
  size_t at = 0;
  while (at < script.size()) {
    if (IsSpace(script[at])) {
      ++at;
    } else if (script[at] == '"') {
      if (!ParseQuotedText(script, at, keys, error)) return false;
    } else {
      // A quote inside a token does not open a text: a"b is one token up to the next white space.
      const size_t start = at;
      while (at < script.size() && !IsSpace(script[at])) ++at;
      if (!ParseToken(script.substr(start, at - start), start, keys, error)) return false;
    }
  }
  // Keys already in `out` stay in front; an empty or blank script adds none and succeeds.
  out.insert(out.end(), keys.begin(), keys.end());
  return true;
}
