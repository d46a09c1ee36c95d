#!/usr/bin/env bash
# A terminal smaller than 80 x 25 shows a one-line notice instead of a broken
# page; when it is large enough again the page comes back whole.
source "$(dirname "$0")/lib.sh"

numbered_document "$WORK/doc.txt" "Resize test" 40
make_viewer "$WORK/viewer" "$WORK/doc.txt"
start_pane
run_viewer "'$WORK/viewer'"
wait_for_text "Line 23 of the test document"

tm resize-window -t t -x 60 -y 20
# Lines do not wrap while the viewer draws: the notice is cut at column 60.
wait_for_text "zine80 needs a terminal of at least 80 x 25; this one is 60x"
[ "$(screen_row 2)" = "20" ] || fail "the notice's end is \"$(screen_row 2)\", not 20"
screen_text | grep -qF "Line 1 of" && fail "the page shows beside the notice"

tm resize-window -t t -x 80 -y 25
wait_for_text "Line 23 of the test document"
[ "$(screen_row 1)" = "Resize test" ] || fail "row 1 is \"$(screen_row 1)\" after the resize"
[ "$(screen_row 2)" = "Line 1 of the test document" ] || fail "row 2 is \"$(screen_row 2)\""
screen_text | grep -qF "needs a terminal" && fail "the notice stayed"
press Escape
expect_exit 0
expect_sane_terminal
echo "ok: notice at 60x20, page back at 80x25"
