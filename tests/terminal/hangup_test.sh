#!/usr/bin/env bash
# A terminal that closes under the viewer (its reads end with EIO) ends the
# program at once, with the exit code of a hang-up, and no busy loop.
source "$(dirname "$0")/lib.sh"

numbered_document "$WORK/doc.txt" "Hang-up test" 30
make_viewer "$WORK/viewer" "$WORK/doc.txt"
result="$(python3 "$HERE/pty_bytes.py" "$WORK/viewer" down hangup)" || fail "the pty helper failed: $result"
[ "$(tail -1 <<<"$result")" = "exit 129" ] || fail "after the terminal closed: $(tail -1 <<<"$result")"
echo "ok: the closed terminal ended the viewer with 129"
