#!/usr/bin/env bash
# zine80 --line N: the front end's own option, taken out before the program
# reads its words. It opens the issue with body line N on the top text row;
# past the end, the last page; a bad N is refused before the terminal is
# touched.
source "$(dirname "$0")/lib.sh"

start_pane
numbered_document "$WORK/doc.txt" "Start line" 200
make_viewer "$WORK/viewer" "$WORK/doc.txt"

# description | arguments | row 2 | row 24
cases=(
  "a line|--line 120|Line 120 of the test document|Line 142 of the test document"
  "the line before a colour word|--line 120 7|Line 120 of the test document|Line 142 of the test document"
  "the line after a colour word|7 --line 120|Line 120 of the test document|Line 142 of the test document"
  "the first line|--line 1|Line 1 of the test document|Line 23 of the test document"
  "past the end: the last page|--line 99999|Line 178 of the test document|Line 200 of the test document"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r what arguments row2 row24 <<<"$entry"
  clear_pane
  run_viewer "env COLORTERM=truecolor '$WORK/viewer'" $arguments
  wait_for_viewer
  wait_for_text "$row24"
  [ "$(screen_row 2 | sed 's/ *$//')" = "$row2" ] || fail "$what: row 2 is \"$(screen_row 2)\""
  escapes_row2="$(screen_escapes_row 2)"
  press Escape
  expect_exit 0
  case "$arguments" in
    *7*) [ "$escapes_row2" != "$plain_row2" ] || fail "$what: the colour word 7 was not taken" ;;
    "--line 120") plain_row2="$escapes_row2" ;;
  esac
  echo "ok: $what"
done

# A refused N: one line on standard error, exit code 2, and the terminal
# never left the shell's screen.
for arguments in "--line 0" "--line x" "--line 12a" "--line -1" "7 --line"; do
  clear_pane
  run_in_pane "'$WORK/viewer' $arguments 2>'$WORK/stderr'; echo \"rc=\$?\""
  expect_exit 2
  [ "$(cat "$WORK/stderr")" = "zine80: --line needs a line number from 1" ] \
    || fail "$arguments: standard error says: $(cat "$WORK/stderr")"
  screen_has_text "of the test document" && fail "$arguments: the page was shown"
  expect_sane_terminal
  echo "ok: refused: $arguments"
done
