// zine80: the issue reader on the terminal PC.
#include <cstdio>
#include <cstring>

#include "machine/digits.h"
#include "machine/terminal/terminal_machine.h"
#include "version.h"
#include "viewer/program.h"

namespace {

// Plain text with no link to the code: a change to the keys, the scheme range or the exit codes
// has to be repeated here by hand.
constexpr char kUsage[] =
    "usage: zine80 [--line N] [COLOUR]\n"
    "Shows the magazine issue this program carries on an 80 x 25 text screen.\n"
    "The terminal needs 80 x 24 cells or more (at 80 x 24 the title row is left\n"
    "out; the window title always shows the issue's title).\n"
    "\n"
    "COLOUR is a colour scheme 0..18; any other word is refused with\n"
    "\"Valid colours 0..18\".\n"
    "\n"
    "--line N opens the issue with body line N on the top text row, as a link\n"
    "to line N would (a line past the end: the last page).\n"
    "\n"
    "Keys:\n"
    "  Down, Space / Up     one line down / up\n"
    "  PgDn / PgUp          a page down / up\n"
    "  Home, Ctrl-PgUp      the first page\n"
    "  End, Ctrl-PgDn       the last page\n"
    "  F, R                 Find a text (letters a..z without regard to case,\n"
    "                       other characters exactly), Repeat the last Find\n"
    "  1 .. 9               follow the numbered link on the page\n"
    "  Backspace, Alt-Left  back to the page before the last link followed\n"
    "  P                    print or save the issue, when it allows it\n"
    "  Ctrl-L               draw the screen anew\n"
    "  Esc                  leave (the terminal's own screen comes back)\n"
    "  The fields take the characters 32..125 only.\n"
    "\n"
    "Environment:\n"
    "  NO_COLOR             no colours: bars, fields and the Find match in\n"
    "                       reverse video (the match bold in schemes 10..13),\n"
    "                       the highlight colour in bold\n"
    "  COLORTERM            truecolor or 24bit: the exact VGA colours\n"
    "  TERM                 the terminal's colours and erasing, from terminfo;\n"
    "                       dumb, or fewer than 8 colours (vt100): none\n"
    "  ZINE80_PRINTER       the printer device or file that stands for LPT1\n"
    "\n"
    "Exit codes: 0 after Esc or a refused colour word, 1 for a damaged issue or\n"
    "no terminal, 255 after Ctrl-C, 128 + the signal number after SIGHUP, SIGTERM\n"
    "or a lost terminal.\n";

}  // namespace

int main(int argc, char** argv) {
  // Counts only as the sole argument: in "zine80 --help 7" both words go on to the program.
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("zine80 %s\n", kZine80Version);
    return 0;
  }
  // --line N is ours: the program's words are the others, in their order.
  uint16_t startLine = 0;
  int words = 1;
  for (int i = 1; i < argc; ++i) {
    // The bounds test must stay ahead of the parse, or a trailing --line would hand over the null
    // that ends argv.
    if (std::strcmp(argv[i], "--line") != 0) {
      argv[words++] = argv[i];
    } else if (i + 1 >= argc || !ParseStartLine(argv[++i], startLine)) {
      std::fputs("zine80: --line needs a line number from 1\n", stderr);
      return 2;
    }
  }
  // Ends the shortened list; words is at most argc, so the slot exists.
  argv[words] = nullptr;
  // Static storage keeps the machine alive after main's frame, so the global pointer stays good
  // while exit runs.
  static TerminalMachine terminal(OptionsFromEnvironment(words, argv));
  // Still 0 here when no --line was given.
  terminal.SetStartLine(startLine);
  machine = &terminal;
  // Comes last, as it needs the machine pointer and start line set.
  RunProgram();
}
