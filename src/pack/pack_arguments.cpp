#include "pack/pack_arguments.h"

#include "machine/digits.h"
#include "pack/input_encoding.h"

const char kPackUsage[] =
    "usage: zine80-pack [--raw | --encoding NAME] [--ascii] [--attrs BAR,NORMAL,HIGHLIGHT]\n"
    "                   [--viewer FILE] INPUT -o OUTPUT\n"
    "       zine80-pack --html [--raw | --encoding NAME] [--ascii] [--attrs BAR,NORMAL,HIGHLIGHT]\n"
    "                   [--page FILE] INPUT -o PAGE\n"
    "       zine80-pack --check [--raw | --encoding NAME] [--ascii] INPUT\n"
    "       zine80-pack --extract [--raw] EXE [-o OUTPUT]\n"
    "       zine80-pack --preview [--raw | --encoding NAME] [--ascii] [--attrs B,N,H]\n"
    "                   [--keys SCRIPT] INPUT -o FILE.png\n"
    "       zine80-pack --help | --version\n";

const char kPackHelp[] =
    "\n"
    "Packs an issue into a copy of the zine80 viewer: OUTPUT is a program that shows the\n"
    "issue and needs nothing else.\n"
    "\n"
    "  INPUT -o OUTPUT   pack the issue source INPUT into a copy of the viewer (mode 0755);\n"
    "                    INPUT - reads standard input, -o - writes standard output (never\n"
    "                    a terminal)\n"
    "  --html INPUT      pack INPUT into a copy of the web edition's page instead: PAGE is\n"
    "                    one HTML file that shows the issue in a browser (issue.html#7\n"
    "                    opens it in colour scheme 7)\n"
    "  --page FILE       with --html: the page to copy (default: zine80-page.html beside\n"
    "                    zine80-pack, or in ../share/zine80)\n"
    "  --check INPUT     only check INPUT: tell what its first line was taken as, its\n"
    "                    lines, widest line, size and links\n"
    "  --extract EXE     write the issue inside the program EXE (or a page that --html\n"
    "                    made) as source, to OUTPUT or to standard output\n"
    "  --preview INPUT   check INPUT as packing does and write its first page, as a VGA\n"
    "                    shows it, to FILE.png (720 x 400)\n"
    "  --keys SCRIPT     with --preview: the screen after these keys, in zine80-sim's key\n"
    "                    script (e.g. --keys 'PgDn F \"word\" Enter')\n"
    "  --encoding NAME   INPUT is in the encoding NAME (windows-1252, latin1, cp850,\n"
    "                    utf-16, ... as `iconv -l` lists them), not UTF-8; cp437 reads each\n"
    "                    byte as the PC's glyph for it\n"
    "  --ascii           write curly quotes, dashes, ... and the euro sign as ASCII (\" '\n"
    "                    - -- ... EUR) instead of refusing them\n"
    "  --raw             INPUT (or, with --extract, OUTPUT) holds the issue's bytes as\n"
    "                    they are: code page 437, lines ended by CR\n"
    "  --attrs B,N,H     the title/status bar, normal text and highlight attributes, three\n"
    "                    hex bytes (default 4F,0F,0E)\n"
    "  --viewer FILE     the viewer to copy (default: zine80 beside zine80-pack)\n"
    "  --version         print the version\n"
    "\n"
    "The source is UTF-8 text. Each line is a line of the issue. If the first line starts\n"
    "with p, f or #, it is the header: p offers printing, f printing and saving, # neither;\n"
    "the rest of it is the title. Every character stands for its code-page-437 byte: box\n"
    "drawing, shades, accents, Greek and the PC's symbols (☺ • ♂ ▲ ⌂ ...) as themselves;\n"
    "a letter followed by a combining accent counts as the accented letter.\n"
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
    "line, an empty issue, characters without a code-page-437 byte, unknown markup.\n"
    "Warnings: a style left on at the end of a line, a first line that looks like text but\n"
    "is taken as the header (or the other way round). A bad option gives exit status 2.\n"
    "See zine80-pack(1).\n";

namespace {

// "4F,0F,0E": three bytes of one or two hex digits each.
bool ParseAttrs(const std::string& text, BlockAttrs& attrs) {
  uint8_t values[3];
  size_t p = 0;
  for (int k = 0; k < 3; ++k) {
    if (k > 0) {
      if (p >= text.size() || text[p] != ',') return false;
      ++p;
    }
    int value = 0;
    size_t digits = 0;
    while (p < text.size() && HexDigitValue(text[p]) >= 0 && digits < 2) {
      value = value * 16 + HexDigitValue(text[p]);
      ++p;
      ++digits;
    }
    if (digits == 0) return false;
    values[k] = static_cast<uint8_t>(value);
  }
  if (p != text.size()) return false;
  attrs.bar = values[0];
  attrs.normal = values[1];
  attrs.highlight = values[2];
  return true;
}

}  // namespace

bool ParsePackArguments(const std::vector<std::string>& args, PackArguments& out,
                        std::string& error) {
  out = PackArguments();
  PackRequest& request = out.request;
  bool check = false, extract = false, attrsGiven = false, preview = false, keysGiven = false;
  std::vector<std::string> inputs;
  auto fail = [&error](const std::string& message) {
    error = message;
    return false;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    std::string value;
    bool hasValue = false;
    const size_t equals = arg.find('=');
    if (arg.starts_with("--") && equals != std::string::npos) {
      value = arg.substr(equals + 1);
      arg = arg.substr(0, equals);
      hasValue = true;
    }
    const bool takesValue = arg == "--attrs" || arg == "--viewer" || arg == "-o" ||
                            arg == "--keys" || arg == "--page" || arg == "--encoding";
    if (hasValue && !takesValue) return fail("option " + arg + " takes no value");
    if (takesValue && !hasValue) {
      if (i + 1 >= args.size()) return fail("option " + arg + " needs a value");
      value = args[++i];
    }
    if (arg == "--help" || arg == "-h") {
      out.action = PackArguments::Action::kHelp;
      return true;
    } else if (arg == "--version") {
      out.action = PackArguments::Action::kVersion;
      return true;
    } else if (arg == "--raw") {
      request.raw = true;
    } else if (arg == "--encoding") {
      request.encoding = value;
    } else if (arg == "--ascii") {
      request.ascii = true;
    } else if (arg == "--check") {
      check = true;
    } else if (arg == "--extract") {
      extract = true;
    } else if (arg == "--preview") {
      preview = true;
    } else if (arg == "--keys") {
      out.keys += (keysGiven ? " " : "") + value;
      keysGiven = true;
    } else if (arg == "--attrs") {
      if (!ParseAttrs(value, request.attrs)) {
        return fail("--attrs takes three hex bytes BAR,NORMAL,HIGHLIGHT such as 4F,0F,0E, not '" +
                    value + "'");
      }
      attrsGiven = true;
    } else if (arg == "--html") {
      request.html = true;
    } else if (arg == "--page") {
      request.page = value;
    } else if (arg == "--viewer") {
      request.viewer = value;
    } else if (arg == "-o") {
      request.output = value;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return fail("unknown option " + arg);
    } else {
      inputs.push_back(arg);
    }
  }
  if (check && extract) return fail("give --check or --extract, not both");
  if (preview && (check || extract)) return fail("--preview does not go with --check or --extract");
  if (keysGiven && !preview) return fail("--keys goes only with --preview");
  if (inputs.size() != 1) {
    return fail(inputs.empty() ? "no input file given"
                               : "more than one input file given: " + inputs[0] + ", " + inputs[1]);
  }
  request.input = inputs[0];
  if (request.raw && !request.encoding.empty()) {
    return fail("give --raw or --encoding, not both: a --raw file is code page 437 already");
  }
  if (request.raw && request.ascii) return fail("--ascii does not go with --raw");
  if (!request.page.empty() && !request.html) return fail("--page goes only with --html");
  if (request.html && (check || extract || preview || !request.viewer.empty())) {
    return fail(
        "--html packs a page: it does not go with --check, --extract, --preview or --viewer");
  }
  if (preview) {
    if (!request.viewer.empty()) return fail("--viewer does not go with --preview");
    if (request.output.empty()) return fail("no picture file given: add -o FILE.png");
    out.action = PackArguments::Action::kPreview;
    return true;
  }
  if (check || extract) {
    const std::string mode = check ? "--check" : "--extract";
    if (attrsGiven) return fail("--attrs does not go with " + mode);
    if (!request.viewer.empty()) return fail("--viewer does not go with " + mode);
  }
  if (extract && !request.encoding.empty()) return fail("--encoding does not go with --extract");
  if (extract && request.ascii) return fail("--ascii does not go with --extract");
  if (!request.encoding.empty() && !EncodingKnown(request.encoding)) {
    return fail(UnknownEncodingAdvice(request.encoding));
  }
  if (check) {
    if (!request.output.empty()) return fail("--check writes no file: leave out -o");
    request.mode = PackRequest::Mode::kCheck;
  } else if (extract) {
    request.mode = PackRequest::Mode::kExtract;
  } else {
    if (request.output.empty()) {
      return fail("no output file given: add -o OUTPUT (-o - for standard output)");
    }
    request.mode = PackRequest::Mode::kPack;
  }
  return true;
}
