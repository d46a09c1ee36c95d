#!/usr/bin/env python3
"""Runs a viewer under strace in an 80 x 25 pseudo-terminal and tells how
it started.

  pty_start.py VIEWER [NAME=VALUE...]

The NAME=VALUE pairs join the viewer's environment (PATH and TERM, as
pty_viewer gives them). After the first screen has settled, Esc ends the
viewer. Printed, one a line:
  open PATH      each file named as TERM that the viewer opened, or tried
                 to, in order
  writes N       the writes to the terminal before the viewer read a key
  leaving N      the writes to the terminal after it read the Esc
  received N     the bytes the terminal received meanwhile
  entry yes|no   whether the alternate screen was taken before the frame
  frame yes|no   whether they end a synchronized frame (a whole screen)
  exit N         the viewer's exit code
"""
import os
import re
import subprocess
import sys
import tempfile

from pty_viewer import read_until_quiet, start_viewer

ALT_SCREEN = b"\x1b[?1049h"
FRAME_BEGIN = b"\x1b[?2026h"
FRAME_END = b"\x1b[?2026l"


def main(args):
    if not args:
        sys.exit("usage: pty_start.py VIEWER [NAME=VALUE...]")
    env = dict(pair.split("=", 1) for pair in args[1:])
    term = env.get("TERM", "xterm-256color")
    # A sanitizer build's leak check cannot run under a tracer (it ends the
    # program with 1); the other checks can.
    env.setdefault("ASAN_OPTIONS", "detect_leaks=0")
    strace = subprocess.run(["sh", "-c", "command -v strace"], capture_output=True, text=True)
    if strace.returncode != 0:
        sys.exit("pty_start.py: strace is not installed (scripts/test-deps.sh installs it)")
    with tempfile.TemporaryDirectory() as folder:
        log = os.path.join(folder, "trace")
        wrapper = os.path.join(folder, "traced")
        # One program for start_viewer to run: strace, which runs the viewer.
        with open(wrapper, "w") as f:
            f.write('#!/bin/sh\nexec %s -qq -s 0 -o "%s" -e trace=open,openat,write,read "%s"\n'
                    % (strace.stdout.strip(), log, args[0]))
        os.chmod(wrapper, 0o755)
        master, child = start_viewer(wrapper, env=env)
        first = read_until_quiet(master, quiet=0.5, limit=20)
        os.write(master, b"\x1b")
        try:
            code = child.wait(timeout=20)
        except subprocess.TimeoutExpired:
            child.kill()
            sys.exit("pty_start.py: the viewer did not end after Esc")
        os.close(master)
        with open(log) as f:
            calls = f.read().splitlines()
    writes = 0
    first_read = next((i for i, call in enumerate(calls) if call.startswith("read(0,")),
                      len(calls))
    for call in calls[:first_read]:
        opened = re.match(r'open(?:at)?\((?:AT_FDCWD, )?"([^"]*)"', call)
        if opened and opened.group(1).endswith("/" + term):
            print("open " + opened.group(1))
        if call.startswith("write(1,"):
            writes += 1
    print(f"writes {writes}")
    print(f"leaving {sum(call.startswith('write(1,') for call in calls[first_read:])}")
    print(f"received {len(first)}")
    entry = ALT_SCREEN in first and first.find(ALT_SCREEN) < first.find(FRAME_BEGIN)
    print(f"entry {'yes' if entry else 'no'}")
    print(f"frame {'yes' if first.endswith(FRAME_END) else 'no'}")
    print(f"exit {code}")


if __name__ == "__main__":
    main(sys.argv[1:])
