#!/usr/bin/env bash
# The programs need neither GoogleTest nor Google Benchmark: a tree configured
# with both hidden still configures, and it defines no test executable. The
# reader and every issue the builder writes are static and stripped (not in
# the sanitizer tree, whose runtimes cannot be linked statically).
set -u
build=${ZINE80_BUILD:?ZINE80_BUILD must name the build folder}
source=${ZINE80_SOURCE:?ZINE80_SOURCE must name the source folder}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "programs_only_test: $*" >&2
  exit 1
}

cmake -S "$source" -B "$work/tree" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >"$work/configure.log" 2>&1 ||
  fail "configuring without the test packages failed: $(tail -20 "$work/configure.log")"
cmake --build "$work/tree" --target help >"$work/targets" 2>&1 || fail "no target list"
grep -q 'zine80-pack' "$work/targets" || fail "the target list lacks zine80-pack: $(cat "$work/targets")"
if grep -E '_tests|_bench|gtest|fuzz_replay' "$work/targets"; then
  fail "a plain tree defines test or benchmark targets"
fi

if [ "${ZINE80_STATIC:-ON}" = ON ]; then
  command -v file >/dev/null || fail "the file command is needed (scripts/test-deps.sh installs it)"
  printf '#A small issue\nof one line\n' >"$work/issue.txt"
  "$build/zine80-pack" "$work/issue.txt" -o "$work/issue" || fail "packing a small issue failed"
  for program in "$build/zine80" "$build/zine80-demo" "$work/issue"; do
    kind=$(file -b "$program")
    case "$kind" in *"statically linked"*) ;; *) fail "$program is not static: $kind" ;; esac
    case "$kind" in *"not stripped"* | *"with debug_info"*) fail "$program is not stripped: $kind" ;; esac
    case "$kind" in *stripped*) ;; *) fail "$program: file does not call it stripped: $kind" ;; esac
  done
fi
echo "programs_only_test: ok"
