"""A viewer in a pseudo-terminal of its own, for the scripts that read the
bytes it sends (pty_bytes.py, pty_ways_out.py)."""
import fcntl
import os
import select
import struct
import subprocess
import termios
import time


def start_viewer(viewer, rows=25, cols=80):
    """Starts viewer on a new pseudo-terminal of rows x cols, set before it
    starts so that its first look sees it; returns (master fd, process)."""
    master, slave = os.openpty()
    fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TERM": "xterm-256color"}
    child = subprocess.Popen([viewer], stdin=slave, stdout=slave, stderr=slave, env=env,
                             start_new_session=True)
    os.close(slave)
    return master, child


def read_until_quiet(fd, quiet=0.3, limit=5.0):
    """What fd sends until it has been quiet for `quiet` seconds (or closed),
    for at most `limit` seconds."""
    out = b""
    end = time.monotonic() + limit
    while time.monotonic() < end:
        ready, _, _ = select.select([fd], [], [], quiet)
        if not ready:
            break
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            break
        if not chunk:
            break
        out += chunk
    return out
