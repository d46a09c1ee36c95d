#!/usr/bin/env bash
# The shipped viewer at 80 x 25: row 1 shows the issue's title in the bar
# colours of its document block, in 24-bit colour when the terminal says so.
source "$(dirname "$0")/lib.sh"

title="$(python3 "$HERE/document_block.py" title "$VIEWER")" || fail "no title in $VIEWER"
read -r bar _ <<<"$(python3 "$HERE/document_block.py" attrs "$VIEWER")"

# The VGA palette; bit 7 of the bar is a bright background (the viewer turns
# bright backgrounds on).
palette=(0:0:0 0:0:170 0:170:0 0:170:170 170:0:0 170:0:170 170:85:0 170:170:170
  85:85:85 85:85:255 85:255:85 85:255:255 255:85:85 255:85:255 255:255:85 255:255:255)
fg=$((16#$bar & 15))
bg=$(((16#$bar >> 4) & 7 | (16#$bar >> 4) & 8))
sgr=$'\e'"[38;2;${palette[fg]//:/;}m"$'\e'"[48;2;${palette[bg]//:/;}m"

start_pane
run_viewer "env COLORTERM=truecolor '$VIEWER'"
wait_for_viewer
wait_for_text "${title:0:20}"
[ "$(screen_row 1)" = "$title" ] || fail "row 1 is \"$(screen_row 1)\", not the title \"$title\""
case "$(screen_escapes_row 1)" in
  "$sgr"*) ;;
  *) fail "row 1 does not start in the bar colours $bar: $(screen_escapes_row 1 | cat -v)" ;;
esac
press Escape
expect_exit 0
echo "ok: the title \"$title\" in bar colours $bar"
