#!/usr/bin/env bash
# The ending on libvterm itself, which brings back the pen and the cursor's
# visibility of the last cursor save when it leaves the alternate screen:
# every byte the viewer sends from its start to its end (Esc, SIGTERM), fed
# to libvterm, must leave the normal screen, the cursor shown and the pen
# reset. The same bytes without the resets after leaving the alternate
# screen must leave it dirty, or this test would not see the fault.
source "$(dirname "$0")/lib.sh"

# Bold and colours and a hidden cursor are in force at the renderer's
# cursor saves: the title, the bars, a Find's highlight.
{
  echo "#Libvterm ending"
  for ((i = 1; i <= 60; i++)); do printf 'Line %d with \006bold\005 text\n' "$i"; done
} >"$WORK/doc.txt"
make_viewer "$WORK/viewer" "$WORK/doc.txt"

result="$(cd "$HERE" && python3 - "$WORK/viewer" 2>&1 <<'PY'
import os, signal, sys
from pty_viewer import read_until, read_until_quiet, start_viewer
try:
    import vterm_state
    vterm_state.state_after(b"")
except OSError as error:
    print("SKIP", error)
    sys.exit(0)

for ending in ("Esc", "SIGTERM"):
    master, child = start_viewer(sys.argv[1])
    out = read_until(master, b"Line 1 with", 10) or b""
    for key in (b"\x1b[6~", b"f", b"bold\r", b"\x1b[B"):
        os.write(master, key)
        out += read_until_quiet(master, 0.2, 3)
    if ending == "Esc":
        os.write(master, b"\x1b")
    else:
        child.send_signal(signal.SIGTERM)
    code = child.wait(timeout=10)
    out += read_until_quiet(master, 0.2, 3)
    os.close(master)
    state = vterm_state.describe(vterm_state.state_after(out))
    # Without what follows the last 1049l but the title's pop.
    cut = out.rfind(b"\x1b[?1049l") + len(b"\x1b[?1049l")
    bare = vterm_state.describe(vterm_state.state_after(out[:cut] + b"\x1b[23;0t"))
    print(f"{ending}|{code}|{state}|{bare}|{out.count(bytes([27, 55]))}")
PY
)" || fail "the libvterm check failed: $result"
if [ "${result%% *}" = SKIP ]; then
  echo "SKIP [$TEST_NAME]: libvterm cannot be loaded (${result#SKIP }); scripts/test-deps.sh installs libvterm-dev"
  exit 0
fi
clean="cursor shown, normal screen, pen reset"
while IFS='|' read -r ending code state bare saves; do
  want=0
  [ "$ending" = SIGTERM ] && want=143
  [ "$code" = "$want" ] || fail "$ending: exit $code, not $want"
  [ "$state" = "$clean" ] || fail "$ending: libvterm is left with $state"
  [ "$saves" -gt 0 ] || fail "$ending: the viewer made no cursor save, so nothing is tested"
  [ "$bare" != "$clean" ] || fail "$ending: without the second reset libvterm is clean too ($bare): the check sees nothing"
  echo "ok: $ending (exit $code): $state on libvterm; without the resets after leaving: $bare"
done <<<"$result"
