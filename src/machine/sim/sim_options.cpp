/*
 * Turns the argument list of zine80-sim into a SimOptions. ParseSimOptions walks the arguments
 * from left to right and looks up options that take a value in the table kValueOptions, whose
 * functions check the text and store it. A helper that rejects a value writes the message and
 * returns false, and that false travels back unchanged to the caller. The first error ends the
 * walk, and what earlier arguments stored stays in the options.
 */
#include "machine/sim/sim_options.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "machine/digits.h"
#include "machine/sim/key_script.h"

const char kSimUsage[] =
    "usage: zine80-sim [--doc FILE | --exe FILE] [--adapter vga|cga|mono] [--keys SCRIPT]\n"
    "                  [--printer-status HEX] [--printer FILE] [--dump text|attr|cells]\n"
    "                  [--png FILE] [--png-dir DIR] [--line N] [-- WORD...]\n"
    "       zine80-sim --help | --version\n";

// Nothing ties this text to the code, so a new option or choice has to be added here, in the usage
// above and in the tables below.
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
    "  --line N              start with body line N on the top text row (past the end: the\n"
    "                        last page)\n"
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
    "  click:C:R     a click on the cell at column C, row R (from 1)\n"
    "  back:N forward:N  the browser's Back or Forward, its address naming line N\n"
    "  dump          print a dump when the viewer next waits for or polls a key\n"
    "  wait-output:N the keys after it wait until N bytes went to the printer or file\n"
    "\n"
    "Output: bell and \"delay MS: <row 25>\" lines as they happen, dumps, a final dump,\n"
    "then \"exit N\" or \"waiting\". Status 0, or 2 for a bad option, an unreadable file\n"
    "or a picture that cannot be written. Pictures are 720 x 400 (cga: 640 x 400), blinking\n"
    "text in its visible phase.\n";

namespace {

// Takes one or two hexadecimal digits without a prefix: "9F" gives 9 * 16 + 15 = 159, while "0x90"
// is too long. The value is written only on success, so a bad text leaves the default in place.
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

// Returns false in every case, so that a caller can set the message and report failure in one
// return statement.
bool Refuse(const std::string& name, const std::string& value, const char* expected,
            std::string& error) {
  error = "option " + name + " takes " + expected + ", not '" + value + "'";
  return false;
}

// A file or folder name, which may not be empty.
bool SetName(std::string& field, const char* what, const std::string& name,
             const std::string& value, std::string& error) {
  // An argument such as "--doc=" arrives here with an empty value. It has to be refused, because
  // an empty path elsewhere means that the option was not given.
  if (value.empty()) return Refuse(name, value, what, error);
  field = value;
  return true;
}

// One of a few words, each standing for a value.
template <typename Value, size_t N>
bool SetChoice(Value& field, const std::pair<const char*, Value> (&choices)[N],
               const char* expected, const std::string& name, const std::string& value,
               std::string& error) {
  // The comparison is exact, so "VGA" does not match "vga". When no word matches, the field keeps
  // its value.
  for (const auto& [word, meaning] : choices) {
    if (value == word) {
      field = meaning;
      return true;
    }
  }
  return Refuse(name, value, expected, error);
}

// Stores the path first and then looks at both fields, so the conflict is found whichever of the
// two options comes first. The same option given twice is no conflict: the later path replaces the
// earlier one.
bool SetDocument(std::string& field, const std::string& name, const std::string& value,
                 SimOptions& o, std::string& error) {
  if (!SetName(field, "a file name", name, value, error)) return false;
  if (!o.docPath.empty() && !o.exePath.empty()) {
    error = "options --doc and --exe both name a document; give only one of them";
    return false;
  }
  return true;
}

// The words are spelled out again in the "expected" text of the option's entry below; a new word
// belongs in both.
constexpr std::pair<const char*, VideoAdapter> kAdapters[] = {
    {"vga", VideoAdapter::Vga}, {"cga", VideoAdapter::Cga}, {"mono", VideoAdapter::Mono}};
constexpr std::pair<const char*, DumpFormat> kDumpFormats[] = {
    {"text", DumpFormat::Text}, {"attr", DumpFormat::Attr}, {"cells", DumpFormat::Cells}};

// The options that take a value, and what each does with it.
struct ValueOption {
  const char* name;
  // A plain function pointer is enough because the lambdas in the table capture nothing; all they
  // work on comes in through the parameters.
  bool (*apply)(const std::string& name, const std::string& value, SimOptions& o,
                std::string& error);
};
constexpr ValueOption kValueOptions[] = {
    {"--doc", [](const std::string& name, const std::string& value, SimOptions& o,
                 std::string& error) { return SetDocument(o.docPath, name, value, o, error); }},
    {"--exe", [](const std::string& name, const std::string& value, SimOptions& o,
                 std::string& error) { return SetDocument(o.exePath, name, value, o, error); }},
    {"--adapter",
     [](const std::string& name, const std::string& value, SimOptions& o, std::string& error) {
       return SetChoice(o.config.adapter, kAdapters, "vga, cga or mono", name, value, error);
     }},
    {"--keys",
     [](const std::string&, const std::string& value, SimOptions& o, std::string& error) {
       // The script parser writes to a string of its own, so that the option's name can be put in
       // front of its message.
       std::string scriptError;
       if (ParseKeyScript(value, o.config.keys, scriptError)) return true;
       error = "option --keys: " + scriptError;
       return false;
     }},
    {"--printer-status",
     [](const std::string& name, const std::string& value, SimOptions& o, std::string& error) {
       if (ParseHexByte(value, o.config.printerStatus)) return true;
       return Refuse(name, value, "a hexadecimal byte 00..FF", error);
     }},
    {"--printer",
     [](const std::string& name, const std::string& value, SimOptions& o, std::string& error) {
       return SetName(o.config.printerFile, "a file name", name, value, error);
     }},
    {"--dump",
     [](const std::string& name, const std::string& value, SimOptions& o, std::string& error) {
       return SetChoice(o.config.dumpFormat, kDumpFormats, "text, attr or cells", name, value,
                        error);
     }},
    {"--png",
     [](const std::string& name, const std::string& value, SimOptions& o, std::string& error) {
       return SetName(o.pngPath, "a file name", name, value, error);
     }},
    {"--line",
     [](const std::string&, const std::string& value, SimOptions& o, std::string& error) {
       if (ParseStartLine(value.c_str(), o.config.startLine)) return true;
       error = "--line needs a line number from 1, not '" + value + "'";
       return false;
     }},
    {"--png-dir",
     [](const std::string& name, const std::string& value, SimOptions& o, std::string& error) {
       return SetName(o.pngDir, "a folder name", name, value, error);
     }},
};

// Gives a pointer into the constant table, which stays valid for the whole run, or null for an
// unknown name. Only the full name matches; there are no abbreviations.
const ValueOption* FindValueOption(const std::string& name) {
  for (const ValueOption& option : kValueOptions) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

// The viewer's command tail: its words joined by single spaces.
std::string CommandTail(const std::vector<std::string>& words, size_t from) {
  // When "--" is the last argument, `from` equals the size and the tail stays empty. No space
  // comes before the first word: "a" and "b" give "a b".
  std::string tail;
  for (size_t w = from; w < words.size(); ++w) {
    if (!tail.empty()) tail += ' ';
    tail += words[w];
  }
  return tail;
}

}  // namespace

bool ParseSimOptions(const std::vector<std::string>& args, SimOptions& options,
                     std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // This test has to come before the option lookup, which would reject "--" as an unknown name.
    // What follows goes to the viewer unexamined, even a word like --help.
    if (arg == "--") {
      options.config.commandTail = CommandTail(args, i + 1);
      return true;
    }
    if (arg == "--help" || arg == "-h") {
      // Parsing goes on after --help and --version, so a bad argument later in the line still
      // makes the call fail.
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
    // --name=value, or --name and the next argument.
    const size_t equals = arg.find('=');
    // Without an equals sign `equals` is npos and substr gives the whole argument. For
    // "--dump=attr" it is 6, which gives the name "--dump" and the value "attr".
    const std::string name = arg.substr(0, equals);
    const ValueOption* option = FindValueOption(name);
    // "--help=x" ends here too, since options without a value are not in the table.
    if (option == nullptr) {
      error = "unknown option '" + name + "'";
      return false;
    }
    std::string value;
    if (equals != std::string::npos) {
      // Only the first equals sign splits, so "--png=a=b.png" names the file "a=b.png".
      value = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      // The next argument is taken whatever it looks like, even "--"; the increment keeps the loop
      // from reading it again as an option.
      value = args[++i];
    } else {
      error = "option " + arg + " needs a value";
      return false;
    }
    if (!option->apply(name, value, options, error)) return false;
  }
  return true;
}
