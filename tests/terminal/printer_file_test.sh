#!/usr/bin/env bash
# ZINE80_PRINTER naming a file that does not exist yet: the first print makes
# it (mode 0644 under umask 022), the next one adds to it; a file in a folder
# that does not exist is a printer that is not ready, and nothing is made.
export LC_ALL=C.UTF-8
source "${ZINE80_SOURCE:?ZINE80_SOURCE must name the source folder}/tests/terminal/lib.sh" ||
  { echo "FAIL: cannot read the terminal test helpers"; exit 1; }

numbered_document "$WORK/doc.txt" "Printer file" 5 p
make_viewer "$WORK/viewer" "$WORK/doc.txt"
mkdir "$WORK/spool"
LP="$WORK/spool/printer.out"

file_has_last_line() { grep -qF "Line 5 of the test document" "$LP" 2>/dev/null; }

# P, the page length offered, no pause; then waits for the whole issue in
# the file and the help bar again.
print_issue() {
  press p
  wait_for_text "Printing page length:"
  press Enter
  wait_for_text "Pause after each page ? (Y/N)"
  press n
  poll_for 10 file_has_last_line || fail "the print did not reach $LP"
  # The run is over (the file written and closed) when the help bar is back.
  wait_for_help_bar
}

start_pane
run_in_pane "umask 022; export ZINE80_PRINTER='$LP'"

run_viewer "'$WORK/viewer'"
wait_for_viewer
wait_for_help_bar
[ -e "$LP" ] && fail "the printer file was made before anything was printed"
print_issue
[ -f "$LP" ] || fail "the first print made no file $LP"
mode=$(stat -c %a "$LP")
[ "$mode" = 644 ] || fail "the printer file has mode $mode, not 644"
first=$(od -An -tx1 -v "$LP")
size1=$(stat -c %s "$LP")
echo "ok: the first print made the file ($size1 bytes, mode $mode)"

print_issue
size2=$(stat -c %s "$LP")
[ "$size2" = $((2 * size1)) ] || fail "after the second print the file has $size2 bytes, not $((2 * size1))"
[ "$(head -c "$size1" "$LP" | od -An -tx1 -v)" = "$first" ] ||
  fail "the second print changed what the first one wrote"
[ "$(tail -c "$size1" "$LP" | od -An -tx1 -v)" = "$first" ] ||
  fail "the second print is not the issue again"
press Escape
expect_exit 0
echo "ok: the second print was added after the first"

clear_pane
run_in_pane "export ZINE80_PRINTER='$WORK/missing/printer.out'"
run_viewer "'$WORK/viewer'"
wait_for_viewer
wait_for_help_bar
press p
wait_for_text "PRINTER NOT READY" 5
wait_for_help_bar
press Escape
expect_exit 0
[ -e "$WORK/missing" ] && fail "a print to a missing folder made it"
echo "ok: a file in a missing folder is a printer that is not ready"
