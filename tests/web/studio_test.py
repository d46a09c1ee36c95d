#!/usr/bin/env python3
"""The studio (build/zine80-studio.html) in headless chromium against the
native builder and the simulated PC: a source typed with faults gives the
diagnostics, header and facts of zine80-pack --check, and a click on one
puts the caret at its place; mended, the live screen equals zine80-sim
--png and its dump, and with each source option opens at the body line
that the caret's source line starts in the packed issue; the downloads
equal zine80-pack's outputs byte for byte (the source what was typed, the
PNG --preview's pixels) for the shipped
issue's source and the demo's; a file opened in each encoding of the list
gives what --check --encoding says, and a web page or a reader gives the
source that --extract gives; the work comes back after a reload; no
request, no console error; and a first start in Firefox where it is installed.
usage: studio_test.py BUILD_DIR"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser  # noqa: E402
import firefox  # noqa: E402
import page_test  # noqa: E402

BUILD = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else "build"
SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
STUDIO = os.path.join(BUILD, "zine80-studio.html")
PACK = os.path.join(BUILD, "zine80-pack")
T = "window.zine80StudioTest"

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, flush=True)
    return condition


def pack(args, cwd):
    return subprocess.run([PACK] + args, cwd=cwd, capture_output=True, timeout=60)


def read_rgba_png(data):
    """Width, height and RGB bytes of an 8-bit RGB or RGBA PNG (the browser's)."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat = 8, b""
    while pos < len(data):
        length = int.from_bytes(data[pos:pos + 4], "big")
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour = (int.from_bytes(body[0:4], "big"),
                                            int.from_bytes(body[4:8], "big"), body[8], body[9])
            assert depth == 8 and colour in (2, 6), "an 8-bit RGB or RGBA PNG"
        elif kind == b"IDAT":
            idat += body
    raw, size = zlib.decompress(idat), 4 if colour == 6 else 3
    stride, rows, previous = width * size, [], bytearray(width * size)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - size] if x >= size else 0
            b, c = previous[x], previous[x - size] if x >= size else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        previous = line
    pixels = b"".join(rows)
    return width, height, bytes(bytearray(pixels[i] for i in range(len(pixels)) if i % size != 3))


# --- The studio ------------------------------------------------------------------

def open_studio(b, fresh=False):
    b.open("file://" + STUDIO, ready=False)
    b.wait_for(f"{T} && {T}.ready()", 30)
    if fresh:
        b.evaluate("localStorage.clear()")
        b.open("file://" + STUDIO, ready=False)
        b.wait_for(f"{T} && {T}.ready()", 30)
    settle(b, 0)


def settle(b, builds):
    """Waits for build number `builds` + 1 and, when it built, its first screen."""
    b.wait_for(f"{T}.figures().length > {builds}", 20)
    b.wait_for(f"(() => {{ const f = {T}.figures(); const last = f[f.length - 1];"
               f" return !last.ok || last.shownMs !== null; }})()", 20)
    b.wait_for(f"!{T}.figures()[{T}.figures().length - 1].ok ||"
               f" {T}.frame().zine80Test.idle()", 20)
    return b.evaluate(f"{T}.figures().length")


def type_source(b, text, caret=0):
    """Selects all of the editor's text and types `text` in its place, then
    puts the caret at `caret` before the pause ends (the build opens the
    screen at its line)."""
    builds = b.evaluate(f"{T}.figures().length")
    b.evaluate("(() => { const s = document.getElementById('source'); s.focus(); s.select(); })()")
    b.call("Input.insertText", {"text": text})
    b.evaluate(f"document.getElementById('source').setSelectionRange({caret}, {caret})")
    return settle(b, builds)


def report(b):
    return b.evaluate("[document.getElementById('header-line').textContent,"
                      " Array.from(document.querySelectorAll('#diagnostics li:not(.none)'),"
                      " (li) => li.textContent), document.getElementById('facts').textContent]")


def expected_report(text_bytes, name, workdir, extra=()):
    path = os.path.join(workdir, name)
    with open(path, "wb") as f:
        f.write(text_bytes)
    out = pack(["--check"] + list(extra) + [name], workdir)
    stdout, stderr = out.stdout.decode(), out.stderr.decode()
    lines = stdout.split("\n")
    header = lines.pop(0) if lines and lines[0].startswith("header: ") else ""
    return [header, [line for line in stderr.split("\n") if line], "\n".join(lines).strip()]


def downloaded(b, button, name, timeout=20):
    """Clicks a download button and returns the bytes of the file saved as `name`."""
    path = os.path.join(b.downloads, name)
    if os.path.exists(path):
        os.remove(path)
    b.evaluate(f"document.getElementById('{button}').click()")
    deadline = time.monotonic() + timeout
    while not os.path.exists(path) or os.path.exists(path + ".crdownload"):
        b.pump(0.05)
        if time.monotonic() > deadline:
            raise browser.BrowserError(f"no download {name}")
    time.sleep(0.1)
    return open(path, "rb").read()


def frame_rgb(b):
    rgba = __import__("base64").b64decode(b.evaluate(
        f"(() => {{ const c = {T}.frame().document.getElementById('canvas');"
        " const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;"
        " let s = ''; for (let i = 0; i < d.length; i += 0x8000)"
        " s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000)); return btoa(s); })()"))
    return bytes(bytearray(rgba[i] for i in range(len(rgba)) if i % 4 != 3))


def open_file(b, path):
    builds = b.evaluate(f"{T}.figures().length")
    b.evaluate("document.getElementById('stale').textContent = ''")
    document = b.call("DOM.getDocument")["root"]["nodeId"]
    node = b.call("DOM.querySelector", {"nodeId": document, "selector": "#file"})["nodeId"]
    b.call("DOM.setFileInputFiles", {"nodeId": node, "files": [path]})
    deadline = time.monotonic() + 20
    while b.evaluate(f"{T}.figures().length") == builds and \
            b.evaluate("document.getElementById('stale').textContent") != "The file was not opened.":
        if time.monotonic() > deadline:
            raise browser.BrowserError(f"{path} was not opened")
        time.sleep(0.02)
    if b.evaluate(f"{T}.figures().length") > builds:
        settle(b, builds)


# --- The cases ---------------------------------------------------------------------

# A source with faults of several kinds, its warnings and its mended form.
FAULTY = ("p A faulty issue\n"
          "A line with {bogus} markup and a \u20ac sign.\n"
          "{link 1 99} goes nowhere; {b}left on\n"
          + "x" * 85 + "\n"
          "The last line.\n")
MENDED = ("p A mended issue\n"
          "A line with {b}markup{/b} and a {{brace}.\n"
          "{link 1 3} goes to the last line.\n"
          "The last line\u2500\u2500\u2500.\n")


def diagnostics_tests(b, workdir):
    type_source(b, FAULTY)
    expected = expected_report(FAULTY.encode(), "issue.txt", workdir)
    got = report(b)
    check(got == expected, f"the faults' report differs from zine80-pack --check\n--- studio\n{got}\n"
          f"--- zine80-pack\n{expected}")
    check(b.evaluate("!document.getElementById('stale').hidden"),
          "with faults the screen is marked as the last source that built")
    # A click on each message with a place puts the caret there.
    places = b.evaluate("Array.from(document.querySelectorAll('#diagnostics li[data-line]'),"
                        " (li) => [Number(li.dataset.line), Number(li.dataset.column)])")
    check(len(places) >= 3, f"the messages name their places: {places}")
    lines = FAULTY.split("\n")
    for i, (line, column) in enumerate(places):
        b.evaluate(f"document.querySelectorAll('#diagnostics li[data-line]')[{i}].click()")
        before = "\n".join(lines[:line - 1]) + ("\n" if line > 1 else "")
        at = len((before + lines[line - 1][:max(1, column) - 1]).encode("utf-16-le")) // 2
        caret = b.evaluate("document.getElementById('source').selectionStart")
        check(caret == at, f"a click on the message at {line}:{column} puts the caret at {caret}, not {at}")
        shown = b.evaluate("document.getElementById('position').textContent")
        check(shown == f"line {line}, column {max(1, column)}", f"the position shown is {shown!r}")
    # Mended: the screen is the reader's for this document.
    type_source(b, MENDED)
    check(report(b) == expected_report(MENDED.encode(), "issue.txt", workdir),
          "the mended source's report differs from zine80-pack --check")
    check(b.evaluate("document.getElementById('stale').hidden"), "a source that builds is shown as it is")
    exe = os.path.join(workdir, "mended")
    with open(os.path.join(workdir, "mended.txt"), "w", encoding="utf-8") as f:
        f.write(MENDED)
    pack(["mended.txt", "-o", exe], workdir)
    screen_equals_simulator(b, exe, workdir, "the mended source")
    # A colour scheme chosen: the reader's word for it.
    for scheme, words in (("7", ["7"]), ("", [])):
        b.evaluate(f"{T}.frame().zine80Old = true")
        b.evaluate(f"(() => {{ const s = document.getElementById('scheme'); s.value = '{scheme}';"
                   " s.dispatchEvent(new Event('change')); })()")
        b.wait_for(f"!{T}.frame().zine80Old && {T}.frame().zine80Test &&"
                   f" {T}.frame().zine80Test.idle()", 20)
        screen_equals_simulator(b, exe, workdir, f"the mended source in scheme {scheme or 'its own'}",
                                words=words)
    # An adapter chosen: the reader's picture on that adapter, and the
    # screen's PNG is that picture (a CGA's 640 x 400).
    for chosen, adapter in (("cga", "cga"), ("mono", "mono"), ("", "vga")):
        b.evaluate(f"{T}.frame().zine80Old = true")
        b.evaluate(f"(() => {{ const s = document.getElementById('adapter'); s.value = '{chosen}';"
                   " s.dispatchEvent(new Event('change')); })()")
        b.wait_for(f"!{T}.frame().zine80Old && {T}.frame().zine80Test &&"
                   f" {T}.frame().zine80Test.idle()", 20)
        sim_rgb = screen_equals_simulator(b, exe, workdir, f"the mended source on the {adapter} adapter",
                                          adapter=adapter)
        picture = read_rgba_png(downloaded(b, "get-png", "issue.png"))
        check(picture == sim_rgb, f"the screen's PNG on the {adapter} adapter is {picture[:2]}, "
              f"zine80-sim's {sim_rgb[:2]}, or their pixels differ")
    # The screen opens with the body line of the caret's source line on its
    # top text row, as zine80-sim --line does; on the header line at the top.
    text = MENDED + "".join(f"line {n}\n" for n in range(5, 60))
    with open(os.path.join(workdir, "long.txt"), "w", encoding="utf-8") as f:
        f.write(text)
    exe = os.path.join(workdir, "long")
    pack(["long.txt", "-o", exe], workdir)
    lines = text.split("\n")
    for source_line, body_line in ((1, 0), (2, 1), (30, 29), (len(lines), len(lines) - 1)):
        caret = sum(len(line) + 1 for line in lines[:source_line - 1])
        type_source(b, text, caret)
        screen_equals_simulator(b, exe, workdir, f"the caret on source line {source_line}",
                                line=body_line)


def option_tests(b, workdir):
    """Each source option the studio offers (those of the builder's --help)
    gives --check's report with that option."""
    offered = b.evaluate("Array.from(document.querySelectorAll('input[data-option]'))"
                         ".filter((c) => !c.parentElement.hidden).map((c) => c.dataset.option)")
    want = [o for o in ("--ascii", "--plain", "--wrap")
            if ("\n  " + o + " ") in pack(["--help"], workdir).stdout.decode()]
    check(offered == want, f"the studio offers {offered}, the builder has {want}")
    text = FAULTY + "A \u201cquoted\u201d word \u2014 and {braces} " + "word " * 20 + "\n"
    type_source(b, text)
    for option in offered:
        ticked = ["--plain", option] if option == "--wrap" else [option]
        builds = b.evaluate(f"{T}.figures().length")
        for o in ticked:
            b.evaluate(f"document.querySelector('input[data-option=\"{o}\"]').click()")
        settle(b, builds)
        expected = expected_report(text.encode(), "issue.txt", workdir, ticked)
        check(report(b) == expected, f"with {ticked} the report differs from zine80-pack --check's\n"
              f"--- studio\n{report(b)}\n--- zine80-pack\n{expected}")
        builds = b.evaluate(f"{T}.figures().length")
        for o in ticked:
            b.evaluate(f"document.querySelector('input[data-option=\"{o}\"]').click()")
        settle(b, builds)


def marked_lines(count, body):
    """Source lines 2 to `count`, each opening with its mark "S<n>:" and
    then `body(n)`, after a header line."""
    return "# Start lines\n" + "".join(f"S{n}: {body(n)}\n" for n in range(2, count + 1))


def word_run(n, count):
    return " ".join(f"w{n}.{k}" for k in range(count))


# The source options, a source for them, the source line the caret is on and
# whether the lines above it make more body lines than source lines: wrapping
# and {#13} do, so that the further down the caret, the later the body line
# it starts.
START_LINE_CASES = [
    ("a wrapped plain text", ["--plain", "--wrap"],
     marked_lines(60, lambda n: word_run(n, 12 + n % 3 * 14)), 31, True),
    ("markup with {#13}", [],
     marked_lines(70, lambda n: f"first{{#13}}second{{#13}}third {{b}}{n}{{/b}}" if n < 20 else "one"),
     25, True),
    ("a plain text, {#13} only characters", ["--plain"],
     marked_lines(70, lambda n: "first{#13}second" if n < 20 else "one"), 25, False),
    ("--ascii", ["--ascii"], marked_lines(70, lambda n: f"\u201cquoted\u201d \u2014 {n}"), 40, False),
]


def body_line_packed(exe, text, caret_line, workdir):
    """The body line that the caret's source line starts in the document
    that zine80-pack packed into `exe`, found by the line's mark (0 on the
    header line)."""
    if caret_line == 1:
        return 0
    out = pack(["--extract", "--raw", exe, "-o", "-"], workdir)
    assert out.returncode == 0, out.stderr
    document = out.stdout.split(b"\r")
    mark = text.split("\n")[caret_line - 1].split(" ", 1)[0].encode()
    starts = [i for i, line in enumerate(document) if line.startswith(mark + b" ")]
    assert len(starts) == 1, f"{mark} starts {starts}"
    return starts[0]  # document line k is body line k below a header line


def start_line_tests(b, workdir):
    """With every source option the screen opens at the body line of the
    caret's source line as zine80-pack packs the source, as zine80-sim
    --line shows it."""
    offered = b.evaluate("Array.from(document.querySelectorAll('input[data-option]'))"
                         ".filter((c) => !c.parentElement.hidden).map((c) => c.dataset.option)")
    for what, options, text, caret_line, breaks in START_LINE_CASES:
        if any(o not in offered for o in options):
            print(f"note: the studio has no {options}, so {what} is not tried")
            continue
        for o in options:
            builds = b.evaluate(f"{T}.figures().length")
            b.evaluate(f"document.querySelector('input[data-option=\"{o}\"]').click()")
            settle(b, builds)
        with open(os.path.join(workdir, "start.txt"), "w", encoding="utf-8") as f:
            f.write(text)
        exe = os.path.join(workdir, "start")
        out = pack(options + ["start.txt", "-o", exe], workdir)
        check(out.returncode == 0, f"{what}: zine80-pack refuses it: {out.stderr}")
        lines = text.split("\n")
        for source_line in (1, caret_line):
            body_line = body_line_packed(exe, text, source_line, workdir)
            if source_line > 1:
                check((body_line > source_line - 1) == breaks,
                      f"{what}: source line {source_line} is body line {body_line}")
            caret = sum(len(line) + 1 for line in lines[:source_line - 1])
            type_source(b, text, caret)
            screen_equals_simulator(b, exe, workdir, f"{what}, the caret on source line {source_line}",
                                    line=body_line)
        for o in options:
            builds = b.evaluate(f"{T}.figures().length")
            b.evaluate(f"document.querySelector('input[data-option=\"{o}\"]').click()")
            settle(b, builds)


def simulate(exe, keys, words, workdir, line=0, adapter="vga"):
    """zine80-sim's dump and picture, started at body line `line` (0: the top)."""
    png = os.path.join(workdir, "sim.png")
    command = [os.path.join(BUILD, "zine80-sim"), "--exe", exe, "--dump", "cells", "--png", png,
               "--adapter", adapter]
    command += (["--line", str(line)] if line else []) + (["--keys", keys] if keys else [])
    out = subprocess.run(command + ["--"] + list(words), cwd=workdir, capture_output=True, text=True,
                         timeout=60)
    assert out.returncode == 0, out.stderr
    lines = out.stdout.split("\n")
    end = max(i for i, row in enumerate(lines) if row == "=====")
    return "\n".join(lines[end - 52:end]), page_test.read_png(png)


def screen_equals_simulator(b, exe, workdir, what, keys="", words=(), line=0, adapter="vga"):
    """The live screen against zine80-sim's picture and dump: the frame's
    canvas, or for a CGA (whose 640 dots the canvas widens to the box) the
    picture its PC draws. Returns the simulator's width, height and pixels."""
    dump, (width, height, sim_rgb) = simulate(exe, keys, words, workdir, line, adapter)
    b.evaluate(f"{T}.frame().zine80Test.holdVisible(true)")
    if adapter == "cga":
        pic_w, pic_h, data = b.evaluate(page_test.PICTURE.replace("window.", f"{T}.frame()."))
        rgba = __import__("base64").b64decode(data)
        rgb = bytes(bytearray(rgba[i] for i in range(len(rgba)) if i % 4 != 3))
    else:
        rgb = frame_rgb(b)
    b.evaluate(f"{T}.frame().zine80Test.holdVisible(false)")
    differ = sum(1 for i in range(0, len(sim_rgb), 3) if sim_rgb[i:i + 3] != rgb[i:i + 3])
    check(len(rgb) == len(sim_rgb) and differ == 0,
          f"{what}: the live screen has {len(rgb) // 3} pixels, {differ} differ from zine80-sim --png")
    check(b.evaluate(f"{T}.frame().zine80Test.dump()") == dump,
          f"{what}: the live screen's cells differ from the simulator's dump")
    return width, height, sim_rgb


def focus_tests(b, workdir):
    """Tab gives the screen the reader's keys; typing in the editor keeps them
    there while the screen starts again."""
    type_source(b, MENDED + "more\n" * 40)
    exe = os.path.join(workdir, "long")
    with open(os.path.join(workdir, "long.txt"), "w", encoding="utf-8") as f:
        f.write(MENDED + "more\n" * 40)
    pack(["long.txt", "-o", exe], workdir)
    check(b.evaluate("document.activeElement.id") == "source", "the editor keeps the focus through a build")
    b.key("Tab", "Tab", vk=9)
    b.key("PageDown", "PageDown", vk=34)
    b.wait_for(f"{T}.frame().zine80Test.idle()")
    check(b.evaluate("document.getElementById('source').value") == MENDED + "more\n" * 40,
          "Tab leaves the source as it was")
    screen_equals_simulator(b, exe, workdir, "Tab, then PgDn on the screen", "PgDn")
    # The reader's save, on the template (its header allows it), is a download.
    template = open(os.path.join(SOURCE_DIR, "apps", "zine80-studio", "new-issue.txt"),
                    encoding="utf-8").read()
    type_source(b, template)
    with open(os.path.join(workdir, "template.txt"), "w", encoding="utf-8") as f:
        f.write(template)
    exe = os.path.join(workdir, "template")
    pack(["template.txt", "-o", exe], workdir)
    b.key("Tab", "Tab", vk=9)
    for key in ["p", "f"]:
        b.key(key, text=key)
    for _ in range(7):
        b.key("Backspace", "Backspace", vk=8)
    for ch in "saved.txt":
        b.key(ch, text=ch)
    saved = os.path.join(b.downloads, "saved.txt")
    if os.path.exists(saved):
        os.remove(saved)
    b.key("Enter", "Enter", vk=13, text="\r")
    b.wait_for(f"{T}.frame().zine80Test.idle()")
    deadline = time.monotonic() + 10
    while not os.path.exists(saved) and time.monotonic() < deadline:
        b.pump(0.05)
    if os.path.exists(os.path.join(workdir, "saved.txt")):
        os.remove(os.path.join(workdir, "saved.txt"))
    screen_equals_simulator(b, exe, workdir, "the reader's save on the screen",
                            "P F" + " Backspace" * 7 + ' "saved.txt" Enter')
    want = open(os.path.join(workdir, "saved.txt"), "rb").read()
    got = open(saved, "rb").read() if os.path.exists(saved) else None
    check(got == want, f"the reader's save gives {len(got or b'')} bytes, the simulator's {len(want)}")
    b.evaluate("document.getElementById('source').focus()")


def layout_tests(b):
    """The screen beside the editor on a wide window, below it on a narrow one,
    whole in both."""
    for width, height, beside in ((1600, 900, True), (800, 1000, False)):
        b.set_viewport(width, height)
        b.pump(0.2)
        editor, screen = b.evaluate(
            "[document.getElementById('source'), document.getElementById('screen-box')].map((e) => {"
            " const r = e.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; })")
        placed = screen[0] >= editor[2] if beside else screen[1] >= editor[3]
        check(placed and screen[2] <= width, f"at {width} x {height} the screen stands at {screen}, "
              f"the editor at {editor}")
    b.set_viewport(1600, 900)
    b.pump(0.2)


def download_tests(b, workdir):
    for name in ("issue1.txt", "demo.txt"):
        text = open(os.path.join(SOURCE_DIR, "content", name), encoding="utf-8").read()
        type_source(b, text)
        path = os.path.join(workdir, "issue.txt")
        with open(path, "w", encoding="utf-8", newline="") as f:
            f.write(text)
        pack(["--html", "issue.txt", "-o", "want.html"], workdir)
        pack(["issue.txt", "-o", "want"], workdir)
        pack(["--preview", "issue.txt", "-o", "want.png"], workdir)
        page = downloaded(b, "get-page", "issue.html")
        check(page == open(os.path.join(workdir, "want.html"), "rb").read(),
              f"{name}: the web edition differs from zine80-pack --html's")
        reader = downloaded(b, "get-reader", "issue")
        check(reader == open(os.path.join(workdir, "want"), "rb").read(),
              f"{name}: the Linux reader differs from zine80-pack's")
        source = downloaded(b, "get-source", "issue.txt")
        check(source == text.encode("utf-8"), f"{name}: the source downloaded is not what was typed")
        picture = read_rgba_png(downloaded(b, "get-png", "issue.png"))
        want = page_test.read_png(os.path.join(workdir, "want.png"))
        check(picture == want, f"{name}: the screen's PNG is {picture[:2]}, --preview's {want[:2]}, "
              "or their pixels differ")


ENCODINGS = ["cp437", "windows-1252", "iso-8859-1", "iso-8859-15", "cp850"]


def open_tests(b, workdir):
    # Every byte above ASCII, sixteen to a line, in each encoding; and a
    # windows-1252 file with a byte that is no character of it.
    high = b"# bytes\n" + b"\n".join(bytes(range(row, row + 16)) for row in range(0xA0, 0x100, 16)) + b"\n"
    for index, name in enumerate(ENCODINGS):
        cases = [(f"high-{index}.txt", high)]
        if name == "windows-1252":
            cases.append(("undefined.txt", b"# a\nbyte \x81 here\n"))
        for file_name, data in cases:
            path = os.path.join(workdir, file_name)
            with open(path, "wb") as f:
                f.write(data)
            b.evaluate(f"document.getElementById('encoding').value = '{name}'")
            open_file(b, path)
            out = pack(["--check", "--encoding", name, file_name], workdir)
            want = [line for line in out.stderr.decode().split("\n") if line]
            got = report(b)[1]
            check(got == want, f"{file_name} opened as {name}: {got} where --check --encoding says {want}")
    b.evaluate("document.getElementById('encoding').value = ''")
    # A CR on its own, which the editor would make a line end, is told as
    # --check tells it, and the file is not opened.
    lone = os.path.join(workdir, "lone-cr.txt")
    with open(lone, "wb") as f:
        f.write(b"# a\r\nline\rmore\n")
    open_file(b, lone)
    want = [line for line in pack(["--check", "lone-cr.txt"], workdir).stderr.decode().split("\n") if line]
    check(report(b)[1] == want and b.evaluate(f"{T}.work()") != "lone-cr.txt",
          f"a lone CR: {report(b)[1]} where --check says {want}")
    # UTF-8 sources, web pages and readers.
    utf8_path = os.path.join(workdir, "letters.txt")
    with open(utf8_path, "w", encoding="utf-8") as f:
        f.write(MENDED)
    open_file(b, utf8_path)
    check(b.evaluate("document.getElementById('source').value") == MENDED and
          b.evaluate(f"{T}.work()") == "letters.txt", "a UTF-8 source opens as it is, under its name")
    # A file dropped on the page opens as one chosen.
    dropped = os.path.join(workdir, "dropped.txt")
    with open(dropped, "w", encoding="utf-8") as f:
        f.write(FAULTY)
    builds = b.evaluate(f"{T}.figures().length")
    data = {"items": [], "files": [dropped], "dragOperationsMask": 1}
    for kind in ("dragEnter", "dragOver", "drop"):
        b.call("Input.dispatchDragEvent", {"type": kind, "x": 300, "y": 300, "data": data})
    settle(b, builds)
    check(b.evaluate(f"{T}.work()") == "dropped.txt" and
          b.evaluate("document.getElementById('source').value") == FAULTY, "a dropped file opens")
    for name in ("zine80.html", "zine80-demo.html", "zine80", "zine80-demo"):
        path = os.path.join(BUILD, name)
        open_file(b, path)
        want = pack(["--extract", path], workdir).stdout.decode("utf-8")
        check(b.evaluate("document.getElementById('source').value") == want,
              f"{name}: the source opened differs from zine80-pack --extract's")


def open_asked(b, path, accept):
    """Opens `path` where a kept work of its name has other text: the studio
    asks first; the answer is `accept`."""
    builds = b.evaluate(f"{T}.figures().length")
    b.events = [e for e in b.events if e.get("method") != "Page.javascriptDialogOpening"]
    document = b.call("DOM.getDocument")["root"]["nodeId"]
    node = b.call("DOM.querySelector", {"nodeId": document, "selector": "#file"})["nodeId"]
    b.call("DOM.setFileInputFiles", {"nodeId": node, "files": [path]})
    asked = b.wait_event("Page.javascriptDialogOpening", 20)
    b.call("Page.handleJavaScriptDialog", {"accept": accept})
    settle(b, builds)
    return asked["params"]["message"]


def works_tests(b, workdir):
    """A file opened over a kept work of its name asks; no keeps both, yes
    replaces; the list switches between works."""
    path = os.path.join(workdir, "kept.txt")
    with open(path, "w", encoding="utf-8") as f:
        f.write(MENDED)
    open_file(b, path)
    typed = "# typed\nWritten over the file's text.\n"
    type_source(b, typed)
    message = open_asked(b, path, False)
    check("kept.txt" in message, f"the question names the work: {message!r}")
    check(b.evaluate(f"{T}.work()") == "kept-2.txt" and
          b.evaluate("document.getElementById('source').value") == MENDED,
          f"kept apart, the file opens as {b.evaluate(f'{T}.work()')}")
    names = b.evaluate("Array.from(document.getElementById('works').options, (o) => o.value)")
    check("kept.txt" in names and "kept-2.txt" in names, f"the list of works holds both: {names}")
    builds = b.evaluate(f"{T}.figures().length")
    b.evaluate("(() => { const w = document.getElementById('works'); w.value = 'kept.txt';"
               " w.dispatchEvent(new Event('change')); })()")
    settle(b, builds)
    check(b.evaluate("document.getElementById('source').value") == typed,
          "the list brings back the work as it was typed")
    open_asked(b, path, True)
    check(b.evaluate(f"{T}.work()") == "kept.txt" and
          b.evaluate("document.getElementById('source').value") == MENDED, "replaced when the editor says yes")


def storage_tests(b):
    text = "# kept\nThis work is kept as it is typed.\n"
    type_source(b, text)
    work = b.evaluate(f"{T}.work()")
    names = b.evaluate("Array.from(document.getElementById('works').options, (o) => o.value)")
    open_studio(b)
    check(b.evaluate("document.getElementById('source').value") == text and
          b.evaluate(f"{T}.work()") == work, "after a reload the work is back in the editor")
    check(b.evaluate("Array.from(document.getElementById('works').options, (o) => o.value)") == names,
          f"after a reload the list of works is {names}")


def requests(b):
    urls = [e["params"]["request"]["url"] for e in b.events
            if e.get("method") == "Network.requestWillBeSent"]
    return [u for u in urls if u != "file://" + STUDIO and not u.startswith("blob:")
            and u != "about:blank"]


def firefox_test(workdir):
    """A first start in headless Firefox: the template's report and screen."""
    template = open(os.path.join(SOURCE_DIR, "apps", "zine80-studio", "new-issue.txt"), "rb").read()
    with firefox.Firefox(1600, 900) as f:
        f.open("file://" + STUDIO)
        # The last build's screen: under load a second build can replace the
        # first before the first's screen stands.
        f.wait_for(f"window.zine80StudioTest && {T}.ready() && (() => {{ const g = {T}.figures();"
                   f" return g.length > 0 && g[g.length - 1].shownMs !== null; }})() &&"
                   f" {T}.frame().zine80Test.idle()", 60)
        got = f.evaluate("[document.getElementById('header-line').textContent,"
                         " Array.from(document.querySelectorAll('#diagnostics li:not(.none)'),"
                         " (li) => li.textContent), document.getElementById('facts').textContent]")
        check(got == expected_report(template, "issue.txt", workdir),
              f"firefox: the template's report differs from zine80-pack --check's: {got}")
        pack(["issue.txt", "-o", "template"], workdir)
        dump, _, _ = page_test.simulate(os.path.join(workdir, "template"), "", [], workdir)
        check(f.evaluate(f"{T}.frame().zine80Test.dump()") == dump,
              "firefox: the live screen's cells differ from the simulator's dump")


def main():
    if browser.find_chromium() is None:
        print("SKIP: no chromium")
        return 77
    workdir = tempfile.mkdtemp(prefix="zine80-studio-test-")
    try:
        with browser.Browser(1600, 900) as b:
            b.call("DOM.enable")
            open_studio(b, fresh=True)
            check(os.path.getsize(STUDIO) <= 2 << 20, f"the studio is {os.path.getsize(STUDIO)} bytes")
            check(b.evaluate("document.getElementById('source').value") ==
                  open(os.path.join(SOURCE_DIR, "apps", "zine80-studio", "new-issue.txt"),
                       encoding="utf-8").read(), "a first start opens the new issue's template")
            for part in (diagnostics_tests, option_tests, start_line_tests, focus_tests, download_tests, open_tests, works_tests):
                part(b, workdir)
            layout_tests(b)
            storage_tests(b)
            check(not page_test.console_errors(b), f"console errors {page_test.console_errors(b)}")
            check(not requests(b), f"requests {requests(b)}")
        if firefox.find_firefox():
            firefox_test(workdir)
        else:
            print("note: no firefox-esr, so the studio is not tried in Firefox")
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
    if failures:
        print(f"{len(failures)} checks failed")
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
