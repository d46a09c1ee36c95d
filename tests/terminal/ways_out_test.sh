#!/usr/bin/env bash
# Every way the viewer ends gives the terminal back (normal screen, cursor,
# auto-wrap, cooked mode) with the right exit code, and leaves the program's
# last words readable on the shell's screen.
source "$(dirname "$0")/lib.sh"

start_pane
numbered_document "$WORK/doc.txt" "Ways out" 40
make_viewer "$WORK/viewer" "$WORK/doc.txt"
python3 "$HERE/document_block.py" length "$WORK/viewer" "$WORK/refused" 0 \
  || fail "cannot patch the length bytes"

# description | argument | what ends it | exit code | text left on the screen
cases=(
  "Esc|-|key Escape|0|"
  "Ctrl-C as Ctrl-Break|-|key C-c|255|^C"
  "a colour number out of range|19|-|0|Valid colours 0..18"
  "a colour word that is no number|blue|-|0|Valid colours 0..18"
  "SIGTERM|-|signal TERM|143|"
  "SIGHUP|-|signal HUP|129|"
)

for entry in "${cases[@]}"; do
  IFS='|' read -r what argument ending code words <<<"$entry"
  clear_pane
  [ "$argument" = - ] && argument=""
  run_viewer "'$WORK/viewer'" $argument
  case "$ending" in
    key\ *)
      wait_for_text "Ways out"
      press "${ending#key }"
      ;;
    signal\ *)
      wait_for_text "Ways out"
      kill -s "${ending#signal }" "$(viewer_pid)"
      ;;
  esac
  expect_exit "$code" || fail "$what"
  if [ -n "$words" ]; then
    # The last words stand on their own line just above the end line.
    screen_text | grep -B1 -F "rc=$code" | head -1 | grep -qxF -- "$words" \
      || fail "$what: \"$words\" is not on the line before rc=$code"
  fi
  screen_text | grep -qF "Line 1 of the test document" \
    && fail "$what: the page is still on the screen"
  expect_sane_terminal
  echo "ok: $what"
done

# A damaged document block: one line on standard error, exit code 1, and the
# terminal never left cooked mode.
clear_pane
run_in_pane "'$WORK/refused' 2>'$WORK/stderr'; echo \"rc=\$?\""
expect_exit 1
[ "$(wc -l <"$WORK/stderr")" = 1 ] || fail "the refusal is not one line: $(cat "$WORK/stderr")"
grep -q '^zine80: ' "$WORK/stderr" || fail "the refusal does not start with zine80: $(cat "$WORK/stderr")"
expect_sane_terminal
echo "ok: a refused document block ($(cat "$WORK/stderr"))"
