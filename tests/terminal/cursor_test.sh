#!/usr/bin/env bash
# The cursor shows only while a field is edited, where the editor puts it.
source "$(dirname "$0")/lib.sh"

numbered_document "$WORK/doc.txt" "Cursor test" 30
make_viewer "$WORK/viewer" "$WORK/doc.txt"
start_pane
run_viewer "'$WORK/viewer'"
wait_for_text "Line 23 of the test document"
wait_for_var cursor_flag 0

press f
wait_for_text "Find:"
wait_for_var cursor_flag 1
[ "$(pane_var cursor_y)" = 24 ] || fail "the cursor is on row $(($(pane_var cursor_y) + 1)), not 25"
press -l "caf"
wait_for_text "Find: caf"
# Column 7 is where the field starts; three characters typed.
wait_for_var cursor_x 9

press Escape
wait_for_var cursor_flag 0
press Escape
expect_exit 0
expect_sane_terminal
echo "ok: cursor shown only in the field, at its end"
