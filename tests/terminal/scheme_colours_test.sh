#!/usr/bin/env bash
# A colour number on the command line picks a scheme: the bar, the text and
# the highlighted words take its colours, with attribute bit 7 as a bright
# background (never blinking) while the viewer runs.
source "$(dirname "$0")/lib.sh"

printf '#Scheme test\nPlain text \003bold\004 after\nSecond line\n' >"$WORK/doc.txt"
make_viewer "$WORK/viewer" "$WORK/doc.txt"
start_pane

white="38;2;255;255;255" yellow="38;2;255;255;85" black_fg="38;2;0;0;0"
on_black="48;2;0;0;0" on_blue="48;2;0;0;170" on_bright_blue="48;2;85;85;255"
e=$'\e['
# scheme | row | text | the parts the row must hold, in order, separated by ~
# (a blank shows only its background, so the space after a highlighted word
# may go out in either colour)
cases=(
  # Scheme 7: normal 0Eh, highlight 0Fh, bar 1Fh.
  "7|1|Scheme test|${e}${white}m~${e}${on_blue}mScheme test"
  "7|2|Plain text bold after|${e}${yellow}m~${e}${on_black}mPlain text ~${e}${white}mbold~${e}${yellow}m~after"
  # Scheme 10: normal 1Fh, highlight 1Eh, bar 90h: black on bright blue.
  "10|1|Scheme test|${e}${black_fg}m~${e}${on_bright_blue}mScheme test"
  "10|2|Plain text bold after|${e}${white}m~${e}${on_blue}mPlain text ~${e}${yellow}mbold"
)

for entry in "${cases[@]}"; do
  IFS='|' read -r scheme row text parts <<<"$entry"
  clear_pane
  run_viewer "env COLORTERM=truecolor '$WORK/viewer' $scheme"
  wait_for_viewer
  wait_for_text "Second line"
  [ "$(screen_row "$row" | sed 's/ *$//')" = "$text" ] || fail "scheme $scheme row $row: $(screen_row "$row")"
  line="$(screen_escapes_row "$row")"
  rest="$line"
  IFS='~' read -r -a part_list <<<"$parts"
  for part in "${part_list[@]}"; do
    [[ "$rest" == *"$part"* ]] || fail "scheme $scheme row $row lacks $(cat -v <<<"$part") in order: $(cat -v <<<"$line")"
    rest="${rest#*"$part"}"
  done
  [[ "$line" == *"${e}5m"* ]] && fail "scheme $scheme row $row blinks: $(cat -v <<<"$line")"
  press Escape
  expect_exit 0
  echo "ok: scheme $scheme, row $row"
done
