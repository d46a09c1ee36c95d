#!/usr/bin/env bash
# Job control: SIGTSTP (kill -TSTP, or a shell's suspend) gives the terminal
# back before the viewer stops: the normal screen, the cursor, cooked mode.
# After `fg` (SIGCONT) the viewer borrows the terminal again, draws the whole
# page anew and takes keys as before.
source "${ZINE80_SOURCE:?ZINE80_SOURCE must name the source folder}/tests/terminal/lib.sh" ||
  { echo "FAIL: cannot read the terminal test helpers"; exit 1; }

numbered_document "$WORK/doc.txt" "Stop test" 60
make_viewer "$WORK/viewer" "$WORK/doc.txt"
start_pane
# The shell's job control takes the terminal back when the viewer stops.
run_in_pane "'$WORK/viewer'"
wait_for_viewer
wait_for_text "Line 23 of the test document"
pid=$(pgrep -f "^$WORK/viewer" | head -1)
[ -n "$pid" ] || fail "cannot find the viewer's process"

kill -TSTP "$pid"
wait_for_text "Stopped"
expect_sane_terminal
echo "ok: stopped, the terminal is given back"

run_in_pane "fg"
wait_for_var alternate_on 1
wait_for_text "Line 23 of the test document"
[ "$(screen_row 1)" = "Stop test" ] || fail "after fg row 1 is \"$(screen_row 1)\": no repaint"
press PageDown
wait_for_text "Line 45 of the test document"
press Escape
wait_for_var alternate_on 0
run_in_pane 'echo "rc=$?"'
expect_exit 0
echo "ok: continued, the viewer has the terminal again"
