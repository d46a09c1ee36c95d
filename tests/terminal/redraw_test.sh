#!/usr/bin/env bash
# Another program writing to the terminal garbles the page; Ctrl-L draws it
# anew from the cell memory, and later keys paint in the right places again.
source "$(dirname "$0")/lib.sh"

numbered_document "$WORK/doc.txt" "Redraw test" 60
make_viewer "$WORK/viewer" "$WORK/doc.txt"
start_pane
run_viewer "'$WORK/viewer'"
wait_for_text "Line 23 of the test document"
before="$(screen_escapes)"
tty="$(pane_var pane_tty)"
printf '\033[5;10HBroadcast message from root\r\n\033[0m\033[2J\033[12;1Hjunk' >"$tty"
poll_for 5 screen_has_text "junk" || fail "the junk did not reach the pane"
press C-l
poll_for 5 eval '[ "$(screen_escapes)" = "$before" ]' || fail "after Ctrl-L the screen differs from the one before"
echo "ok: Ctrl-L repaints the garbled screen"
# Ctrl-L is no key of the viewer: the next Down moves one line, from line 1.
press Down
wait_for_text "Line 24 of the test document"
[ "$(screen_row 2)" = "Line 2 of the test document" ] || fail "row 2 is \"$(screen_row 2)\" after Down"
press Escape
expect_exit 0
echo "ok: after Ctrl-L, Down scrolls the page in place"
