/*
 * Turns the command line into a PackArguments. ParsePackArguments passes each argument to
 * ReadArgument, which finds it in the table kPackOptions and runs that entry's function on a
 * shared Parse; what is no option is gathered as an input. After the last argument Finish checks
 * whether the options go together and sets the command, so the order of options on the line does
 * not matter to those checks. PackHelp prints the same table, so an option and its help text stand
 * in one place.
 */
#include "pack/pack_arguments.h"

#include <algorithm>

#include "machine/digits.h"
#include "pack/input_encoding.h"
#include "pack/plain_text.h"
#include "viewer/document_block.h"

// Written by hand, unlike the option list of --help: a new entry in kPackOptions does not show up
// here by itself.
const char kPackUsage[] =
    "usage: zine80-pack [SOURCE] [--attrs BAR,NORMAL,HIGHLIGHT] [--viewer FILE]\n"
    "                   INPUT -o OUTPUT\n"
    "       zine80-pack --html [SOURCE] [--attrs BAR,NORMAL,HIGHLIGHT] [--page FILE]\n"
    "                   INPUT -o PAGE\n"
    "       zine80-pack --check [SOURCE] INPUT\n"
    "       zine80-pack --extract [--raw] EXE [-o OUTPUT]\n"
    "       zine80-pack --preview [SOURCE] [--attrs B,N,H] [--keys SCRIPT]\n"
    "                   INPUT -o FILE.png\n"
    "       zine80-pack --help | --version\n"
    "SOURCE: [--raw | --encoding NAME] [--ascii] [--plain [--wrap]]\n"
    "        [--title TEXT [--header p|f|#]]\n";

namespace {

// What --help says before and after the options.
constexpr const char kHelpIntro[] =
    "\n"
    "Packs an issue into a copy of the zine80 viewer: OUTPUT is a program that shows the\n"
    "issue and needs nothing else.\n"
    "\n";
// The limits named in this text are plain words, not taken from the constants, so a changed limit
// must be changed here as well.
constexpr const char kHelpSource[] =
    "\n"
    "The source is UTF-8 text. Each line is a line of the issue. If the first line starts\n"
    "with p, f or #, it is the header: p offers printing, f printing and saving, # neither;\n"
    "the rest of it is the title. Every character stands for its code-page-437 byte: box\n"
    "drawing, shades, accents, Greek and the PC's symbols (☺ • ♂ ▲ ⌂ ...) as themselves;\n"
    "a letter followed by a combining accent counts as the accented letter; ø and Ø are\n"
    "written as φ and Φ, with a warning.\n"
    "A tab is eight columns. Markup:\n"
    "  {u} {/u}          underline on, off\n"
    "  {b} {/b}          emphasis on, off\n"
    "  {i} {/i}          italic on, off\n"
    "  {link D N}        a link: the digit D (1..9) shows; the key D leads to body line N\n"
    "  {#N} {#xHH}       any byte, by decimal or hex number\n"
    "  {{                a literal {\n"
    "The glyphs of the bytes that have a meaning (♥ ♦ ♣ ♠ ○ ♪ ☼ ► ◄) are refused: write the\n"
    "markup instead.\n"
    "\n"
    "Format: the issue goes into the viewer's document block, found by its block marker\n"
    "(byte 5 and \"ZZZZZ\"), as textLength (the issue's bytes plus one, at most 63,000), the\n"
    "text, and the three attributes.\n"
    "\n"
    "Refused, with exit status 1, one line per fault (zine80-pack: INPUT:LINE: ...) and\n"
    "no OUTPUT: a body line wider than 80 columns, more than 6,999 body lines, more than\n"
    "62,999 bytes, a header line without a line end, a link to line 0 or past the last\n"
    "line, an empty issue, characters without a code-page-437 byte (one line for a run of\n"
    "the same character, with the nearest glyphs: ═ or ─ for ━, ┌ for ╭), unknown markup;\n"
    "then the totals (INPUT: 2 faults and 1 warning in 3 lines), which --check always gives.\n"
    "Warnings: a style left on at the end of a line, a first line that looks like text but\n"
    "is taken as the header (or the other way round). A bad option gives exit status 2.\n"
    "See zine80-pack(1).\n";

// "4F,0F,0E": three bytes of one or two hex digits each.
bool ParseAttrs(const std::string& text, BlockAttrs& attrs) {
  uint8_t values[3];
  size_t p = 0;
  for (int k = 0; k < 3; ++k) {
    // A comma is required before the second and the third value and nowhere else.
    if (k > 0) {
      if (p >= text.size() || text[p] != ',') return false;
      ++p;
    }
    int value = 0;
    size_t digits = 0;
    // Two digits at most keep the value within a byte: 4F is 4 * 16 + 15 = 79. A third digit is
    // left standing where a comma or the end of the text must be, so "04F,0F,0E" is refused.
    while (p < text.size() && HexDigitValue(text[p]) >= 0 && digits < 2) {
      value = value * 16 + HexDigitValue(text[p]);
      ++p;
      ++digits;
    }
    if (digits == 0) return false;
    values[k] = static_cast<uint8_t>(value);
  }
  // Text after the third value is a fault, not something to ignore.
  if (p != text.size()) return false;
  // `attrs` is written only after the whole text was accepted, so a refused value leaves it as it
  // was.
  attrs.bar = values[0];
  attrs.normal = values[1];
  attrs.highlight = values[2];
  return true;
}

// What the options have said so far.
struct Parse {
  explicit Parse(PackArguments& arguments) : out(arguments) {}
  // A reference to the caller's structure: the option functions write into it directly, so after a
  // failure it holds whatever the earlier arguments had set.
  PackArguments& out;
  // Flags for the checks in Finish. attrsGiven and headerGiven are needed because these settings
  // have defaults, and the value alone does not tell whether the option was given.
  bool check = false, extract = false, preview = false, attrsGiven = false, keysGiven = false,
       headerGiven = false;
  // All inputs are kept, not just the first, so that InputFault can name two of them when there
  // are too many.
  std::vector<std::string> inputs;
};

// An option: its names, whether it takes a value, what it does with the
// parse, and how --help shows it (a label, and the lines of what it does,
// each but the last ended by \n); no label: --help leaves it out.
struct PackOption {
  const char* name;
  const char* shortName;
  bool takesValue;
  // False, with a message in error, when the value is refused.
  bool (*apply)(Parse& p, const std::string& value, std::string& error);
  const char* label;
  const char* help;
};

// The functions capture nothing, so they convert to plain function pointers and work through the
// Parse they are given. The order here is the order in --help. An option given twice keeps its
// last value, except --keys, which adds to the earlier ones.
constexpr PackOption kPackOptions[] = {
    {"-o", nullptr, true,
     [](Parse& p, const std::string& value, std::string&) {
       p.out.request.output = value;
       return true;
     },
     "INPUT -o OUTPUT",
     "pack the issue source INPUT into a copy of the viewer (mode 0755);\n"
     "INPUT - reads standard input, -o - writes standard output (never\n"
     "a terminal)"},
    {"--html", nullptr, false,
     [](Parse& p, const std::string&, std::string&) {
       p.out.request.html = true;
       return true;
     },
     "--html INPUT",
     "pack INPUT into a copy of the web edition's page instead: PAGE is\n"
     "one HTML file that shows the issue in a browser (issue.html#7\n"
     "opens it in colour scheme 7)"},
    {"--page", nullptr, true,
     [](Parse& p, const std::string& value, std::string&) {
       p.out.request.page = value;
       return true;
     },
     "--page FILE",
     "with --html: the page to copy (default: zine80-page.html beside\n"
     "zine80-pack, or in ../share/zine80)"},
    {"--check", nullptr, false,
     [](Parse& p, const std::string&, std::string&) {
       p.check = true;
       return true;
     },
     "--check INPUT",
     "only check INPUT: tell what its first line was taken as, its\n"
     "lines, widest line, size and links"},
    {"--extract", nullptr, false,
     [](Parse& p, const std::string&, std::string&) {
       p.extract = true;
       return true;
     },
     "--extract EXE",
     "write the issue inside the program EXE (or a page that --html\n"
     "made) as source, to OUTPUT or to standard output"},
    {"--preview", nullptr, false,
     [](Parse& p, const std::string&, std::string&) {
       p.preview = true;
       return true;
     },
     "--preview INPUT",
     "check INPUT as packing does and write its first page, as a VGA\n"
     "shows it, to FILE.png (720 x 400)"},
    {"--keys", nullptr, true,
     [](Parse& p, const std::string& value, std::string&) {
       // Scripts from several --keys are joined by a blank: --keys PgDn --keys F gives "PgDn F".
       p.out.keys += (p.keysGiven ? " " : "") + value;
       p.keysGiven = true;
       return true;
     },
     "--keys SCRIPT",
     "with --preview: the screen after these keys, in zine80-sim's key\n"
     "script (e.g. --keys 'PgDn F \"word\" Enter')"},
    {"--encoding", nullptr, true,
     [](Parse& p, const std::string& value, std::string&) {
       p.out.request.encoding = value;
       return true;
     },
     "--encoding NAME",
     "INPUT is in the encoding NAME (windows-1252, latin1, cp850,\n"
     "utf-16, ... as `iconv -l` lists them), not UTF-8; cp437 reads each\n"
     "byte as the PC's glyph for it"},
    {"--ascii", nullptr, false,
     [](Parse& p, const std::string&, std::string&) {
       p.out.request.ascii = true;
       return true;
     },
     "--ascii",
     "write curly quotes, dashes, ... and the euro sign as ASCII (\" '\n"
     "- -- ... EUR) instead of refusing them"},
    {"--plain", nullptr, false,
     [](Parse& p, const std::string&, std::string&) {
       p.out.request.plain = true;
       return true;
     },
     "--plain",
     "INPUT is a plain text: no markup, a brace is a brace; the glyphs\n"
     "of the bytes that have a meaning are still refused"},
    {"--wrap", nullptr, false,
     [](Parse& p, const std::string&, std::string&) {
       p.out.request.wrap = true;
       return true;
     },
     "--wrap",
     "with --plain: break lines wider than 80 columns at the last space\n"
     "that fits (a longer word is cut), the rest in the same indentation"},
    {"--title", nullptr, true,
     [](Parse& p, const std::string& value, std::string&) {
       // Checked later by SourceFault, not here, because the conversion depends on --ascii, which
       // may still follow on the command line.
       p.out.request.title = value;
       return true;
     },
     "--title TEXT", "the header line is TEXT, and the first line of INPUT is body text"},
    {"--header", nullptr, true,
     [](Parse& p, const std::string& value, std::string& error) {
       // The length is tested first, so that value[0] exists even when the value is empty.
       if (value.size() != 1 || !IsHeaderLetter(static_cast<uint8_t>(value[0]))) {
         error = "--header takes p (print), f (print or save) or # (neither), not '" + value + "'";
         return false;
       }
       p.out.request.headerLetter = value[0];
       p.headerGiven = true;
       return true;
     },
     "--header p|f|#",
     "with --title: what the P key offers (default f): p printing, f\n"
     "printing and saving, # neither"},
    {"--raw", nullptr, false,
     [](Parse& p, const std::string&, std::string&) {
       p.out.request.raw = true;
       return true;
     },
     "--raw",
     "INPUT (or, with --extract, OUTPUT) holds the issue's bytes as\n"
     "they are: code page 437, lines ended by CR"},
    {"--attrs", nullptr, true,
     [](Parse& p, const std::string& value, std::string& error) {
       if (!ParseAttrs(value, p.out.request.attrs)) {
         error = "--attrs takes three hex bytes BAR,NORMAL,HIGHLIGHT such as 4F,0F,0E, not '" +
                 value + "'";
         return false;
       }
       p.attrsGiven = true;
       return true;
     },
     "--attrs B,N,H",
     "the title/status bar, normal text and highlight attributes, three\n"
     "hex bytes (default 4F,0F,0E)"},
    {"--viewer", nullptr, true,
     [](Parse& p, const std::string& value, std::string&) {
       p.out.request.viewer = value;
       return true;
     },
     "--viewer FILE", "the viewer to copy (default: zine80 beside zine80-pack)"},
    {"--version", nullptr, false,
     [](Parse& p, const std::string&, std::string&) {
       // An action other than kRun makes ParsePackArguments stop after this argument.
       p.out.action = PackArguments::Action::kVersion;
       return true;
     },
     "--version", "print the version"},
    // In the usage lines only.
    {"--help", "-h", false,
     [](Parse& p, const std::string&, std::string&) {
       p.out.action = PackArguments::Action::kHelp;
       return true;
     },
     nullptr, nullptr},
};

// Names must match in full; shortened options are not known. A null result covers both a file name
// and an unknown option, and ReadArgument tells the two apart.
const PackOption* FindOption(const std::string& name) {
  for (const PackOption& option : kPackOptions) {
    if (name == option.name || (option.shortName != nullptr && name == option.shortName)) {
      return &option;
    }
  }
  return nullptr;
}

// Reads args[i] (and its value, which may be the next argument).
bool ReadArgument(const std::vector<std::string>& args, size_t& i, Parse& p, std::string& error) {
  std::string arg = args[i];
  std::string value;
  bool hasValue = false;
  const size_t equals = arg.find('=');
  // Only arguments with two dashes are split, and at the first '=': --title=a=b gives the title
  // "a=b". An input file whose name contains '=' stays whole.
  if (arg.starts_with("--") && equals != std::string::npos) {
    value = arg.substr(equals + 1);
    arg = arg.substr(0, equals);
    hasValue = true;
  }
  const PackOption* option = FindOption(arg);
  const bool takesValue = option != nullptr && option->takesValue;
  if (hasValue && !takesValue) {
    error = "option " + arg + " takes no value";
    return false;
  }
  if (takesValue && !hasValue) {
    if (i + 1 >= args.size()) {
      error = "option " + arg + " needs a value";
      return false;
    }
    // This moves the caller's index too, so the loop does not read the value again as an argument.
    // The next argument is taken whatever it looks like, which lets "-o -" name standard output.
    value = args[++i];
  }
  if (option != nullptr) return option->apply(p, value, error);
  // A lone "-" is not an option: it goes on to the inputs, where it stands for standard input.
  if (arg.size() > 1 && arg[0] == '-') {
    error = "unknown option " + arg;
    return false;
  }
  p.inputs.push_back(arg);
  return true;
}

// The commands that do not go together, and --keys without --preview.
std::string CommandFault(const Parse& p) {
  // The order of the tests decides which message appears when several apply, since the first match
  // returns. An empty string means no fault, here and in the other fault functions.
  if (p.check && p.extract) return "give --check or --extract, not both";
  if (p.preview && (p.check || p.extract)) return "--preview does not go with --check or --extract";
  if (p.keysGiven && !p.preview) return "--keys goes only with --preview";
  return "";
}

std::string InputFault(const Parse& p) {
  // Finish relies on this test before it uses inputs[0].
  if (p.inputs.empty()) return "no input file given";
  if (p.inputs.size() > 1) {
    return "more than one input file given: " + p.inputs[0] + ", " + p.inputs[1];
  }
  return "";
}

// How the source is read, and what --html does not take.
std::string SourceFault(const Parse& p) {
  const PackRequest& request = p.out.request;
  // A --raw source already consists of the issue's bytes, so the options that steer the conversion
  // of text are refused with it, one pair after another.
  if (request.raw && !request.encoding.empty()) {
    return "give --raw or --encoding, not both: a --raw file is code page 437 already";
  }
  if (request.raw && request.ascii) return "--ascii does not go with --raw";
  if (request.raw && (request.plain || request.title)) {
    return std::string(request.plain ? "--plain" : "--title") +
           " does not go with --raw: a --raw file holds the issue's bytes, header line and all";
  }
  if (request.wrap && !request.plain) {
    return "--wrap goes only with --plain: wrapping a source with markup would move the lines "
           "that its links lead to";
  }
  // Tested by headerGiven, since the header letter has a default and looks the same whether or not
  // --header was given.
  if (p.headerGiven && !request.title) return "--header goes only with --title";
  std::vector<uint8_t> title;
  std::string error;
  // The converted bytes are dropped; the call serves to refuse a bad title while the options are
  // being checked, before the input is read.
  if (request.title && !TitleBytes(*request.title, request.ascii, title, error)) return error;
  if (!request.page.empty() && !request.html) return "--page goes only with --html";
  // An empty viewer name means that --viewer was not given, so an explicit --viewer is refused
  // along with the other commands.
  if (request.html && (p.check || p.extract || p.preview || !request.viewer.empty())) {
    return "--html packs a page: it does not go with --check, --extract, --preview or --viewer";
  }
  return "";
}

std::string PreviewFault(const Parse& p) {
  if (!p.out.request.viewer.empty()) return "--viewer does not go with --preview";
  // A picture has no default place to go, so -o is required, as it is for packing.
  if (p.out.request.output.empty()) return "no picture file given: add -o FILE.png";
  return "";
}

// What --check, --extract and packing do not take, or need.
std::string CheckExtractOrPackFault(const Parse& p) {
  const PackRequest& request = p.out.request;
  // Neither command makes a program, so there is nothing for attributes or a viewer to go into.
  if (p.check || p.extract) {
    const std::string mode = p.check ? "--check" : "--extract";
    if (p.attrsGiven) return "--attrs does not go with " + mode;
    if (!request.viewer.empty()) return "--viewer does not go with " + mode;
  }
  // Extracting reads an issue out of a program, not a text source, so the options that say how to
  // read a source have no meaning there.
  if (p.extract && !request.encoding.empty()) return "--encoding does not go with --extract";
  if (p.extract && request.ascii) return "--ascii does not go with --extract";
  if (p.extract && (request.plain || request.title)) {
    return std::string(request.plain ? "--plain" : "--title") +
           " does not go with --extract: the issue comes out as a source with markup";
  }
  // An unknown name is reported as a fault of the option, not later as a fault of the input file.
  if (!request.encoding.empty() && !EncodingKnown(request.encoding)) {
    return UnknownEncodingAdvice(request.encoding);
  }
  if (p.check && !request.output.empty()) return "--check writes no file: leave out -o";
  // Only packing needs -o at this point: --check writes no file, and --extract may go to standard
  // output.
  if (!p.check && !p.extract && request.output.empty()) {
    return "no output file given: add -o OUTPUT (-o - for standard output)";
  }
  return "";
}

// Whether the options go together, in this order of faults; the command
// they make.
bool Finish(Parse& p, std::string& error) {
  PackRequest& request = p.out.request;
  // Each check runs only while no fault has been found, so the user sees the first one in this
  // order. The order also matters for safety of access: inputs[0] is read after InputFault has
  // passed.
  std::string fault = CommandFault(p);
  if (fault.empty()) fault = InputFault(p);
  if (fault.empty()) {
    request.input = p.inputs[0];
    fault = SourceFault(p);
  }
  // The preview has its own rules; the other three commands share the second function, which tells
  // them apart by their flags.
  if (fault.empty()) fault = p.preview ? PreviewFault(p) : CheckExtractOrPackFault(p);
  if (!fault.empty()) {
    error = fault;
    return false;
  }
  // The preview is an action of its own, while checking, extracting and packing are modes of the
  // action that was already set.
  if (p.preview) {
    p.out.action = PackArguments::Action::kPreview;
  } else {
    // CommandFault has ruled out both flags at once, so the order of the two tests does not
    // matter. With neither flag the command is packing.
    request.mode = p.check     ? PackRequest::Mode::kCheck
                   : p.extract ? PackRequest::Mode::kExtract
                               : PackRequest::Mode::kPack;
  }
  return true;
}

}  // namespace

std::string PackHelp() {
  // Labels in a column of 18, the lines of what they do from column 21.
  std::string help = kHelpIntro;
  for (const PackOption& option : kPackOptions) {
    if (option.label == nullptr) continue;
    std::string label = option.label;
    // The label is padded to 18 characters, or by one blank if it is longer, so that it never
    // touches its text: "--check INPUT" has 13 characters and gets five blanks.
    label.resize(std::max<size_t>(label.size() + 1, 18), ' ');
    help += "  " + label;
    for (const char* c = option.help; *c != '\0'; ++c) {
      help += *c;
      // Twenty blanks are the two before the label and its 18 columns, which puts the following
      // lines under the first. A help text must not end in a line end, or blanks alone would
      // follow it.
      if (*c == '\n') help += std::string(20, ' ');
    }
    help += '\n';
  }
  return help + kHelpSource;
}

bool ParsePackArguments(const std::vector<std::string>& args, PackArguments& out,
                        std::string& error) {
  // Clears what an earlier call may have left, so that defaults hold for options not given.
  out = PackArguments();
  Parse p(out);
  for (size_t i = 0; i < args.size(); ++i) {
    // Arguments are judged from left to right: a bad option before --help is still an error, while
    // one after it is not looked at.
    if (!ReadArgument(args, i, p, error)) return false;
    // --help and --version end the reading, whatever follows them.
    if (out.action != PackArguments::Action::kRun) return true;
  }
  // With no arguments at all the loop does nothing, and Finish reports the missing input file.
  return Finish(p, error);
}
