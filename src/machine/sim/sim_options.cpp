#include "machine/sim/sim_options.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "machine/digits.h"
#include "machine/sim/key_script.h"

const char kSimUsage[] =
    "usage: zine80-sim [--doc FILE | --exe FILE] [--adapter vga|cga|mono] [--keys SCRIPT]\n"
    "                  [--printer-status HEX] [--printer FILE] [--dump text|attr|cells]\n"
    "                  [--png FILE] [--png-dir DIR] [-- WORD...]\n"
    "       zine80-sim --help | --version\n";

const char kSimHelp[] =
    "Runs the zine80 viewer on a simulated PC and prints what its screen shows.\n"
    "\n"
    "  --doc FILE            the document: FILE's bytes (code page 437) as the block's text\n"
    "  --exe FILE            the whole document block of a viewer executable\n"
    "  --adapter vga|cga|mono  the video adapter (default vga)\n"
    "  --keys SCRIPT         the keys typed, in order (may be given more than once)\n"
    "  --printer-status HEX  the LPT1 status byte (default 90)\n"
    "  --printer FILE        append every byte sent to LPT1 to FILE\n"
    "  --dump text|attr|cells  what a screen dump prints (default text)\n"
    "  --png FILE            also write the final screen to FILE as a PNG picture\n"
    "  --png-dir DIR         also write each dump of the script to DIR/001.png, 002.png, ...\n"
    "  -- WORD...            the viewer's own command-line words\n"
    "  --version             print the version\n"
    "\n"
    "Key script tokens, separated by white space:\n"
    "  \"some text\"   each character typed (\\\" types a quote, \\\\ a backslash)\n"
    "  F  p  3       a single printable character\n"
    "  Esc Enter Space Tab Backspace Up Down Left Right PgUp PgDn Home End Ins Del\n"
    "  Ctrl-PgUp Ctrl-PgDn Alt-Left F1..F12 Shift-F1..F10 Ctrl-F1..F10 Alt-F1..F10 Alt-A..Alt-Z\n"
    "  Ctrl-Break\n"
    "  raw:A:S       a BIOS key with ASCII code A and scan code S (decimal)\n"
    "  dump          print a dump when the viewer next waits for or polls a key\n"
    "  wait-output:N the keys after it wait until N bytes went to the printer or file\n"
    "\n"
    "Output: bell and \"delay MS: <row 25>\" lines as they happen, dumps, a final dump,\n"
    "then \"exit N\" or \"waiting\". Status 0, or 2 for a bad option, an unreadable file\n"
    "or a picture that cannot be written. Pictures are 720 x 400 (cga: 640 x 400), blinking\n"
    "text in its visible phase.\n";

namespace {

bool ParseHexByte(const std::string& text, uint8_t& value) {
  if (text.empty() || text.size() > 2) return false;
  unsigned v = 0;
  for (char c : text) {
    int digit = HexDigitValue(c);
    if (digit < 0) return false;
    v = v * 16 + static_cast<unsigned>(digit);
  }
  value = static_cast<uint8_t>(v);
  return true;
}

// Applies one option and its value.
bool Apply(const std::string& name, const std::string& value, SimOptions& o, std::string& error) {
  auto bad = [&](const char* expected) {
    error = "option " + name + " takes " + expected + ", not '" + value + "'";
    return false;
  };
  if (name == "--doc" || name == "--exe") {
    if (value.empty()) return bad("a file name");
    (name == "--doc" ? o.docPath : o.exePath) = value;
    if (!o.docPath.empty() && !o.exePath.empty()) {
      error = "options --doc and --exe both name a document; give only one of them";
      return false;
    }
    return true;
  }
  if (name == "--adapter") {
    if (value == "vga") {
      o.config.adapter = SimAdapter::Vga;
    } else if (value == "cga") {
      o.config.adapter = SimAdapter::Cga;
    } else if (value == "mono") {
      o.config.adapter = SimAdapter::Mono;
    } else {
      return bad("vga, cga or mono");
    }
    return true;
  }
  if (name == "--keys") {
    std::string scriptError;
    if (!ParseKeyScript(value, o.config.keys, scriptError)) {
      error = "option --keys: " + scriptError;
      return false;
    }
    return true;
  }
  if (name == "--printer-status") {
    if (!ParseHexByte(value, o.config.printerStatus)) return bad("a hexadecimal byte 00..FF");
    return true;
  }
  if (name == "--printer") {
    if (value.empty()) return bad("a file name");
    o.config.printerFile = value;
    return true;
  }
  if (name == "--dump") {
    if (value == "text") {
      o.config.dumpFormat = DumpFormat::Text;
    } else if (value == "attr") {
      o.config.dumpFormat = DumpFormat::Attr;
    } else if (value == "cells") {
      o.config.dumpFormat = DumpFormat::Cells;
    } else {
      return bad("text, attr or cells");
    }
    return true;
  }
  if (name == "--png" || name == "--png-dir") {
    if (value.empty()) return bad(name == "--png" ? "a file name" : "a folder name");
    (name == "--png" ? o.pngPath : o.pngDir) = value;
    return true;
  }
  error = "unknown option '" + name + "'";
  return false;
}

}  // namespace

bool ParseSimOptions(const std::vector<std::string>& args, SimOptions& options,
                     std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      // The viewer's command tail: its words joined by single spaces.
      std::string tail;
      for (size_t w = i + 1; w < args.size(); ++w) {
        if (!tail.empty()) tail += ' ';
        tail += args[w];
      }
      options.config.commandTail = tail;
      return true;
    }
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      continue;
    }
    if (arg == "--version") {
      options.version = true;
      continue;
    }
    if (!arg.starts_with("--")) {
      error = "unexpected argument '" + arg + "'; the viewer's own words go after --";
      return false;
    }
    std::string name = arg, value;
    size_t equals = arg.find('=');
    if (equals != std::string::npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
    } else {
      static const char* const kWithValue[] = {
          "--doc",     "--exe",  "--adapter", "--keys",   "--printer-status",
          "--printer", "--dump", "--png",     "--png-dir"};
      bool known = false;
      for (const char* k : kWithValue) known = known || arg == k;
      if (!known) {
        error = "unknown option '" + arg + "'";
        return false;
      }
      if (i + 1 >= args.size()) {
        error = "option " + arg + " needs a value";
        return false;
      }
      value = args[++i];
    }
    if (!Apply(name, value, options, error)) return false;
  }
  return true;
}
