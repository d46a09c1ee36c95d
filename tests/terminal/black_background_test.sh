#!/usr/bin/env bash
# Every cell of the screen is drawn in its own background colour: the PC's
# black is sent as black, never left to the terminal's default background,
# on the first page, after PgDn and after End, at 16, 256 and 24-bit colour.
source "$(dirname "$0")/lib.sh"

lines="$(python3 "$HERE/document_block.py" lines "$VIEWER")" || fail "cannot count the issue's lines"
start_pane
# environment of the viewer | the depth it gives
cases=(
  "TERM=xterm|16 colours"
  "TERM=xterm-256color|256 colours"
  "COLORTERM=truecolor|24-bit colour"
  "TERM=no-such-terminal|an unknown terminal (16 colours, spaces for erasing)"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r environment depth <<<"$entry"
  clear_pane
  run_viewer "env $environment '$VIEWER'"
  wait_for_viewer
  wait_for_text "L:"
  for key in - PgDn End; do
    if [ "$key" != - ]; then
      press "$key"
      # PgDn shows lines 23..45, End the last page.
      case "$key" in PgDn) wait_for_line_number 45 ;; End) wait_for_line_number "$lines" ;; esac
    fi
    holes="$(tm capture-pane -p -e -N -t t | python3 "$HERE/pane_cells.py" default-bg)"
    [ -z "$holes" ] || fail "$depth, after ${key/-/start}: $(wc -l <<<"$holes") cells on the default background, the first at row/column $(head -1 <<<"$holes")"
    echo "ok: $depth, after ${key/-/start}: every cell has its own background"
  done
  press Escape
  expect_exit 0
done
