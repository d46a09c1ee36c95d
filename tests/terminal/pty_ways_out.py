#!/usr/bin/env python3
"""Runs a viewer in an 80 x 25 pseudo-terminal, ends it one way and tells
what it left switched in the terminal.

  pty_ways_out.py VIEWER esc|ctrl-c|term|hup|stop-cont-esc

Prints the state of the wheel and the title stack once the first screen
has settled ("running wheel on titles 1"), then "exit <code>", then one line
per setting, its state after the last sequence that touched it: "wheel
on|off" (DECSET 1007), "titles <pushed - popped>" (the xterm title stack),
"region reset|set" (the scroll region), "look reset|set" (SGR).
"""
import os
import re
import signal
import subprocess
import sys

from pty_viewer import read_until_quiet, start_viewer


def wheel_state(out):
    wheel = re.findall(rb"\x1b\[\?1007([hl])", out)
    return "on" if wheel and wheel[-1] == b"h" else "off"


def titles(out):
    return out.count(b"\x1b[22;0t") - out.count(b"\x1b[23;0t")


def main(viewer, ending):
    master, child = start_viewer(viewer)
    out = read_until_quiet(master)
    print("running wheel", wheel_state(out), "titles", titles(out))
    if ending == "stop-cont-esc":
        child.send_signal(signal.SIGTSTP)
        out += read_until_quiet(master)
        child.send_signal(signal.SIGCONT)
        out += read_until_quiet(master)
    if ending in ("esc", "stop-cont-esc"):
        os.write(master, b"\x1b")
    elif ending == "ctrl-c":
        os.write(master, b"\x03")
    else:
        child.send_signal({"term": signal.SIGTERM, "hup": signal.SIGHUP}[ending])
    try:
        code = child.wait(timeout=5)
    except subprocess.TimeoutExpired:
        child.kill()
        sys.exit("pty_ways_out.py: the viewer did not end")
    out += read_until_quiet(master, 0.1, 1.0)
    print("exit", code)
    print("wheel", wheel_state(out))
    print("titles", titles(out))
    regions = re.findall(rb"\x1b\[(\d*;?\d*)r", out)
    print("region", "reset" if regions and regions[-1] == b"" else "set")
    looks = re.findall(rb"\x1b\[([0-9;]*)m", out)
    print("look", "reset" if looks and looks[-1] in (b"", b"0") else "set")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
