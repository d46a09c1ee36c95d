#!/usr/bin/env python3
"""Runs a viewer in an 80 x 25 pseudo-terminal and counts what it sends.

  pty_bytes.py VIEWER KEY...

KEY is down, up, pgdn or pgup. After the first screen has settled, each key is
typed and the bytes that come back until the output rests are counted; one
line per key: "<key> <bytes> scroll|noscroll". Esc then ends the viewer, and
the last line is "exit <code>". The last KEY may be "hangup" instead: the
terminal closes under the viewer, which must end by itself within a few
seconds ("exit <code>", or "still running" after which it is killed).
"""
import os
import subprocess
import sys

from pty_viewer import read_until_quiet, start_viewer

KEYS = {"down": b"\x1b[B", "up": b"\x1b[A", "pgdn": b"\x1b[6~", "pgup": b"\x1b[5~"}


def main(args):
    keys = args[1:]
    hangup = bool(keys) and keys[-1] == "hangup"
    if hangup:
        keys = keys[:-1]
    if len(args) < 2 or any(k not in KEYS for k in keys):
        sys.exit("usage: pty_bytes.py VIEWER " + "|".join(KEYS) + "... [hangup]")
    master, child = start_viewer(args[0])
    first = read_until_quiet(master)
    if not first:
        child.kill()
        sys.exit("pty_bytes.py: the viewer showed nothing")
    for key in keys:
        os.write(master, KEYS[key])
        out = read_until_quiet(master)
        # A scroll: delete or insert line, or a line feed on the bottom margin
        # or a reverse index on the top margin of a scroll region.
        scroll = any(s in out for s in (b"\x1b[M", b"\x1b[L", b"\n", b"\x1bM"))
        print(f"{key} {len(out)} {'scroll' if scroll else 'noscroll'}", flush=True)
    if hangup:
        os.close(master)
        try:
            print(f"exit {child.wait(timeout=5)}")
        except subprocess.TimeoutExpired:
            child.kill()
            print("still running")
        return
    os.write(master, b"\x1b")
    try:
        code = child.wait(timeout=5)
    except subprocess.TimeoutExpired:
        child.kill()
        sys.exit("pty_bytes.py: the viewer did not end after Esc")
    print(f"exit {code}")


if __name__ == "__main__":
    main(sys.argv[1:])
