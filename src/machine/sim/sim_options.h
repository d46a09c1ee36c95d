// The command line of zine80-sim: which document, which adapter, the key
// script, the printer and the dump format, and the viewer's own words.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "machine/sim/sim_machine.h"

struct SimOptions {
  // Adapter, keys, printer status and file, command tail and dump format;
  // `output` is left for the caller to set.
  SimConfig config;
  std::string docPath;   // --doc: the document text, byte for byte
  std::string exePath;   // --exe: a viewer executable that carries a block
  bool help = false;     // --help: print the usage and stop
  bool version = false;  // --version: print the version and stop
  std::string pngPath;   // --png: the final screen as a picture
  std::string pngDir;    // --png-dir: each dump of the script as DIR/001.png, ...
};

// The usage lines (with a line end), shown after every error.
extern const char kSimUsage[];
// What --help prints: the usage, each option and the key script's tokens.
extern const char kSimHelp[];

// Reads the arguments after the program name. False with a message that
// names the argument at fault and what it should be.
bool ParseSimOptions(const std::vector<std::string>& args, SimOptions& options, std::string& error);
