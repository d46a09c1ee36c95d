#!/usr/bin/env python3
"""Every signal that ends the viewer gives the terminal back first.

  pty_signals.py VIEWER WORK

VIEWER carries an issue that may be printed or saved ("f") and is long
enough that a print or a save into a slow FIFO lasts many seconds. WORK is
an empty folder. Each signal is sent to the viewer in a pseudo-terminal of
its own (signal dispositions reset to the default) while it waits for a key,
while it prints to a FIFO whose reader takes nothing, and while it saves into
a FIFO that is read slowly. Afterwards the terminal must be as a shell wants
it: its settings as before the start, and on libvterm (which is fed every
byte the viewer sent) the normal screen, the cursor shown, the pen reset,
auto-wrap on; and the status must be 128 + n for the signals that ask the
program to end, or the signal itself (or a sanitizer's report of it) for the
faults. Then a save under a file-size limit (`ulimit -f 4`): the limit shows
as "Out of disk space", and the viewer goes on.

Prints one "ok: ..." line per case; the first case that fails ends the run
with "FAIL: ..." and exit status 1. Exit status 2: libvterm is missing.
"""
import fcntl
import os
import re
import signal
import subprocess
import sys
import termios
import threading
import time

from pty_viewer import read_until, read_until_quiet, start_viewer

try:
    import vterm_state
    vterm_state.state_after(b"")
except OSError as error:
    print(f"libvterm cannot be loaded ({error}); scripts/test-deps.sh installs libvterm-dev")
    sys.exit(2)

END_SIGNALS = ["HUP", "INT", "QUIT", "TERM", "USR1", "USR2", "ALRM", "VTALRM", "PROF", "XCPU"]
FAULTS = ["SEGV", "BUS", "FPE", "ILL", "ABRT", "TRAP", "SYS"]


class Failure(Exception):
    pass


def expect(text, master, limit=10.0, what=""):
    out = read_until(master, text, limit)
    if out is None:
        raise Failure(f"{what}: {text!r} did not come within {limit} s; the last bytes: "
                      f"{read_until.last[-300:]!r}")
    return out


class SlowReader:
    """Reads the FIFO at `path` 256 bytes every 50 ms (about 5 KB/s), or,
    with rate 0, holds it open with a 4 KB pipe and reads nothing."""

    def __init__(self, path, rate):
        self.fd = os.open(path, os.O_RDONLY | os.O_NONBLOCK)
        fcntl.fcntl(self.fd, fcntl.F_SETPIPE_SZ, 4096)
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self.run, args=(rate,), daemon=True)
        self.thread.start()

    def run(self, rate):
        while not self.stop.wait(0.05):
            if rate:
                try:
                    os.read(self.fd, rate)
                except BlockingIOError:
                    pass

    def close(self):
        self.stop.set()
        self.thread.join()
        os.close(self.fd)


def situation_idle(master, work):
    return None


def follow(master, steps, what):
    """Types each key and waits for the text it brings."""
    for key, text in steps:
        os.write(master, key)
        expect(text, master, what=what)


def situation_printing(master, work):
    reader = SlowReader(os.path.join(work, "printer"), 0)
    follow(master, [(b"p", b"rinter or"), (b"p", b"Printing page length:"),
                    (b"\r", b"Pause after each page"), (b"n", b"PRINTING")], "printing")
    return reader


def situation_saving(master, work):
    reader = SlowReader(os.path.join(work, "slow"), 256)
    follow(master, [(b"p", b"rinter or"), (b"f", b"OUTFILE"), (b"slow\r", b"Overwrite"),
                    (b"y", b"SENDING TO FILE")], "saving")
    return reader


SITUATIONS = [("idle", situation_idle), ("printing", situation_printing),
              ("saving", situation_saving)]


def terminal_state(out):
    """libvterm's reading of the bytes, plus auto-wrap from the stream."""
    state = vterm_state.describe(vterm_state.state_after(out))
    wraps = re.findall(rb"\x1b\[\?7([hl])", out)
    return state + (", auto-wrap off" if wraps and wraps[-1] == b"l" else "")


def run_case(viewer, work, name, situation):
    sig = getattr(signal, "SIG" + name)
    env = {"ZINE80_PRINTER": os.path.join(work, "printer"),
           "ZINE80_PRINTER_TIMEOUT_MS": "60000"}
    master, child = start_viewer(viewer, env=env, cwd=work)
    reader = None
    try:
        out = expect(b"Line 1 of", master, what=situation.__name__)
        reader = situation(master, work)
        # The viewer is now in what the situation brought it to.
        time.sleep(0.3)
        out += read_until_quiet(master, 0.05, 0.5)
        child.send_signal(sig)
        try:
            code = child.wait(timeout=20)
        except subprocess.TimeoutExpired:
            child.kill()
            child.wait()
            raise Failure("did not end within 20 s")
        out += read_until_quiet(master, 0.2, 3.0)
        after = termios.tcgetattr(master)
    finally:
        if child.poll() is None:
            child.kill()
            child.wait()
        if reader is not None:
            reader.close()
        os.close(master)
    state = terminal_state(out)
    if state != vterm_state.CLEAN:
        raise Failure(f"the terminal was left with {state}")
    if after != child.settings_before:
        raise Failure("the terminal's settings were not restored")
    if name in END_SIGNALS:
        if code != 128 + sig:
            raise Failure(f"exit status {code}, not {128 + sig}")
        return f"exit {code}"
    if code == -sig:
        return f"ended by SIG{name}"
    sanitizer = re.search(rb"(Address|UndefinedBehavior|Memory|Thread)Sanitizer", out)
    if sanitizer and code > 0:
        return f"{sanitizer.group(0).decode()} reported it (exit {code})"
    raise Failure(f"status {code}: not ended by SIG{name}, and no sanitizer's report")


def file_size_limit(viewer, work):
    """A save under `ulimit -f 4`: "Out of disk space", the viewer goes on."""
    master, child = start_viewer(viewer, cwd=work, file_size=4096)
    try:
        out = expect(b"Line 1 of", master, what="file-size limit")
        for key, wanted in ((b"p", b"rinter or"), (b"f", b"OUTFILE"),
                            (b"limited.txt\r", b"Out of disk space")):
            os.write(master, key)
            out += expect(wanted, master, what="file-size limit")
        time.sleep(2.5)  # the message's two seconds
        if child.poll() is not None:
            raise Failure(f"file-size limit: the viewer ended ({child.returncode})")
        os.write(master, b"\x1b")
        code = child.wait(timeout=10)
        out += read_until_quiet(master, 0.2, 3.0)
    finally:
        if child.poll() is None:
            child.kill()
            child.wait()
        os.close(master)
    size = os.path.getsize(os.path.join(work, "limited.txt"))
    state = terminal_state(out)
    if code != 0 or state != vterm_state.CLEAN or not 0 < size <= 4096:
        raise Failure(f"file-size limit: exit {code}, {state}, {size} bytes saved")
    return f"exit 0 after Esc, {size} bytes saved"


def main(viewer, work):
    os.mkfifo(os.path.join(work, "printer"))
    os.mkfifo(os.path.join(work, "slow"))
    # PTY_SIGNALS_ONLY=idle|printing|saving runs one column of the table.
    only = os.environ.get("PTY_SIGNALS_ONLY")
    where = ""
    try:
        for situation_name, situation in SITUATIONS:
            if only and only != situation_name:
                continue
            for name in END_SIGNALS + FAULTS:
                where = f"SIG{name} while {situation_name}: "
                result = run_case(viewer, work, name, situation)
                print(f"ok: {where}terminal restored, {result}", flush=True)
        where = ""
        print(f"ok: a save under ulimit -f 4 says Out of disk space: "
              f"{file_size_limit(viewer, work)}")
    except Failure as failure:
        print(f"FAIL: {where}{failure}")
        sys.exit(1)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
