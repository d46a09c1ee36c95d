#!/usr/bin/env bash
# The start, as strace sees it: everything before the first frame goes to
# the terminal in one write (the screen taken and the whole frame), so does
# everything that gives the terminal back after Esc, and the
# terminal's description is found with one open per folder of the search
# order up to the one that holds it.
source "$(dirname "$0")/lib.sh"

if ! command -v strace >/dev/null 2>&1; then
  echo "SKIP: strace is not installed (scripts/test-deps.sh installs it)"
  exit 0
fi

# A compiled description of the terminal zz-start: its names, 29 flags (bce
# set), 14 numbers (256 colours), no strings.
description() {
  mkdir -p "$(dirname "$1")"
  python3 - "$1" <<'EOF'
import struct, sys
names = b"zz-start|a terminal of the start test\0"
flags = bytes(28) + b"\1"
body = names + flags + (b"\0" if (len(names) + len(flags)) % 2 else b"")
numbers = [-1] * 13 + [256]
header = struct.pack("<6h", 0o432, len(names), len(flags), len(numbers), 0, 0)
open(sys.argv[1], "wb").write(header + body + struct.pack("<14h", *numbers))
EOF
}
description "$WORK/own/z/zz-start"
description "$WORK/home/.terminfo/z/zz-start"
description "$WORK/listed/z/zz-start"
description "$WORK/hex/7a/zz-start"
mkdir -p "$WORK/empty" "$WORK/nohome"

# name | environment | the opens expected, in order (| between them)
cases=(
  "TERMINFO|TERMINFO=$WORK/own HOME=$WORK/home|$WORK/own/z/zz-start"
  "~/.terminfo|HOME=$WORK/home|$WORK/home/.terminfo/z/zz-start"
  "TERMINFO_DIRS|HOME=$WORK/nohome TERMINFO_DIRS=$WORK/empty::$WORK/listed|$WORK/nohome/.terminfo/z/zz-start|$WORK/empty/z/zz-start|$WORK/listed/z/zz-start"
  "the hex form only after every folder|TERMINFO=$WORK/hex HOME=$WORK/nohome|$WORK/hex/z/zz-start|$WORK/nohome/.terminfo/z/zz-start|/etc/terminfo/z/zz-start|/lib/terminfo/z/zz-start|/usr/share/terminfo/z/zz-start|$WORK/hex/7a/zz-start"
)
# The system's own description of xterm-256color, where it has one: the
# folders before it are tried once each.
expected="$WORK/nohome/.terminfo/x/xterm-256color"
for dir in /etc/terminfo /lib/terminfo /usr/share/terminfo; do
  expected="$expected|$dir/x/xterm-256color"
  if [ -e "$dir/x/xterm-256color" ]; then
    cases+=("the system's folders|TERM=xterm-256color HOME=$WORK/nohome|$expected")
    break
  fi
done

for entry in "${cases[@]}"; do
  IFS='|' read -r name environment opens <<<"$entry"
  case "$environment" in *TERM=*) ;; *) environment="TERM=zz-start $environment" ;; esac
  # shellcheck disable=SC2086 # the environment is a list of NAME=VALUE words
  python3 "$HERE/pty_start.py" "$VIEWER" $environment >"$WORK/start" 2>&1 \
    || fail "$name: the start could not be traced: $(cat "$WORK/start")"
  got="$(grep '^open ' "$WORK/start" | cut -c6- | paste -sd'|')"
  [ "$got" = "$opens" ] \
    || fail "$name: the opens were
$(echo "$got" | tr '|' '\n')
not
$(echo "$opens" | tr '|' '\n')"
  grep -qx 'writes 1' "$WORK/start" \
    || fail "$name: $(grep '^writes' "$WORK/start") before the first key, not 1"
  grep -qx 'entry yes' "$WORK/start" || fail "$name: the screen was not taken before the frame"
  grep -qx 'frame yes' "$WORK/start" || fail "$name: the one write is no whole frame"
  grep -qx 'exit 0' "$WORK/start" || fail "$name: $(grep '^exit' "$WORK/start") after Esc"
  grep -qx 'leaving 1' "$WORK/start" \
    || fail "$name: $(grep '^leaving' "$WORK/start") writes to leave the screen, not 1"
  echo "ok: $name: $(grep -c '^open ' "$WORK/start") opens, $(grep '^received' "$WORK/start" | cut -d' ' -f2) bytes in one write"
done
