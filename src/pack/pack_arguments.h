// The command line of zine80-pack: which of its commands, on which files,
// with which options.
#pragma once

#include <string>
#include <vector>

#include "pack/pack_command.h"

struct PackArguments {
  enum class Action { kRun, kPreview, kHelp, kVersion };
  Action action = Action::kRun;
  // For kRun, the command; for kPreview, the input, output and source
  // options. The viewer (packing) and the page (--html) are left empty when
  // not given: their defaults are found beside the running program.
  PackRequest request;
  std::string keys;  // for kPreview: the key script, the --keys values joined by spaces
};

// The usage lines (with a line end), shown after every error.
extern const char kPackUsage[];
// What --help prints after the usage: each option, the source format, the
// faults and the exit codes.
std::string PackHelp();

// Reads the arguments after the program name. False with a message that
// names the argument at fault or the options that do not go together.
bool ParsePackArguments(const std::vector<std::string>& args, PackArguments& out,
                        std::string& error);
