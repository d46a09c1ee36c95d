#!/usr/bin/env bash
# Installs what the tests need and a fresh machine may lack: tmux for the
# real-terminal tests, file for the check of static and stripped issues,
# clang for the sanitizer build, GoogleTest and Google Benchmark,
# console-data's font for the screen pictures and pngcheck to check them,
# libvterm for the check of how the reader leaves a terminal built on it,
# emscripten and chromium for the web edition and its tests in a browser.
# Needs root (as CI runs) when something is missing.
set -eu
missing=()
command -v tmux >/dev/null || missing+=(tmux)
command -v file >/dev/null || missing+=(file)
command -v clang++ >/dev/null || missing+=(clang libclang-rt-dev)
[ -e /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
[ -e /usr/include/benchmark/benchmark.h ] || missing+=(libbenchmark-dev)
[ -e /usr/include/zlib.h ] || missing+=(zlib1g-dev)
[ -e /usr/share/consolefonts/default8x16.psf.gz ] || missing+=(console-data)
command -v pngcheck >/dev/null || missing+=(pngcheck)
[ -e /usr/include/vterm.h ] || missing+=(libvterm-dev)
# The web edition: emscripten builds it, headless chromium runs its tests;
# their recommended packages are not needed.
web=()
command -v em++ >/dev/null || web+=(emscripten)
command -v chromium >/dev/null || web+=(chromium)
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
