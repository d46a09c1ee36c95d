#!/usr/bin/env bash
# A terminal smaller than 80 x 24 shows a notice instead of a broken page,
# and keys typed meanwhile do nothing; when it is large enough again the
# page comes back whole, where it was. Esc leaves from the notice.
source "$(dirname "$0")/lib.sh"

numbered_document "$WORK/doc.txt" "Resize test" 80
make_viewer "$WORK/viewer" "$WORK/doc.txt"
start_pane
run_viewer "'$WORK/viewer'"
wait_for_text "Line 23 of the test document"

tm resize-window -t t -x 70 -y 20
# The notice wraps at the last space that fits in 70 columns.
wait_for_text "zine80 needs a terminal of at least 80 x 24; this one is 70x20. Esc"
[ "$(screen_row 2)" = "leaves." ] || fail "the notice's end is \"$(screen_row 2)\", not \"leaves.\""
screen_text | grep -qF "Line 1 of" && fail "the page shows beside the notice"
press PgDn
press End
wait_for_keys_taken

tm resize-window -t t -x 80 -y 25
wait_for_text "Line 23 of the test document"
[ "$(screen_row 1)" = "Resize test" ] || fail "row 1 is \"$(screen_row 1)\" after the resize"
[ "$(screen_row 2)" = "Line 1 of the test document" ] \
  || fail "row 2 is \"$(screen_row 2)\": a key typed at the notice moved the page"
screen_text | grep -qF "needs a terminal" && fail "the notice stayed"

# Esc at the notice, even in the middle of a Find's field.
press F
wait_for_text "Find:"
tm resize-window -t t -x 60 -y 10
wait_for_text "zine80 needs a terminal"
press Escape
expect_exit 0
expect_sane_terminal
echo "ok: notice at 70x20 with keys dropped, page back at 80x25, Esc leaves from the notice"
