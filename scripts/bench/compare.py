#!/usr/bin/env python3
"""zine80 against less, side by side, in one run.

Both programs show the shipped issue in a pseudo-terminal of 80 x 25 with
TERM=xterm-256color: zine80 as it is packed, less the same body as UTF-8
(the issue's raw bytes through the code page 437 glyphs, without the style
codes and hidden link targets that zine80 does not show). For each the
script measures the time from start to the first complete frame (median of
11 starts, the two programs' starts in turn; complete: the output went
quiet), also less what a trivial static program's start takes, measured
alongside (when a C compiler can build one; also built with musl-gcc where
that is installed, a line under the table tells both), the bytes the terminal receives
per Down over 1,100 Downs, per PgDn over 45 PgDns and for a Find of a word
near the end, and the peak resident memory (VmHWM, read while the program
runs). Every key's output is let settle before the next key goes.

The figures of Google Benchmark (a JSON file of zine80_bench) and the size of
the stripped zine80 join the same table, which is printed at the end with the
ratio zine80 / less and the target of each figure. With --page the web
edition's figures (web_figures.py) join it, with --studio the studio's
(studio_figures.py: the rebuild of a 60 KB source to its first screen).
"""

import argparse
import fcntl
import json
import os
import re
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

COLS, ROWS = 80, 25
DOWN = b"\x1bOB"  # SS3 B: what a terminal in keypad mode sends, as less asks
PGDN = b"\x1b[6~"
DOWNS, PGDNS, STARTS = 1100, 45, 11
FIND_WORD = "throughout"

# Code page 437 glyphs of 01h..1Fh and 7Fh, as the PC's video ROM draws them;
# the rest are Python's cp437 table, 00h and FFh blank.
LOW_GLYPHS = " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
STYLE_CODES = {3, 4, 5, 6, 16, 17}
LINK_MARK = 15


def fail(message):
    print("bench: " + message, file=sys.stderr)
    sys.exit(1)


def body_as_utf8(raw):
    """The body (after the header line) as zine80 shows it, in UTF-8."""
    lines = raw.split(b"\r")
    if lines and lines[0][:1] in (b"#", b"f", b"p"):
        lines = lines[1:]
    if lines and lines[-1] == b"":
        lines = lines[:-1]
    out = []
    for line in lines:
        text = []
        i = 0
        while i < len(line):
            b = line[i]
            if b == LINK_MARK:
                i += 1
                while i < len(line) and chr(line[i]).isdigit():
                    i += 1
                continue
            i += 1
            if b in STYLE_CODES:
                continue
            if b == 9:
                text.append("\t")
            elif b == 0 or b == 0xFF:
                text.append(" ")
            elif b < 0x20:
                text.append(LOW_GLYPHS[b])
            elif b == 0x7F:
                text.append("⌂")
            else:
                text.append(bytes([b]).decode("cp437"))
        out.append("".join(text))
    return "\n".join(out) + "\n"


class Session:
    """One program in a pseudo-terminal of 80 x 25."""

    def __init__(self, argv, env):
        self.fd, slave = os.openpty()
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, 0, 0))
        name = os.ttyname(slave)
        # posix_spawn (vfork-like) adds far less to the start than a fork of
        # this interpreter would. In a new session, opening the terminal makes
        # it the program's controlling terminal (less reads keys from it).
        actions = [(os.POSIX_SPAWN_OPEN, 0, name, os.O_RDWR, 0),
                   (os.POSIX_SPAWN_DUP2, 0, 1), (os.POSIX_SPAWN_DUP2, 0, 2)]
        self.started = time.monotonic()
        self.pid = os.posix_spawn(argv[0], argv, env, file_actions=actions, setsid=True)
        os.close(slave)
        self.received = 0
        self.last_byte_at = None
        self.peak_kib = 0

    def read_until_quiet(self, quiet_s, first_wait_s=2.0):
        """Reads until no byte came for quiet_s (after the first byte, or
        after first_wait_s when none comes); the bytes read."""
        count = 0
        deadline = time.monotonic() + first_wait_s
        while True:
            timeout = quiet_s if count else max(0.0, deadline - time.monotonic())
            ready, _, _ = select.select([self.fd], [], [], timeout)
            if not ready:
                break
            try:
                data = os.read(self.fd, 65536)
            except OSError:
                break
            if not data:
                break
            count += len(data)
            self.last_byte_at = time.monotonic()
        self.received += count
        self.note_memory()
        return count

    def send(self, keys, quiet_s):
        os.write(self.fd, keys)
        return self.read_until_quiet(quiet_s)

    def note_memory(self):
        try:
            with open("/proc/%d/status" % self.pid) as f:
                for line in f:
                    if line.startswith("VmHWM:"):
                        self.peak_kib = max(self.peak_kib, int(line.split()[1]))
        except OSError:
            pass

    def close(self, quit_keys):
        self.note_memory()
        try:
            os.write(self.fd, quit_keys)
        except OSError:
            pass
        deadline = time.monotonic() + 3
        while time.monotonic() < deadline:
            try:
                select.select([self.fd], [], [], 0.05)
                os.read(self.fd, 65536)
            except OSError:
                pass
            pid, _ = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                break
        else:
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
        os.close(self.fd)


class Program:
    def __init__(self, name, argv, env, quit_keys, find_keys):
        self.name, self.argv, self.env = name, argv, env
        self.quit_keys, self.find_keys = quit_keys, find_keys
        self.peak_kib = 0

    def start(self):
        session = Session(self.argv, self.env)
        session.read_until_quiet(0.3, first_wait_s=5)
        if session.received == 0:
            session.close(self.quit_keys)
            fail("%s showed nothing in 5 s" % self.name)
        return session

    def finish(self, session):
        session.close(self.quit_keys)
        self.peak_kib = max(self.peak_kib, session.peak_kib)

    def first_frame(self):
        """One start: the time to its first complete frame (ms) and the
        bytes of that frame."""
        session = self.start()
        ms = (session.last_byte_at - session.started) * 1000
        self.finish(session)
        return ms, session.received

    def per_key(self, key, count):
        session = self.start()
        total = 0
        silent = 0
        for _ in range(count):
            n = session.send(key, 0.02)
            total += n
            silent += n == 0
        self.finish(session)
        if silent:
            fail("%s sent nothing for %d of %d keys %r: the document is too short "
                 "for the measurement" % (self.name, silent, count, key))
        return total / count

    def find(self):
        session = self.start()
        total = 0
        for key in self.find_keys:
            total += session.send(key, 0.05 if key != b"\r" else 0.3)
        self.finish(session)
        return total


def first_frames_ms(programs):
    """The median start to first frame (ms) of each program, their starts
    taken in turn, so that a machine busy for a while weighs on each alike."""
    times = [[] for _ in programs]
    for _ in range(STARTS):
        for i, program in enumerate(programs):
            times[i].append(program.first_frame()[0])
    return [statistics.median(t) for t in times]


# A program that does nothing but start, send as many bytes as the reader's
# first frame in one write and wait for a line: what a start costs whatever
# the program does (spawning, the kernel's exec of a static executable,
# the pseudo-terminal, this script's reading).
TRIVIAL_PROGRAM = r"""
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
int main(int argc, char** argv) {
  static char frame[1 << 16];
  size_t n = argc > 1 ? (size_t)atoi(argv[1]) : 0;
  if (n > sizeof frame) n = sizeof frame;
  memset(frame, 'x', n);
  if (write(1, frame, n) < 0) return 1;
  char c;
  while (read(0, &c, 1) == 1 && c != '\n') {
  }
  return 0;
}
"""


def trivial_program(folder, frame_bytes, env, compilers=("cc", "gcc", "clang"), name="trivial"):
    """TRIVIAL_PROGRAM built static in `folder` by the first of `compilers`
    found, or None without one that can link statically."""
    cc = next(filter(None, map(shutil.which, compilers)), None)
    if cc is None:
        return None
    source = os.path.join(folder, name + ".c")
    with open(source, "w") as f:
        f.write(TRIVIAL_PROGRAM)
    binary = os.path.join(folder, name)
    if subprocess.run([cc, "-O2", "-static", "-o", binary, source],
                      capture_output=True).returncode != 0:
        return None
    return Program(name + " program", [binary, str(frame_bytes)], dict(env), b"\n", [])


def needs_loader(path):
    """Whether the ELF executable names a program interpreter (PT_INTERP),
    that is, needs shared libraries loaded."""
    with open(path, "rb") as f:
        elf = f.read()
    if elf[:4] != b"\x7fELF" or elf[4] != 2:
        fail("%s is not a 64-bit ELF executable" % path)
    phoff, = struct.unpack_from("<Q", elf, 0x20)
    phentsize, phnum = struct.unpack_from("<HH", elf, 0x36)
    for i in range(phnum):
        p_type, = struct.unpack_from("<I", elf, phoff + i * phentsize)
        if p_type == 3:
            return True
    return False


def google_benchmark_rows(path):
    with open(path) as f:
        data = json.load(f)
    names = {
        "BM_BuildLineIndex": "BuildLineIndex, 63,000-byte body",
        "BM_PaintPage": "PaintPage",
        "BM_FindThatFails": "Find that fails, 63,000 bytes",
        "BM_FindThatFailsWorstCase": "Find that fails, worst case",
        "BM_KeyDecoder": "key decoder, per 1,000 bytes",
        "BM_LookUpTerminfo": "terminfo look-up, xterm-256color",
    }
    rows = []
    for b in data.get("benchmarks", []):
        name = b["name"]
        if name not in names:
            continue
        if b.get("error_occurred"):
            rows.append((names[name], "error: " + b.get("error_message", "?"), "", "", "", ""))
            continue
        unit = b.get("time_unit", "ns")
        scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3}[unit]
        us = b["real_time"] * scale
        if name == "BM_KeyDecoder" and "bytes" in b:
            us = us * 1000 / b["bytes"]
        target, met = "", ""
        if name == "BM_FindThatFails":
            target, met = "< 50 us", "yes" if us < 50 else "NO"
        rows.append((names[name], "%.2f us" % us, "", "", target, met))
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--zine80", required=True, help="the packed reader")
    parser.add_argument("--pack", required=True, help="zine80-pack, to read the issue back")
    parser.add_argument("--benchmark-json", help="zine80_bench's --benchmark_out file")
    parser.add_argument("--page", help="the web edition of the issue (zine80.html)")
    parser.add_argument("--studio", help="the studio (zine80-studio.html), with --issue-source")
    parser.add_argument("--issue-source", help="the issue's source, for the studio's 60 KB source")
    args = parser.parse_args()

    less = shutil.which("less")
    if less is None:
        fail("less is not installed; install it (apt-get install less) to compare")
    for path in (args.zine80, args.pack):
        if not os.access(path, os.X_OK):
            fail("%s is not an executable; build it first" % path)

    notes = []
    folder = tempfile.mkdtemp(prefix="zine80-bench.")
    try:
        raw_path = os.path.join(folder, "issue.raw")
        done = subprocess.run([args.pack, "--extract", "--raw", args.zine80, "-o", raw_path],
                              capture_output=True, text=True)
        if done.returncode != 0:
            fail("cannot read the issue out of %s: %s" % (args.zine80, done.stderr.strip()))
        with open(raw_path, "rb") as f:
            body = body_as_utf8(f.read())
        text_path = os.path.join(folder, "issue.txt")
        with open(text_path, "w", encoding="utf-8") as f:
            f.write(body)
        lines = body.split("\n")
        hits = [i for i, line in enumerate(lines) if FIND_WORD in line.lower()]
        if len(hits) != 1 or hits[0] < len(lines) * 0.9:
            fail("the word '%s' must stand once, near the end of the issue" % FIND_WORD)

        base = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": folder,
                "TERM": "xterm-256color", "LANG": "C.UTF-8"}
        zine80 = Program("zine80", [os.path.abspath(args.zine80)], dict(base), b"\x1b",
                         [b"F"] + [bytes([c]) for c in FIND_WORD.encode()] + [b"\r"])
        less_env = dict(base, LESSCHARSET="utf-8", LESSHISTFILE="-")
        lessp = Program("less", [less, text_path], less_env, b"q",
                        [b"/"] + [bytes([c]) for c in FIND_WORD.encode()] + [b"\r"])

        figures = []
        frame_bytes = zine80.first_frame()[1]
        trivial = trivial_program(folder, frame_bytes, base)
        # The same program on musl, where musl-gcc is installed: how much of
        # a start is the C library's own (glibc's static start asks the
        # processor about itself some forty times, each a trap on a virtual
        # machine).
        small_libc = trivial and trivial_program(folder, frame_bytes, base, ("musl-gcc",),
                                                 "trivial-musl")
        extra = [p for p in (trivial, small_libc) if p]
        starts = first_frames_ms([zine80, lessp] + extra)
        figures.append(("start to first frame", starts[0], starts[1], "ms", 0.35))
        if trivial:
            # The same starts less what starting costs any program.
            figures.append(("start beyond a trivial program's (%.2f ms)" % starts[2],
                            starts[0] - starts[2], starts[1] - starts[2], "ms", 0.35))
        if small_libc:
            notes.append("a trivial static program starts in %.2f ms with glibc, %.2f ms with "
                         "musl (%.2f x less's start)" % (starts[2], starts[3],
                                                         starts[3] / starts[1]))
        for label, measure, unit, target in (
                ("bytes per Down (1,100)", lambda p: p.per_key(DOWN, DOWNS), "B", 0.8),
                ("bytes per PgDn (45)", lambda p: p.per_key(PGDN, PGDNS), "B", 0.95),
                ("bytes for the Find", lambda p: p.find(), "B", 0.4)):
            z, l = measure(zine80), measure(lessp)
            figures.append((label, z, l, unit, target))
        figures.append(("peak resident memory", zine80.peak_kib, lessp.peak_kib, "KiB", 0.5))
    finally:
        shutil.rmtree(folder, ignore_errors=True)

    rows = []
    for label, z, l, unit, target in figures:
        ratio = z / l if l else float("inf")
        fmt = "%.2f %s" if unit == "ms" else "%.1f %s" if unit == "B" else "%d %s"
        rows.append((label, fmt % (z, unit), fmt % (l, unit), "%.2f" % ratio,
                     "<= %.2f x less" % target, "yes" if ratio <= target else "NO"))

    stripped = os.path.join(tempfile.gettempdir(), "zine80-stripped.%d" % os.getpid())
    strip = shutil.which("strip")
    if strip:
        subprocess.run([strip, "-o", stripped, args.zine80], check=True)
        size = os.path.getsize(stripped)
        os.unlink(stripped)
        static = not needs_loader(args.zine80)
        rows.append(("zine80 stripped size", "%d KiB" % (size // 1024),
                     "static" if static else "DYNAMIC", "", "<= 1024 KiB, static",
                     "yes" if size <= 1 << 20 and static else "NO"))
    if args.benchmark_json:
        rows += google_benchmark_rows(args.benchmark_json)
    if args.page:
        sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
        import web_figures
        for label, value, target, met in web_figures.measure(args.page):
            rows.append((label, value, "", "", target, "yes" if met else "NO"))
    if args.studio and args.issue_source:
        sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
        import studio_figures
        for label, value, target, met in studio_figures.measure(args.studio, args.issue_source):
            rows.append((label, value, "", "", target, "yes" if met else "NO"))

    header = ("figure", "zine80", "less", "ratio", "target", "met")
    widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(len(header))]
    line = "+".join("-" * (w + 2) for w in widths)
    print()
    print("| " + " | ".join(h.ljust(w) for h, w in zip(header, widths)) + " |")
    print("|" + line + "|")
    for r in rows:
        print("| " + " | ".join(str(c).ljust(w) for c, w in zip(r, widths)) + " |")
    for note in notes:
        print(note)


if __name__ == "__main__":
    main()
