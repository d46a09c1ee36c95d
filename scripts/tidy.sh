#!/usr/bin/env bash
# Runs clang-tidy's cognitive-complexity check over every file of src/ and
# apps/ that the tree BUILD compiles, with the flags of BUILD's compile
# database (a GCC tree: clang is told to let GCC's warning options pass).
# Any function above the threshold fails the run; so does a file that does
# not compile.
#   scripts/tidy.sh [BUILD [JOBS]]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
jobs=${2:-$(nproc)}
threshold=25

tidy=${CLANG_TIDY:-clang-tidy}
if ! command -v "$tidy" >/dev/null; then
  echo "tidy: $tidy not found: install clang-tidy (scripts/test-deps.sh does, as root)" >&2
  exit 1
fi
if [ ! -e "$build/compile_commands.json" ]; then
  echo "tidy: $build/compile_commands.json is missing: configure $build with CMake first" >&2
  exit 1
fi

# The database's sources under src/ and apps/, once each; the generated
# files of the build trees (build*/) stay out.
files=$(/usr/bin/python3 - "$root" "$build/compile_commands.json" <<'EOF'
import json, os, sys
root, database = sys.argv[1], sys.argv[2]
seen = set()
for entry in json.load(open(database)):
    path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    relative = os.path.relpath(path, root)
    if relative.split(os.sep)[0] in ("src", "apps") and relative not in seen:
        seen.add(relative)
        print(relative)
EOF
)
if [ -z "$files" ]; then
  echo "tidy: $build/compile_commands.json names no file of src/ or apps/" >&2
  exit 1
fi

config="{CheckOptions: [{key: readability-function-cognitive-complexity.Threshold, value: $threshold}]}"
# Headers count too, as the layers' include folders reach them.
cd "$root"
status=0
printf '%s\n' $files | xargs -P "$jobs" -n 1 "$tidy" -p "$build" --quiet \
  --checks='-*,readability-function-cognitive-complexity' --config="$config" \
  --warnings-as-errors='*' --header-filter='/(src|apps)/|/layers/' \
  --extra-arg=-Wno-unknown-warning-option >"$build/tidy.log" 2>&1 || status=$?
if [ "$status" != 0 ]; then
  # One line per finding or per fault that stopped a file; the notes that
  # explain each count are in the log.
  grep -E ': (error|warning): ' "$build/tidy.log" | sed "s|^$root/||" | sort -u >&2 || true
  echo "tidy: functions above cognitive complexity $threshold, or files clang-tidy cannot read" \
    "(see above; the whole output is in $build/tidy.log)" >&2
  exit 1
fi
echo "tidy: $(printf '%s\n' $files | wc -l) files, no function above cognitive complexity $threshold"
