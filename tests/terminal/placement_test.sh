#!/usr/bin/env bash
# A terminal of exactly 24 rows shows rows 2..25 (the status row with the
# line number last) and the issue's title as the window title, the shell's
# title back after Esc; the title row comes back at 25 rows. A bigger
# terminal shows the screen centred, and keeps it centred through resizes.
source "$(dirname "$0")/lib.sh"

title="$(python3 "$HERE/document_block.py" title "$VIEWER")" || fail "no title in $VIEWER"
# The window title is the title row without the blanks around it.
window_title="$(sed 's/^ *//; s/ *$//' <<<"$title")"
start_pane 80 24
printf -v set_title '\\033]2;the shell title\\033\\\\'
run_in_pane "printf '$set_title'"
wait_for_var pane_title "the shell title"
clear_pane
run_viewer "'$VIEWER'"
wait_for_viewer
wait_for_line '.*L: +23'
screen_text | grep -qF "${title:0:20}" && fail "the title row shows on 24 rows"
[ "$(screen_text | wc -l)" = 24 ] || fail "the pane shows $(screen_text | wc -l) rows"
wait_for_var pane_title "$window_title"
echo "ok: 80 x 24 shows rows 2..25 and the title \"$window_title\" in the window title"

tm resize-window -t t -x 80 -y 25
wait_for_text "${title:0:20}"
[ "$(screen_row 1)" = "$title" ] || fail "row 1 is \"$(screen_row 1)\" at 25 rows"
echo "ok: the title row is back at 80 x 25"

tm resize-window -t t -x 120 -y 40
poll_for 5 eval '[ "$(screen_row 8)" = "$(printf "%20s" "")$title" ]' \
  || fail "row 8 is \"$(screen_row 8)\", not the title from column 21"
[ -z "$(screen_row 7)" ] || fail "row 7 is not blank: $(screen_row 7)"
screen_row 32 | grep -qE '^ {20} .*L: +23' || fail "row 32 is \"$(screen_row 32)\", not the status row"
tm resize-window -t t -x 100 -y 31
poll_for 5 eval '[ "$(screen_row 4)" = "$(printf "%10s" "")$title" ]' \
  || fail "after a resize to 100 x 31 row 4 is \"$(screen_row 4)\""
echo "ok: centred at 120 x 40 (title at row 8, column 21) and at 100 x 31"

press Escape
expect_exit 0
wait_for_var pane_title "the shell title"
expect_sane_terminal
echo "ok: the window title is the shell's again after Esc"
