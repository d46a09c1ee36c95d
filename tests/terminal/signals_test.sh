#!/usr/bin/env bash
# Every signal that ends the viewer gives the terminal back first: each of
# them while the viewer waits for a key, while it prints, and while it saves,
# in a pseudo-terminal with the signal dispositions reset to the default;
# then a save under a file-size limit (see pty_signals.py).
source "$(dirname "$0")/lib.sh"

numbered_document "$WORK/doc.txt" "Signals" 1500 f
make_viewer "$WORK/viewer" "$WORK/doc.txt"
mkdir "$WORK/run"
python3 "$HERE/pty_signals.py" "$WORK/viewer" "$WORK/run"
case $? in
  0) echo "PASS [$TEST_NAME]" ;;
  2) echo "SKIP [$TEST_NAME]: libvterm is missing (scripts/test-deps.sh installs libvterm-dev)" ;;
  *) fail "see above" ;;
esac
