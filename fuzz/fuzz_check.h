// What a fuzz target does when a property fails: say which and why on
// standard error, then abort, so that libFuzzer keeps the input as a crash.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

[[noreturn]] inline void FuzzFailure(const std::string& what) {
  std::fprintf(stderr, "fuzz property failed: %s\n", what.c_str());
  std::abort();
}

#define FUZZ_CHECK(condition, what)      \
  do {                                   \
    if (!(condition)) FuzzFailure(what); \
  } while (0)
