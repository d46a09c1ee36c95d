#!/usr/bin/env bash
# Moving through the packed issue in a real terminal: PgDn, End, Home, Up,
# Down and Space change the page, and the line number in columns 76..79 of
# the status row follows. The pages are checked against each other (the old
# bottom row becomes the top row on PgDn, a line down shifts every row up by
# one), so the test holds for any issue longer than two pages.
export LC_ALL=C.UTF-8
source "${ZINE80_SOURCE:?ZINE80_SOURCE must name the source folder}/tests/terminal/lib.sh" ||
  { echo "FAIL: cannot read the terminal test helpers"; exit 1; }

# Columns 76..79 of the status row, and columns 1..7 (the indicator).
line_number() { local row; row="$(screen_row 25)"; printf '%s' "${row:75:4}"; }
indicator() { local row; row="$(screen_row 25)"; printf '%s' "${row:0:7}"; }

# Rows 2..24 of the screen, one per line.
text_rows() { screen_text | sed -n '2,24p'; }

# Presses a key and waits until the line number reads $2 (a number); then
# the whole frame has arrived, since the status row is drawn last.
press_and_expect() {
  local key="$1" want i
  want="$(printf '%4d' "$2")"
  press "$key"
  for ((i = 0; i < 200; i++)); do
    [ "$(line_number)" = "$want" ] && return 0
    sleep 0.05
  done
  fail "after $key the line number reads \"$(line_number)\", not \"$want\""
}

expect_indicator() {
  [ "$(indicator)" = "$1" ] || fail "the indicator reads \"$(indicator)\", not \"$1\""
}

# Row $1 of a saved page (rows 2..24 saved as lines 1..23).
page_row() { sed -n "$(($2 - 1))p" <<<"$1"; }

start_pane 80 25
run_viewer "$VIEWER"
wait_for_viewer
wait_for_text "Esc to exit"
for ((i = 0; i < 200; i++)); do
  [ "$(line_number)" = "  23" ] && break
  sleep 0.05
done
[ "$(line_number)" = "  23" ] || fail "the first page does not show line number 23"
expect_indicator " More.."
first="$(text_rows)"
[ -n "$(tr -d ' \n' <<<"$first")" ] || fail "the first page is blank"

# PgDn: the old bottom line becomes the top line; lines 23..45.
press_and_expect PgDn 45
second="$(text_rows)"
[ "$(page_row "$second" 2)" = "$(page_row "$first" 24)" ] ||
  fail "after PgDn row 2 is not the first page's row 24"
[ "$second" != "$first" ] || fail "PgDn did not change the page"
expect_indicator " More.."

# End: the last page; the line number is the number of lines.
last_number="$(python3 "$HERE/document_block.py" lines "$VIEWER")" || fail "cannot count the issue's lines"
[ "$last_number" -gt 46 ] || fail "the issue has only $last_number lines; the test needs more than 46"
press_and_expect End "$last_number"
expect_indicator " End   "
last="$(text_rows)"
[ "$last" != "$second" ] || fail "End did not change the page"

# Down at the end does nothing: Up after it shows the page one line up from
# the end (rows 3..24 are the last page's rows 2..23), not the last page.
press Down
press_and_expect Up $((last_number - 1))
[ "$(text_rows | sed -n '2,23p')" = "$(sed -n '1,22p' <<<"$last")" ] ||
  fail "after Down and Up at the end, rows 3..24 are not the last page's rows 2..23"
expect_indicator " More.."

# Home: the first page again, exactly.
press_and_expect Home 23
[ "$(text_rows)" = "$first" ] || fail "Home does not show the first page as it was"
expect_indicator " More.."

# Down: every row moves up by one and a new line comes in on row 24.
press_and_expect Down 24
down="$(text_rows)"
[ "$(sed -n '1,22p' <<<"$down")" = "$(sed -n '2,23p' <<<"$first")" ] ||
  fail "after Down rows 2..23 are not the first page's rows 3..24"
[ "$(page_row "$down" 24)" = "$(page_row "$second" 3)" ] ||
  fail "after Down row 24 is not line 24 (row 3 of the page from line 23)"

# Up: back to the first page.
press_and_expect Up 23
[ "$(text_rows)" = "$first" ] || fail "Up after Down does not show the first page again"

# Space scrolls like Down.
press_and_expect Space 24
[ "$(text_rows)" = "$down" ] || fail "Space does not scroll like Down"

press Escape
expect_exit 0
echo "PASS [$TEST_NAME]"
