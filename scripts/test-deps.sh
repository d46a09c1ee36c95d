#!/usr/bin/env bash
# Installs what the tests need and a fresh machine may lack: tmux for the
# real-terminal tests, file for the check of static and stripped issues,
# clang for the sanitizer build, clang-tidy for `make tidy`, GoogleTest and
# Google Benchmark, console-data's font for the screen pictures and pngcheck
# to check them, libvterm for the check of how the reader leaves a terminal
# built on it, emscripten, chromium and firefox-esr for the web edition and
# its tests in a browser.
# Needs root (as CI runs) when something is missing.
set -eu
missing=()
command -v tmux >/dev/null || missing+=(tmux)
command -v file >/dev/null || missing+=(file)
command -v clang++ >/dev/null || missing+=(clang libclang-rt-dev)
command -v clang-tidy >/dev/null || missing+=(clang-tidy)
[ -e /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
[ -e /usr/include/benchmark/benchmark.h ] || missing+=(libbenchmark-dev)
[ -e /usr/include/zlib.h ] || missing+=(zlib1g-dev)
[ -e /usr/share/consolefonts/default8x16.psf.gz ] || missing+=(console-data)
command -v pngcheck >/dev/null || missing+=(pngcheck)
# The builder's tests: strace holds a builder mid-write to kill it there
# (and counts the reader's system calls before its first frame),
# GNU time measures its peak memory.
command -v strace >/dev/null || missing+=(strace)
[ -x /usr/bin/time ] || missing+=(time)
[ -e /usr/include/vterm.h ] || missing+=(libvterm-dev)
# The web edition: emscripten builds it, headless chromium runs its tests;
# their recommended packages are not needed.
web=()
command -v em++ >/dev/null || web+=(emscripten)
command -v chromium >/dev/null || web+=(chromium)
# Firefox runs the page's first screen and PgDn too.
command -v firefox-esr >/dev/null || web+=(firefox-esr)
if [ ${#web[@]} -gt 0 ]; then
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
    echo "installing: ${web[*]}"
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
      --no-install-recommends "${web[@]}" >/dev/null
  else
    missing+=("${web[@]}")
  fi
fi
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
    echo "installing: ${missing[*]}"
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
  else
    echo "the tests need: ${missing[*]} (install them, e.g. apt-get install ${missing[*]})" >&2
    exit 1
  fi
fi
