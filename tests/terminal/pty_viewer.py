"""A viewer in a pseudo-terminal of its own, for the scripts that read the
bytes it sends (pty_bytes.py, pty_ways_out.py, pty_signals.py)."""
import fcntl
import os
import resource
import select
import signal
import struct
import subprocess
import termios
import time


def default_signals(file_size=None):
    """For the child before it runs the viewer: every signal's disposition
    back to the default and none blocked, whatever the test inherited (a
    shell that started it in the background ignores SIGINT and SIGQUIT);
    with file_size, RLIMIT_FSIZE (bytes) as `ulimit -f` sets it."""
    for sig in range(1, signal.NSIG):
        if sig in (signal.SIGKILL, signal.SIGSTOP):
            continue
        try:
            signal.signal(sig, signal.SIG_DFL)
        except (OSError, ValueError):
            pass  # numbers that name no signal, or that the C library keeps
    signal.pthread_sigmask(signal.SIG_SETMASK, [])
    if file_size is not None:
        resource.setrlimit(resource.RLIMIT_FSIZE, (file_size, file_size))


def start_viewer(viewer, rows=25, cols=80, env=None, cwd=None, file_size=None):
    """Starts viewer on a new pseudo-terminal of rows x cols, set before it
    starts so that its first look sees it, with default signal dispositions;
    returns (master fd, process). `env` adds to PATH and TERM. The
    terminal's settings before the start are in process.settings_before."""
    master, slave = os.openpty()
    fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
    environment = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TERM": "xterm-256color"}
    environment.update(env or {})
    settings = termios.tcgetattr(slave)
    child = subprocess.Popen([viewer], stdin=slave, stdout=slave, stderr=slave,
                             env=environment, cwd=cwd, start_new_session=True,
                             preexec_fn=lambda: default_signals(file_size))
    child.settings_before = settings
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


def read_until(fd, text, limit=10.0):
    """What fd sends up to and including the first `text` (bytes), or None
    (with what came, in read_until.last) when it has not come within `limit`
    seconds or fd closed."""
    out = b""
    end = time.monotonic() + limit
    while text not in out:
        left = end - time.monotonic()
        if left <= 0:
            read_until.last = out
            return None
        ready, _, _ = select.select([fd], [], [], left)
        if not ready:
            continue
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            chunk = b""
        if not chunk:
            read_until.last = out
            return None
        out += chunk
    return out
