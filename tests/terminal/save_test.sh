#!/usr/bin/env bash
# Saving the issue as a text file in a real terminal: a viewer whose issue
# offers saving ("f"), P, F, a file name and Enter write the body with CR LF
# line ends, tabs as eight spaces, style codes as their own bytes and the
# link marks and their digits left out. An existing file is overwritten only
# after Y; an emptied name is refused without touching the screen the viewer
# draws on; a full disk is reported.
export LC_ALL=C.UTF-8
source "$(dirname "$0")/lib.sh"

# The document: line feeds become the document's CRs. \017 is a link mark,
# followed here by a style code (\003, underline on) and the digits 12.
{
  printf 'fSave test\n'
  printf 'ab\tc\n'
  printf '\006Bold\005 and \017\00312link\004 here\n'
  for ((i = 1; i <= 20; i++)); do printf 'Line %d of the saved issue\n' "$i"; done
  printf 'the last line has no line end'
} >"$WORK/document"
make_viewer "$WORK/issue" "$WORK/document"

{
  printf 'ab        c\r\n'
  printf '\006Bold\005 and \003link\004 here\r\n'
  for ((i = 1; i <= 20; i++)); do printf 'Line %d of the saved issue\r\n' "$i"; done
  printf 'the last line has no line end'
} >"$WORK/expected"

mkdir "$WORK/out"
OUT="$WORK/out"

# P, F and the file name typed into the field (the first key replaces the
# offered OUTFILE), without Enter.
start_save() {
  press p
  wait_for_text 'Send to "P"rinter or "F"ile'
  press f
  wait_for_text "Send to file: OUTFILE"
  tm send-keys -t t -l "$1"
}

# Waits until the file has the expected bytes.
wait_for_file() {
  local file="$1" want="$2" i
  for ((i = 0; i < 200; i++)); do
    cmp -s "$file" "$want" && return 0
    sleep 0.05
  done
  echo "--- $file holds:"
  od -c "$file" 2>&1 | head -20
  fail "$file does not hold the expected bytes"
}

start_pane 80 25
run_in_pane "cd '$OUT'"
run_viewer "$WORK/issue"
wait_for_viewer
wait_for_help_bar

# A new file.
start_save saved.txt
press Enter
wait_for_file "$OUT/saved.txt" "$WORK/expected"
wait_for_help_bar

# An existing file: N leaves it as it was, Y overwrites it.
printf 'old content' >"$OUT/saved.txt"
start_save saved.txt
press Enter
wait_for_text "File already exists.  Overwrite ? (Y/N)"
press n
# Back at the help bar, the answer has been acted on.
wait_for_help_bar
[ "$(cat "$OUT/saved.txt")" = "old content" ] || fail "N to the overwrite question changed the file"
start_save saved.txt
press Enter
wait_for_text "File already exists.  Overwrite ? (Y/N)"
press y
wait_for_file "$OUT/saved.txt" "$WORK/expected"
wait_for_help_bar

# An emptied name: refused, and nothing of the document reaches the terminal.
start_save x
press BSpace
press Enter
wait_for_text "File not found"
wait_for_help_bar
[ "$(screen_row 1 | sed 's/ *$//')" = "Save test" ] || fail "the title row was disturbed"
[ "$(screen_row 2 | sed 's/ *$//')" = "ab        c" ] || fail "the first text row was disturbed"
[ "$(ls -A "$OUT")" = "saved.txt" ] || fail "the empty name left files: $(ls -A "$OUT")"

# A full disk.
if [ -w /dev/full ]; then
  start_save /dev/full
  press Enter
  wait_for_text "File already exists.  Overwrite ? (Y/N)"
  press y
  wait_for_text "Out of disk space"
  wait_for_help_bar
fi

press Escape
expect_exit 0
echo "PASS [$TEST_NAME]: saved, refused to overwrite on N, overwrote on Y, refused the empty name"
