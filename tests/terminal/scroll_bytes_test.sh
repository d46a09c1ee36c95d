#!/usr/bin/env bash
# One line down or up costs one row and a terminal scroll, not a repainted
# page: the bytes the terminal receives for the key are counted.
source "$(dirname "$0")/lib.sh"

limit=250  # a row of 80 cells with its attributes and a scroll fit in this
numbered_document "$WORK/doc.txt" "Scroll test" 60
make_viewer "$WORK/viewer" "$WORK/doc.txt"
python3 "$HERE/pty_bytes.py" "$WORK/viewer" down down up >"$WORK/counts" \
  || fail "the byte counter failed: $(cat "$WORK/counts")"
while read -r key bytes scroll; do
  case "$key" in
    exit) [ "$bytes" = 0 ] || fail "the viewer ended with $bytes after Esc" ;;
    *)
      [ "$scroll" = scroll ] || fail "$key was not sent as a terminal scroll"
      [ "$bytes" -lt "$limit" ] || fail "$key cost $bytes bytes, $limit or more"
      echo "ok: one $key: $bytes bytes"
      ;;
  esac
done <"$WORK/counts"
