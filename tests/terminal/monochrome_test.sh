#!/usr/bin/env bash
# Without colours (NO_COLOR set, or a terminal with none) the machine is a
# monochrome adapter: no colour ever reaches the terminal, and attributes
# show with their monochrome meanings (70h reverse video, 0Eh intense).
source "$(dirname "$0")/lib.sh"

printf '#Scheme test\nPlain text \003bold\004 after\nSecond line\n' >"$WORK/doc.txt"
make_viewer "$WORK/viewer" "$WORK/doc.txt"
start_pane

e=$'\e['
# environment | row | what the row holds (scheme 0: normal 07h, highlight 0Eh, bar 70h)
cases=(
  "NO_COLOR=1|1|${e}7mScheme test"
  "NO_COLOR=1|2|${e}1mbold"
  "TERM=dumb|1|${e}7mScheme test"
  "TERM=dumb|2|${e}1mbold"
)

for entry in "${cases[@]}"; do
  IFS='|' read -r environment row part <<<"$entry"
  clear_pane
  run_viewer "env $environment '$WORK/viewer' 0"
  wait_for_viewer
  wait_for_text "Second line"
  line="$(screen_escapes_row "$row")"
  [[ "$line" == *"$part"* ]] || fail "$environment: row $row lacks $(cat -v <<<"$part"): $(cat -v <<<"$line")"
  # Colour parameters: 30-38, 40-48, 90-97, 100-107 (39 and 49 are the
  # terminal's own default colours).
  if screen_escapes | grep -qE $'\e''\[([0-9]+;)*(3[0-8]|4[0-8]|9[0-7]|10[0-7])[;m]'; then
    fail "$environment: colours reached the terminal: $(screen_escapes | grep -m1 -E $'\e''\[([0-9]+;)*(3[0-8]|4[0-8]|9[0-7]|10[0-7])[;m]' | cat -v)"
  fi
  press Escape
  expect_exit 0
  echo "ok: $environment, row $row"
done
