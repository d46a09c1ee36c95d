#!/usr/bin/env python3
"""The web edition in headless chromium against the simulated PC: for each
key script of the table, on both issues, the canvas's pixels equal
zine80-sim --png for the same keys and the page's cells equal the
simulator's dump. Also the saved download's bytes, the printed pages, no
console error, no network request, and timers slowed as in a background
tab.
usage: page_test.py BUILD_DIR"""
import base64
import os
import shutil
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser  # noqa: E402

BUILD = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else "build"
CELL_W, CELL_H = 9, 16
SHIFT, CTRL, ALT = 8, 2, 1  # the protocol's modifier bits

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, flush=True)
    return condition


# --- The simulator -------------------------------------------------------------

def read_png(path):
    """Width, height and RGB bytes of a palette PNG (the simulator's)."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    pos, idat, palette = 8, b"", None
    while pos < len(data):
        length = int.from_bytes(data[pos:pos + 4], "big")
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height = int.from_bytes(body[0:4], "big"), int.from_bytes(body[4:8], "big")
            depth, colour = body[8], body[9]
            assert colour == 3 and depth in (4, 8), "a palette PNG"
        elif kind == b"PLTE":
            palette = [body[i:i + 3] for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
    raw = zlib.decompress(idat)
    stride = (width * depth + 7) // 8
    rgb = bytearray()
    previous = bytearray(stride)
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        assert line[0] == 0, "only unfiltered rows are expected"
        row = line[1:]
        for x in range(width):
            index = (row[x // 2] >> (4 if x % 2 == 0 else 0)) & 15 if depth == 4 else row[x]
            rgb += palette[index]
        previous = row
    del previous
    return width, height, bytes(rgb)


def simulate(exe, keys, words, workdir):
    png = os.path.join(workdir, "sim.png")
    printer = os.path.join(workdir, "sim.prn")
    if os.path.exists(printer):
        os.remove(printer)
    command = [os.path.join(BUILD, "zine80-sim"), "--exe", exe, "--dump", "cells", "--png", png,
               "--printer", printer]
    if keys:
        command += ["--keys", keys]
    if words:
        command += ["--"] + words
    out = subprocess.run(command, cwd=workdir, capture_output=True, text=True, timeout=60)
    assert out.returncode == 0, out.stderr
    lines = out.stdout.split("\n")
    end = max(i for i, line in enumerate(lines) if line == "=====")
    dump = "\n".join(lines[end - 52:end])
    printed = open(printer, "rb").read() if os.path.exists(printer) else b""
    return dump, read_png(png), printed


# --- The page ------------------------------------------------------------------

def canvas_rgb(b):
    rgba = b.canvas_pixels()
    return bytes(bytearray(rgba[i] for i in range(len(rgba)) if i % 4 != 3))


def cell_point(col, row):
    return col * CELL_W + CELL_W // 2, row * CELL_H + CELL_H // 2


def find_digit(b, digit):
    cells = b.evaluate("window.zine80Test.cells()")
    for row in range(1, 24):
        for col in range(80):
            if cells[(row * 80 + col) * 2] == ord(digit):
                return col, row
    raise AssertionError("no digit " + digit + " on the page")


def find_after(b, text):
    """The cell right after the first `text` among the text rows."""
    cells = b.evaluate("window.zine80Test.cells()")
    for row in range(1, 24):
        line = "".join(chr(cells[(row * 80 + col) * 2]) for col in range(80))
        at = line.find(text)
        if at >= 0 and at + len(text) < 80:
            return at + len(text), row
    raise AssertionError(repr(text) + " is not on the page")


def run_actions(b, actions):
    for action in actions:
        kind = action[0]
        if kind == "key":
            _, key, modifiers = action
            b.key(key, modifiers=modifiers)
        elif kind == "type":
            for ch in action[1]:
                b.key(ch, text=ch, modifiers=SHIFT if ch.isupper() else 0)
        elif kind == "click-digit":
            b.click(*cell_point(*find_digit(b, action[1])))
        elif kind == "click-after":
            b.click(*cell_point(*find_after(b, action[1])))
        elif kind == "wheel":
            b.wheel(360, 200, action[1])
        b.wait_for("window.zine80Test.idle()", 30)


# Each case: name, issue, the address's word, the page's actions, the
# simulator's keys and words.
K = lambda key, modifiers=0: ("key", key, modifiers)  # noqa: E731
T = lambda text: ("type", text)  # noqa: E731
CASES = [
    ("first page", [], "", []),
    ("PgDn", [K("PageDown")], "PgDn", []),
    ("End", [K("End")], "End", []),
    ("Find and Repeat", [T("f"), T("the"), K("Enter"), T("r")], 'F "the" Enter R', []),
    ("link by key", ["contents", T("1")], "contents 1", []),
    ("link by click", ["contents", ("click-digit", "1")], "contents 1", []),
    # A click on a digit that is no link does nothing, even where a link with
    # that digit stands further down the page.
    ("plain digit by click", ["contents", ("click-digit", "2")], "contents", []),
    ("Back by Backspace", ["contents", T("1"), K("Backspace")], "contents 1 Backspace", []),
    ("Back by Alt+Left", ["contents", T("1"), K("ArrowLeft", ALT)], "contents 1 Alt-Left", []),
    ("the wheel", [("wheel", 100)], "Down Down Down", []),
    ("Alt-F9 alias", [K("F9", ALT), K("F10", ALT)], "Alt-F9 Alt-F10", []),
    ("scheme word", [K("PageDown")], "PgDn", ["7"]),
    ("refused word", [], "", ["x"]),
    ("Esc", [K("Escape")], "Esc", []),
]

# The demo's article on links: a plain 2, then a link with the digit 2.
DEMO_CASES = [
    ("the link after a plain digit by click",
     ["contents", T("1"), ("click-after", "article 2: ")], "contents 1 2", []),
]


def with_contents(actions, keys, contents):
    """The cases' "contents": the keys that show the issue's page of links."""
    page_keys, sim_keys = contents
    expanded = []
    for a in actions:
        expanded += page_keys if a == "contents" else [a]
    return expanded, " ".join(keys.replace("contents", sim_keys).split())


def page_url(page, words):
    return "file://" + page + ("#" + " ".join(words) if words else "")


def compare(b, exe, keys, words, workdir, name):
    dump, (width, height, sim_rgb), printed = simulate(exe, keys, words, workdir)
    b.evaluate("window.zine80Test.holdVisible(true)")
    page_rgb = canvas_rgb(b)
    differ = sum(1 for i in range(0, len(sim_rgb), 3) if sim_rgb[i:i + 3] != page_rgb[i:i + 3])
    check((width, height) == (720, 400) and differ == 0,
          f"{name}: {differ} pixels differ from zine80-sim --png")
    page_dump = b.evaluate("window.zine80Test.dump()")
    check(page_dump == dump, f"{name}: the page's cells differ from the simulator's dump\n"
          f"--- page\n{page_dump}\n--- simulator\n{dump}")
    return printed


def console_errors(b):
    bad = []
    for e in b.events:
        method, params = e.get("method"), e.get("params", {})
        if method == "Runtime.exceptionThrown":
            bad.append(str(params.get("exceptionDetails", {}).get("exception", {}).get("description")))
        elif method == "Runtime.consoleAPICalled" and params.get("type") in ("error", "warning"):
            bad.append(str(params.get("args")))
        elif method == "Log.entryAdded" and params["entry"].get("level") == "error":
            bad.append(params["entry"].get("text"))
    return bad


def requests(b, page):
    urls = [e["params"]["request"]["url"] for e in b.events
            if e.get("method") == "Network.requestWillBeSent"]
    return [u for u in urls if not u.startswith("file://" + page)]


def main():
    if browser.find_chromium() is None:
        print("SKIP: no chromium")
        return 77
    workdir = tempfile.mkdtemp(prefix="zine80-web-test-")
    # Each issue with the keys that show its page of links.
    issues = [("issue 1", os.path.join(BUILD, "zine80.html"), os.path.join(BUILD, "zine80"),
               ([K("PageDown")], "PgDn"), []),
              ("demo", os.path.join(BUILD, "zine80-demo.html"), os.path.join(BUILD, "zine80-demo"),
               ([], ""), DEMO_CASES)]
    try:
        with browser.Browser(720, 400) as b:
            for issue, page, exe, contents, own_cases in issues:
                for name, actions, keys, words in CASES + own_cases:
                    actions, keys = with_contents(actions, keys, contents)
                    label = f"{issue}, {name}"
                    b.events.clear()
                    b.open(page_url(page, words))
                    b.wait_for("window.zine80Test.idle()", 20)
                    run_actions(b, actions)
                    compare(b, exe, keys, words, workdir, label)
                    check(not console_errors(b), f"{label}: console errors {console_errors(b)}")
                    check(not requests(b, page), f"{label}: requests {requests(b, page)}")
                # Esc, then a key starts the issue again from its first page.
                b.open(page_url(page, []))
                b.wait_for("window.zine80Test.idle()", 20)
                run_actions(b, [K("PageDown"), K("Escape")])
                check(b.evaluate("window.zine80Test.ended()"), f"{issue}: Esc ends the run")
                check(not b.evaluate("document.getElementById('closed').hidden"),
                      f"{issue}: after Esc a line says that the issue is closed")
                b.key("x", text="x")
                b.wait_for("!window.zine80Test.ended() && window.zine80Test.idle()", 20)
                compare(b, exe, "", [], workdir, f"{issue}, restart after Esc")
            scale_tests(b)
            damaged_page_test(b, workdir)
            print_tests(b, workdir)
            save_tests(b, workdir)
        throttled_tests(workdir)
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
    if failures:
        print(f"{len(failures)} checks failed")
        return 1
    print("all checks passed")
    return 0


def scale_tests(b):
    """The screen's size in CSS pixels, and whether it is drawn crisp, per window."""
    cases = [  # width, height, device scale: width, height, smooth
        (720, 400, 1, 720, 400, False),
        (1500, 900, 1, 1440, 800, False),
        (1439, 2000, 1, 720, 400, False),
        (720, 400, 2, 720, 400, False),
        (1100, 700, 1.5, 960, 533.333, False),  # 2 device pixels a dot, not 1.5
        (600, 300, 1, 540, 300, True),
    ]
    page = os.path.join(BUILD, "zine80.html")
    for width, height, scale, want_w, want_h, want_smooth in cases:
        b.set_viewport(width, height, scale)
        b.open(page_url(page, []))
        b.wait_for("window.zine80Test.idle()", 20)
        box = b.evaluate("(() => { const r = document.getElementById('screen').getBoundingClientRect();"
                         " return [r.width, r.height, r.left, r.top,"
                         " getComputedStyle(document.getElementById('canvas')).imageRendering]; })()")
        w, h, left, top, rendering = box
        label = f"a {width} x {height} window at device scale {scale}"
        check(abs(w - want_w) < 0.5 and abs(h - want_h) < 0.5,
              f"{label}: the screen is {w} x {h}, not {want_w} x {want_h}")
        check(abs(left - (width - w) / 2) < 1 and abs(top - (height - h) / 2) < 1,
              f"{label}: the screen is not centred ({left}, {top})")
        check((rendering != "pixelated") == want_smooth, f"{label}: image-rendering {rendering}")
    b.set_viewport(720, 400, 1)


def damaged_page_test(b, workdir):
    """A page whose block is outside its limits shows the refusal instead of a screen."""
    page = open(os.path.join(BUILD, "zine80.html"), "rb").read()
    tag = b'<script id="zine80-wasm" type="application/octet-stream">'
    begin = page.index(tag) + len(tag)
    end = page.index(b"</script>", begin)
    wasm = bytearray(base64.b64decode(page[begin:end]))
    at = wasm.index(b"\x05ZZZZZ") - 2
    wasm[at:at + 2] = (0xFFFF).to_bytes(2, "little")  # a length past the block's end
    damaged = os.path.join(workdir, "damaged.html")
    with open(damaged, "wb") as f:
        f.write(page[:begin] + base64.b64encode(bytes(wasm)) + page[end:])
    refusal = subprocess.run([os.path.join(BUILD, "zine80-pack"), "--extract", damaged, "-o",
                              os.path.join(workdir, "damaged.txt")], capture_output=True, text=True)
    b.events.clear()
    b.open(page_url(damaged, []))
    b.wait_for("window.zine80Test.ended()", 20)
    shown = b.evaluate("document.getElementById('refusal').textContent")
    hidden = b.evaluate("document.getElementById('screen').hidden")
    check(refusal.returncode == 1, "the builder refuses to extract the damaged page")
    check(shown.startswith("zine80: ") and len(shown) > 20 and hidden,
          f"a damaged page shows the refusal instead of the screen, not {shown!r}")
    check(shown[len("zine80: "):].split(";")[0].strip() in refusal.stderr,
          f"the page's refusal {shown!r} is the viewer's ({refusal.stderr.strip()!r})")


def print_run(b, page, exe, actions, keys, workdir, label):
    b.events.clear()
    b.open(page_url(page, []))
    b.evaluate("window.zine80Prints = 0; window.print = () => { window.zine80Prints += 1; }")
    b.wait_for("window.zine80Test.idle()", 20)
    run_actions(b, actions)
    b.wait_for("window.zine80Prints > 0", 10)
    printed = compare(b, exe, keys, [], workdir, label)
    pages = b.evaluate("document.querySelectorAll('#printout .page').length")
    feeds = printed.count(b"\x0c")
    check(pages == feeds + 1, f"{label}: {pages} printed pages for {feeds} form feeds")
    spans = b.evaluate("Array.from(document.querySelectorAll('#printout span')).map("
                       "s => [s.className, s.textContent])")
    bold = "".join(t for c, t in spans if "bold" in c)
    underline = "".join(t for c, t in spans if "underline" in c)
    return printed, bold, underline


def expected_spans(printed, on, off):
    """The text between each `on` and `off` sequence of the printer's bytes."""
    text, inside, i = "", False, 0
    while i < len(printed):
        if printed.startswith(on, i):
            inside, i = True, i + len(on)
        elif printed.startswith(off, i):
            inside, i = False, i + len(off)
        elif printed[i] == 0x1b:
            i += 3 if printed[i + 1:i + 2] in (b"C", b"-") else 2
        else:
            if inside and printed[i] not in (0x0d, 0x0c):
                text += chr(printed[i]) if printed[i] < 0x80 else "?"
            i += 1
    return text


def print_tests(b, workdir):
    cases = [
        ("issue 1", os.path.join(BUILD, "zine80.html"), os.path.join(BUILD, "zine80"),
         [T("p"), K("Enter"), T("n")], "P Enter N"),
        ("demo", os.path.join(BUILD, "zine80-demo.html"), os.path.join(BUILD, "zine80-demo"),
         [T("p"), T("p"), K("Enter"), T("n")], "P P Enter N"),
    ]
    for issue, page, exe, actions, keys in cases:
        label = f"{issue}, the print dialogue to its end"
        printed, bold, underline = print_run(b, page, exe, actions, keys, workdir, label)
        check(len(printed) > 1000, f"{label}: the simulator printed {len(printed)} bytes")
        want_bold = expected_spans(printed, b"\x1bE", b"\x1bF")
        want_underline = expected_spans(printed, b"\x1b-\x01", b"\x1b-\x00")
        ascii_only = lambda s: "".join(c if ord(c) < 0x80 else "?" for c in s)  # noqa: E731
        check(ascii_only(bold.replace("\n", "")) == want_bold,
              f"{label}: bold spans differ: page {bold[:80]!r}, printer {want_bold[:80]!r}")
        check(ascii_only(underline.replace("\n", "")) == want_underline,
              f"{label}: underline spans differ: page {underline[:80]!r}, "
              f"printer {want_underline[:80]!r}")
        check(want_bold != "" or want_underline != "", f"{label}: the issue has styled text")
        check(not console_errors(b), f"{label}: console errors {console_errors(b)}")
        prn = b.evaluate("document.querySelector('#printed a').download")
        check(prn.endswith(".prn"), f"{label}: the printer's bytes are offered as a .prn file")


def save_tests(b, workdir):
    page = os.path.join(BUILD, "zine80-demo.html")
    exe = os.path.join(BUILD, "zine80-demo")
    clear = [K("Backspace")] * 7
    for name, typed in (("saved.txt", "saved.txt"), ("empty name", "")):
        label = f"demo, saving ({name})"
        b.events.clear()
        b.open(page_url(page, []))
        b.wait_for("window.zine80Test.idle()", 20)
        for f in os.listdir(b.downloads):
            os.remove(os.path.join(b.downloads, f))
        actions = [T("p"), T("f")] + clear + ([T(typed)] if typed else []) + [K("Enter")]
        keys = "P F" + " Backspace" * 7 + (f' "{typed}"' if typed else "") + " Enter"
        run_actions(b, actions)
        for f in os.listdir(workdir):
            if f == typed:
                os.remove(os.path.join(workdir, f))
        compare(b, exe, keys, [], workdir, label)
        if typed:
            path = os.path.join(b.downloads, typed)
            deadline = time.monotonic() + 10
            while not os.path.exists(path) and time.monotonic() < deadline:
                b.pump(0.05)
            want = open(os.path.join(workdir, typed), "rb").read()
            got = open(path, "rb").read() if os.path.exists(path) else None
            check(got == want, f"{label}: the download holds {len(got or b'')} bytes, "
                  f"the simulator wrote {len(want)}, and they must be equal")
            # A good save rings no bell (the disk-full report would).
            check(b.evaluate("window.zine80Test.bells()") == 0, f"{label}: a bell rang")
        else:
            b.pump(0.3)
            check(os.listdir(b.downloads) == [], f"{label}: nothing is downloaded")
        check(not console_errors(b), f"{label}: console errors {console_errors(b)}")


# Timers slowed to once a second, as in a background tab: keys, the print
# run and its Esc polls do not wait for timers.
SLOW_TIMERS = """
(() => {
  const slow = (f) => function (callback, ms, ...rest) { return f(callback, Math.max(ms || 0, 1000), ...rest); };
  window.setTimeout = slow(window.setTimeout);
  window.setInterval = slow(window.setInterval);
})();
"""


def throttled_tests(workdir):
    with browser.Browser(720, 400) as b:
        b.call("Page.addScriptToEvaluateOnNewDocument", {"source": SLOW_TIMERS})
        page, exe = os.path.join(BUILD, "zine80.html"), os.path.join(BUILD, "zine80")
        label = "issue 1, timers throttled"
        start = time.monotonic()
        b.open(page_url(page, []))
        b.wait_for("window.zine80Test.idle()", 20)
        run_actions(b, [K("PageDown"), T("f"), T("the"), K("Enter")])
        compare(b, exe, 'PgDn F "the" Enter', [], workdir, label)
        printed, _, _ = print_run(b, page, exe, [T("p"), K("Enter"), T("n")], "P Enter N", workdir,
                                  label + ", printing")
        took = time.monotonic() - start
        check(took < 20, f"{label}: took {took:.1f} s")


if __name__ == "__main__":
    sys.exit(main())
