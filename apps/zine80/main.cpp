// zine80: the issue reader on the terminal PC.
#include "machine/terminal/terminal_machine.h"
#include "viewer/program.h"

int main(int argc, char** argv) {
  static TerminalMachine terminal(OptionsFromEnvironment(argc, argv));
  machine = &terminal;
  RunProgram();
}
