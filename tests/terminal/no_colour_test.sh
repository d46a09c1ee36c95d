#!/usr/bin/env bash
# Without colours (NO_COLOR set, or a terminal with none) no colour reaches
# the terminal and nothing blinks, yet what the colours told apart stays
# apart: the title and status bars and the match of a Find in reverse
# video, the highlight colour in bold, the text plain. For the issue's own
# colours and for schemes 1 (a bar of bit 7 alone), 14 (the text in the
# match's usual colour) and 17 (text with bit 7). Terminals with none: TERM
# dumb, and one whose terminfo description names no colours (vt100).
source "$(dirname "$0")/lib.sh"

printf '#No colour test\nPlain text \003bold\004 after\nA needle in the text\n' >"$WORK/doc.txt"
make_viewer "$WORK/viewer" "$WORK/doc.txt"
start_pane

# The looks of cells c1..c2 of row r, one word per distinct look.
looks() { tm capture-pane -p -e -N -t t | python3 "$HERE/pane_cells.py" looks "$1" "$2" "$3" | sort -u | tr '\n' ' ' | sed 's/ $//'; }
expect_looks() {
  local what="$1" row="$2" c1="$3" c2="$4" want="$5" got
  got="$(looks "$row" "$c1" "$c2")"
  [ "$got" = "$want" ] || fail "$label: $what (row $row, columns $c1..$c2) is \"$got\", not \"$want\""
}

# environment | colour word
cases=(
  "NO_COLOR=1|"
  "NO_COLOR=1|1"
  "NO_COLOR=1|17"
  "NO_COLOR=1|14"
  "TERM=dumb|"
  "TERM=vt100|"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r environment scheme <<<"$entry"
  label="$environment, scheme ${scheme:-of the issue}"
  clear_pane
  run_viewer "env $environment '$WORK/viewer' $scheme"
  wait_for_viewer
  wait_for_text "A needle"
  expect_looks "the title bar" 1 1 80 "reverse"
  expect_looks "the status bar" 25 1 80 "reverse"
  expect_looks "the text" 2 1 11 "plain"
  expect_looks "the highlight colour" 2 12 15 "bold"
  press F
  wait_for_text "Find:"
  expect_looks "the Find prompt and field" 25 1 80 "reverse"
  tm send-keys -t t -l needle
  press Enter
  poll_for 5 eval '[ "$(looks 3 3 8)" = reverse ]' || fail "$label: the match is \"$(looks 3 3 8)\", not reverse"
  expect_looks "the text beside the match" 3 1 1 "plain"
  attributes="$(tm capture-pane -p -e -N -t t | python3 "$HERE/pane_cells.py" attributes)"
  for a in $attributes; do
    case "$a" in
      5) fail "$label: something blinks" ;;
      3[0-8] | 4[0-8] | 9[0-7] | 10[0-7]) fail "$label: a colour reached the terminal (SGR $a)" ;;
    esac
  done
  press Escape
  expect_exit 0
  echo "ok: $label: bars, field and match in reverse video, the highlight bold, no colour, no blink"
done
