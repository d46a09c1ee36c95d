#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded time, all at once,
# each on a working corpus kept in the build folder and seeded from
# fuzz/corpus/<target> and, for the document and viewer targets, from the
# documents at the block's limits that fuzz/make_corpus.py writes; then
# prints one line per target: executions, the rate, the corpus, the largest
# document run and how many runs had one over 60,000 bytes, and what was
# found. Exits 1 when any target found
# something (the inputs are in BUILD/fuzz/findings/<target>/) or failed.
#
#   fuzz/run_fuzzers.sh BUILD [SECONDS]
set -u
build=${1:?usage: run_fuzzers.sh BUILD [SECONDS]}
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
targets=(key_decoder document viewer)

case $seconds in
'' | *[!0-9]*)
  echo "run_fuzzers.sh: FUZZ_SECONDS must be a whole number of seconds, not '$seconds'" >&2
  exit 2
  ;;
esac

# What each target may take: a document up to the block's 63,000 bytes,
# and for the document target its issue source, whose markup makes it
# longer (up to 80 KiB); the key streams get libFuzzer's default.
options_for() {
  case $1 in
  document) echo "-len_control=0 -max_len=81920" ;;
  viewer) echo "-len_control=0 -max_len=65536" ;;
  *) echo "" ;;
  esac
}
seeds_for() {
  case $1 in
  viewer | document) echo "$build/fuzz/seeds/$1" ;;
  *) echo "" ;;
  esac
}

rm -rf "$build/fuzz/seeds"
if ! python3 "$here/make_corpus.py" "$build/fuzz/seeds"; then
  echo "run_fuzzers.sh: fuzz/make_corpus.py could not write the seeds into $build/fuzz/seeds" >&2
  exit 2
fi

# The targets report the largest document they ran (document_stats.h).
export ZINE80_FUZZ_STATS=1
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

pids=()
for t in "${targets[@]}"; do
  binary="$build/fuzz/fuzz_$t"
  if [ ! -x "$binary" ]; then
    echo "run_fuzzers.sh: $binary is missing; build the target fuzz_targets in $build first" >&2
    exit 2
  fi
  corpus="$build/fuzz/corpus/$t"
  findings="$build/fuzz/findings/$t"
  mkdir -p "$corpus" "$findings"
  rm -rf "$build/fuzz/load-timeouts/$t"
  # shellcheck disable=SC2046
  "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$findings/" $(options_for "$t") "$corpus" "$here/corpus/$t" $(seeds_for "$t") \
    >"$build/fuzz/$t.log" 2>&1 &
  pids+=($!)
done

declare -A ended
for i in "${!targets[@]}"; do
  wait "${pids[$i]}"
  ended[${targets[$i]}]=$?
done

stat() {
  local value
  value=$(sed -n "s/^stat::$2: *//p" "$build/fuzz/$1.log" | tail -n 1)
  echo "${value:--}"
}

# A timeout found while the machine was busy is run again, alone: an input
# that then ends well within the limit only met the load (it is moved to
# BUILD/fuzz/load-timeouts/<target>/ and not counted); one that times out
# again, or crashes, stays a finding.
recheck_timeouts() {
  local t=$1 binary="$build/fuzz/fuzz_$1" input start ms
  for input in "$build/fuzz/findings/$t"/timeout-*; do
    [ -f "$input" ] || continue
    start=$(date +%s%N)
    if "$binary" -timeout=10 -rss_limit_mb=4096 "$input" >"$input.alone.log" 2>&1; then
      ms=$((($(date +%s%N) - start) / 1000000))
      if [ "$ms" -lt 2000 ]; then
        mkdir -p "$build/fuzz/load-timeouts/$t"
        mv "$input" "$input.alone.log" "$build/fuzz/load-timeouts/$t/"
        echo "  $t: $(basename "$input") timed out under load but runs in $ms ms alone:" \
          "not a finding (kept in $build/fuzz/load-timeouts/$t/)" >&2
        continue
      fi
    fi
    rm -f "$input.alone.log"
  done
}

echo
printf '%-12s %8s %12s %10s %9s %10s %12s %12s %9s\n' target seconds executions "exec/s" corpus \
  "corpus KB" "largest doc" "docs >60000" findings
status=0
for t in "${targets[@]}"; do
  recheck_timeouts "$t"
done
for t in "${targets[@]}"; do
  corpus="$build/fuzz/corpus/$t"
  findings="$build/fuzz/findings/$t"
  files=$(find "$corpus" -type f | wc -l)
  kb=$(find "$corpus" -type f -printf '%s\n' | awk '{ n += $1 } END { printf "%d", (n + 1023) / 1024 }')
  found=$(find "$findings" -type f | wc -l)
  printf '%-12s %8s %12s %10s %9s %10s %12s %12s %9s\n' "$t" "$seconds" \
    "$(stat "$t" number_of_executed_units)" "$(stat "$t" average_exec_per_sec)" "$files" "$kb" \
    "$(stat "$t" largest_document_bytes)" "$(stat "$t" documents_over_60000_bytes)" "$found"
  if [ "$found" -gt 0 ]; then
    status=1
    echo "  $t found: $(find "$findings" -type f | tr '\n' ' ')" >&2
    grep -m 3 -E 'fuzz property failed|ERROR: |SUMMARY' "$build/fuzz/$t.log" | sed 's/^/  /' >&2
  fi
done
for t in "${targets[@]}"; do
  [ "${ended[$t]}" -eq 0 ] && continue
  if [ -n "$(find "$build/fuzz/load-timeouts/$t" -type f 2>/dev/null)" ] &&
    [ -z "$(find "$build/fuzz/findings/$t" -type f)" ]; then
    echo "  $t stopped early, at a timeout under load" >&2
  elif [ "$status" -eq 0 ]; then
    echo "run_fuzzers.sh: fuzz_$t ended with a failure (${ended[$t]}); see $build/fuzz/$t.log" >&2
    status=1
  fi
done
exit "$status"
