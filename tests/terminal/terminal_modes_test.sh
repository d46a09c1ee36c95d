#!/usr/bin/env bash
# While the viewer runs the mouse wheel sends Up and Down (alternate scroll,
# DECSET 1007) and the window title is saved on the title stack; every way
# out (Esc, Ctrl-C, SIGTERM, SIGHUP, a stop and a continue then Esc) turns
# the wheel back, takes the saved title back and resets the colours and
# the scroll region.
source "$(dirname "$0")/lib.sh"

numbered_document "$WORK/doc.txt" "Modes test" 60
make_viewer "$WORK/viewer" "$WORK/doc.txt"

# ending | exit code
cases=("esc|0" "ctrl-c|255" "term|143" "hup|129" "stop-cont-esc|0")
for entry in "${cases[@]}"; do
  IFS='|' read -r ending code <<<"$entry"
  python3 "$HERE/pty_ways_out.py" "$WORK/viewer" "$ending" >"$WORK/state" 2>&1 \
    || fail "$ending: the helper failed: $(cat "$WORK/state")"
  want="running wheel on titles 1|exit $code|wheel off|titles 0|region reset|look reset"
  got="$(paste -sd'|' "$WORK/state")"
  [ "$got" = "$want" ] || fail "$ending: the terminal was left as \"$got\", not \"$want\""
  echo "ok: $ending leaves the wheel off, the title restored, colours and region reset"
done

