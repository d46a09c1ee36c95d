// Running a built program from a test, in the current (scratch) folder.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/scratch_folder.h"

// `arg` as one word for the shell, in single quotes.
inline std::string ShellQuote(const std::string& arg) {
  std::string q = "'";
  for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

struct ProgramOutcome {
  int status = -1;
  std::string out, err;
};

// Runs program with args; its standard output and error pass through the
// files run.out and run.err of the current folder.
inline ProgramOutcome RunProgram(const std::string& program, const std::vector<std::string>& args) {
  std::string command = ShellQuote(program);
  for (const std::string& a : args) command += " " + ShellQuote(a);
  command += " >run.out 2>run.err";
  ProgramOutcome o;
  const int raw = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(raw)) << command;
  o.status = WEXITSTATUS(raw);
  o.out = ReadWholeFile("run.out");
  o.err = ReadWholeFile("run.err");
  return o;
}
