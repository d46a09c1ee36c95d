#!/usr/bin/env python3
"""The web edition in headless chromium against the simulated PC: for each
key script of the table, on both issues, the canvas's pixels equal
zine80-sim --png for the same keys and the page's cells equal the
simulator's dump. Also which keys the page takes, the screen's size at
every window and zoom (at an exact double the simulator's picture doubled,
between whole multiples crisp), the text layer over the picture, the aids
for screen readers, damaged pages, the browser's own print, the saved
download's bytes, the P key's printed pages, no console error, no network
request, and timers slowed as in a background tab. And the place: the
address forms (#L120, #7,L120, ...), reload, the browser's Back and Forward
across links, Esc then a restart where it was closed; the hand over a
link's digit; a phone's on-screen keys, soft keyboard, taps and zoom.
usage: page_test.py BUILD_DIR"""
import base64
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser  # noqa: E402
import firefox  # noqa: E402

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


def simulate(exe, keys, words, workdir, adapter="vga"):
    png = os.path.join(workdir, "sim.png")
    printer = os.path.join(workdir, "sim.prn")
    if os.path.exists(printer):
        os.remove(printer)
    command = [os.path.join(BUILD, "zine80-sim"), "--exe", exe, "--dump", "cells", "--png", png,
               "--printer", printer, "--adapter", adapter]
    if keys:
        command += ["--keys", keys]
    if words[:1] == ["--line"]:  # the start line, then the viewer's words
        command += words[:2]
        words = words[2:]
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
    """The canvas's width, height and RGB bytes."""
    width, height = b.evaluate("[document.getElementById('canvas').width,"
                               " document.getElementById('canvas').height]")
    rgba = b.canvas_pixels()
    return width, height, bytes(bytearray(rgba[i] for i in range(len(rgba)) if i % 4 != 3))


def enlarge(width, height, rgb, by):
    """RGB pixels enlarged `by` times, nearest neighbour."""
    rows = []
    for y in range(height):
        line = rgb[y * width * 3:(y + 1) * width * 3]
        wide = b"".join(line[x:x + 3] * by for x in range(0, len(line), 3))
        rows.append(wide * by)
    return b"".join(rows)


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


def compare(b, exe, keys, words, workdir, name, by=1):
    """The canvas against zine80-sim --png enlarged `by` times, and the cells
    against its dump; the simulator's printer bytes."""
    dump, (width, height, sim_rgb), printed = simulate(exe, keys, words, workdir)
    b.evaluate("window.zine80Test.holdVisible(true)")
    page_w, page_h, page_rgb = canvas_rgb(b)
    if by != 1:
        sim_rgb = enlarge(width, height, sim_rgb, by)
    differ = sum(1 for i in range(0, len(sim_rgb), 3) if sim_rgb[i:i + 3] != page_rgb[i:i + 3])
    check((width, height) == (720, 400) and (page_w, page_h) == (720 * by, 400 * by) and differ == 0,
          f"{name}: the canvas is {page_w} x {page_h} and {differ} pixels differ from "
          f"zine80-sim --png enlarged {by} times")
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


def firefox_tests(workdir):
    """The first screen and PgDn in headless Firefox, against the simulator."""
    page, exe = os.path.join(BUILD, "zine80.html"), os.path.join(BUILD, "zine80")
    with firefox.Firefox(720, 400) as f:
        for name, keys, sim_keys in (("first page", [], ""), ("PgDn", ["\ue00f"], "PgDn")):
            label = f"firefox, issue 1, {name}"
            f.open(page_url(page, []))
            f.wait_for("window.zine80Test && window.zine80Test.idle()")
            for key in keys:
                f.key(key)
                f.wait_for("window.zine80Test.idle()")
            dump, (_, _, sim_rgb), _ = simulate(exe, sim_keys, [], workdir)
            f.evaluate("window.zine80Test.holdVisible(true)")
            rgba = f.canvas_pixels()
            page_rgb = bytes(bytearray(rgba[i] for i in range(len(rgba)) if i % 4 != 3))
            differ = sum(1 for i in range(0, len(sim_rgb), 3) if sim_rgb[i:i + 3] != page_rgb[i:i + 3])
            check(len(page_rgb) == len(sim_rgb) and differ == 0,
                  f"{label}: {differ} pixels differ from zine80-sim --png")
            check(f.evaluate("window.zine80Test.dump()") == dump,
                  f"{label}: the page's cells differ from the simulator's dump")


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
                closed_screen_tests(b, issue, page, exe, workdir)
            address_tests(b, workdir)
            adapter_tests(b, workdir)
            history_tests(b, workdir)
            hand_test(b)
            phone_tests(b, workdir)
            key_table_test(b)
            size_tests(b, workdir)
            text_layer_tests(b)
            reader_aids_tests(b)
            damaged_page_test(b, workdir)
            damaged_notice_tests(b, workdir)
            browser_print_tests(b, workdir)
            print_tests(b, workdir)
            save_tests(b, workdir)
        throttled_tests(workdir)
        if firefox.find_firefox():
            firefox_tests(workdir)
        else:
            print("note: no firefox-esr, so the page is not tried in Firefox")
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
    if failures:
        print(f"{len(failures)} checks failed")
        return 1
    print("all checks passed")
    return 0


def closed_screen_tests(b, issue, page, exe, workdir):
    """Esc, then Enter, Space or a click on the screen starts the issue again
    where it was closed; any other key keeps its browser action there."""
    for restart in ("Enter", " ", "click"):
        b.open(page_url(page, []))
        b.wait_for("window.zine80Test.idle()", 20)
        run_actions(b, [K("PageDown"), K("ArrowDown"), K("Escape")])
        label = f"{issue}, Esc then {restart!r}"
        check(b.evaluate("window.zine80Test.ended()"), f"{label}: Esc ends the run")
        check(not b.evaluate("document.getElementById('closed').hidden"),
              f"{label}: after Esc a line says that the issue is closed")
        check(b.evaluate("location.hash") == "#L24", f"{label}: the address is "
              f"{b.evaluate('location.hash')!r}, not the place where it was closed")
        b.key("x", text="x")
        check(b.evaluate("window.zine80Test.ended()"), f"{label}: x does not start it again")
        if restart == "click":
            b.click(360, 200)
        else:
            b.key(restart, text=restart if restart == " " else "\r",
                  code="Space" if restart == " " else "Enter", vk=32 if restart == " " else 13)
        b.wait_for("!window.zine80Test.ended() && window.zine80Test.idle()", 20)
        compare(b, exe, "PgDn Down", [], workdir, f"{label}: the place where it was closed")


# Window sizes, with the browser's zoom as the protocol gives it: a CSS
# viewport that much smaller at that much higher a device pixel ratio.
SIZES = [  # width, height, device pixel ratio, what it is
    (720, 400, 1, "720 x 400"),
    (1280, 800, 1, "1280 x 800"),
    (1920, 1080, 1, "1920 x 1080"),
    (1024, 640, 1.25, "1280 x 800 at 125 %"),
    (853, 533, 1.5, "1280 x 800 at 150 %"),
    (640, 400, 2, "1280 x 800 at 200 %"),
    (720, 400, 2, "720 x 400 at device pixel ratio 2"),
    (600, 300, 1, "600 x 300"),
]

SCREEN_BOX = ("(() => { const r = document.getElementById('screen').getBoundingClientRect();"
              " const c = document.getElementById('canvas');"
              " return [r.width, r.height, r.left, r.top, c.width, c.height]; })()")


def open_at(b, page, width, height, ratio, words=()):
    b.set_viewport(width, height, ratio)
    b.open(page_url(page, list(words)))
    b.wait_for("window.zine80Test.idle()", 20)


def size_tests(b, workdir):
    """The screen is the largest 720 : 400 box that fits, centred, in CSS
    pixels at every zoom, and its canvas holds the box's device pixels."""
    page, exe = os.path.join(BUILD, "zine80.html"), os.path.join(BUILD, "zine80")
    for width, height, ratio, what in SIZES:
        open_at(b, page, width, height, ratio)
        w, h, left, top, canvas_w, canvas_h = b.evaluate(SCREEN_BOX)
        fill = min(width / 720, height / 400)
        label = f"a window of {what}"
        slack = 1 / ratio + 0.01  # the box is whole device pixels
        check(abs(w - 720 * fill) <= slack and abs(h - 400 * fill) <= slack,
              f"{label}: the screen is {w} x {h} CSS px, not {720 * fill:.2f} x {400 * fill:.2f}")
        check(abs(left - (width - w) / 2) <= slack and abs(top - (height - h) / 2) <= slack,
              f"{label}: the screen is not centred ({left}, {top})")
        check((canvas_w, canvas_h) == (round(w * ratio), round(h * ratio)),
              f"{label}: the canvas is {canvas_w} x {canvas_h}, not the box's device pixels")
    # At an exact double the canvas is the simulator's picture doubled, by
    # a window twice as large and by a device pixel ratio of 2.
    for width, height, ratio in ((1440, 800, 1), (720, 400, 2)):
        for name, actions, keys in (("first page", [], ""), ("End", [K("End")], "End")):
            open_at(b, page, width, height, ratio)
            run_actions(b, actions)
            compare(b, exe, keys, [], workdir, f"{width} x {height} at ratio {ratio}, {name}", by=2)
    # Between whole multiples: every device pixel that lies within one dot
    # has that dot's colour, and one on a dot's edge a colour between those
    # of the dots it covers (no blur wider than one device pixel).
    _, (_, _, sim_rgb), _ = simulate(exe, "", [], workdir)
    for width, height, ratio in ((1000, 600, 1), (853, 533, 1.5)):
        open_at(b, page, width, height, ratio)
        b.evaluate("window.zine80Test.holdVisible(true)")
        cw, ch, rgb = canvas_rgb(b)
        bad, blended = sharp_faults(cw, ch, rgb, sim_rgb)
        label = f"a window of {width} x {height} at ratio {ratio} ({cw} x {ch} device pixels)"
        check(bad == [], f"{label}: device pixels unlike the dots they cover: {bad[:5]}")
        check(blended > 0, f"{label}: no device pixel is blended, so the sizes are not between "
              "whole multiples")
    b.set_viewport(720, 400, 1)


def sharp_faults(cw, ch, rgb, sim_rgb, sim_w=720):
    """Device pixels (sampled rows) whose colour is not within the colours of
    the dots they cover; and how many of them were blends."""
    bad, blended = [], 0
    for y in range(0, ch, 7):
        y0, y1 = y * 400 / ch, (y + 1) * 400 / ch
        dots_y = range(int(y0), min(400, -int(-y1 // 1)))
        for x in range(cw):
            x0, x1 = x * sim_w / cw, (x + 1) * sim_w / cw
            dots = [sim_rgb[(dy * sim_w + dx) * 3:(dy * sim_w + dx) * 3 + 3]
                    for dy in dots_y for dx in range(int(x0), min(sim_w, -int(-x1 // 1)))]
            pixel = rgb[(y * cw + x) * 3:(y * cw + x) * 3 + 3]
            if pixel not in dots:
                blended += 1
            for c in range(3):
                low, high = min(d[c] for d in dots), max(d[c] for d in dots)
                if not low - 2 <= pixel[c] <= high + 2:
                    bad.append((x, y, tuple(pixel), [tuple(d) for d in dots]))
                    break
    return bad, blended


# --- Keys ----------------------------------------------------------------------

# Each key with whether the page takes it (stops its browser action). The
# browser's own: Ctrl or Meta with a letter, a digit, + - = 0; Tab; F5, F6,
# F11, F12; the reader's keys with Meta. The rest are the reader's.
META = 4
KEY_TABLE = [  # key, modifiers, text, taken
    ("f", CTRL, None, False), ("c", CTRL, None, False), ("a", CTRL, None, False),
    ("p", CTRL, None, False), ("r", CTRL, None, False), ("w", CTRL, None, False),
    ("+", CTRL | SHIFT, None, False), ("-", CTRL, None, False), ("=", CTRL, None, False),
    ("0", CTRL, None, False), ("1", CTRL, None, False), ("c", META, None, False),
    ("Tab", 0, None, False), ("Tab", SHIFT, None, False),
    ("F5", 0, None, False), ("F6", 0, None, False), ("F11", 0, None, False), ("F12", 0, None, False),
    ("PageDown", META, None, False), ("ArrowLeft", META, None, False), ("End", META, None, False),
    ("f", META, None, False), ("Shift", SHIFT, None, False), ("Control", CTRL, None, False),
    ("PageDown", 0, None, True), ("PageUp", 0, None, True), ("ArrowDown", 0, None, True),
    ("ArrowUp", 0, None, True), ("End", 0, None, True), ("Home", 0, None, True),
    ("PageDown", CTRL, None, True), ("ArrowLeft", ALT, None, True), ("Backspace", 0, None, True),
    ("F9", ALT, None, True), (" ", 0, " ", True), ("x", 0, "x", True),
    ("f", 0, "f", True), ("Escape", 0, None, True),  # Find, and Esc out of its field
]


def key_table_test(b):
    page = os.path.join(BUILD, "zine80.html")
    open_at(b, page, 720, 400, 1)
    # After the page's own handler: the page's listener was added first.
    b.evaluate("window.zine80Keys = []; window.addEventListener('keydown', (e) =>"
               " window.zine80Keys.push([e.key, e.defaultPrevented]))")
    for key, modifiers, text, taken in KEY_TABLE:
        b.key(key, modifiers=modifiers, text=text)
        b.wait_for("window.zine80Test.idle()", 20)
        seen = b.evaluate("window.zine80Keys.pop()")
        check(seen == [key, taken], f"the key {key!r} with modifiers {modifiers}: "
              f"{'taken' if seen and seen[1] else 'left to the browser'} ({seen})")
    check(not b.evaluate("window.zine80Test.ended()"), "the key table does not end the run")
    check(not console_errors(b), f"the key table: console errors {console_errors(b)}")


# --- The text layer ------------------------------------------------------------

# Every character's box of the text layer against its cell on the canvas.
TEXT_BOXES = """(() => {
  const box = document.getElementById('canvas').getBoundingClientRect();
  const cw = box.width / 80, ch = box.height / 25;
  const rows = document.querySelectorAll('#text > div');
  let worst = 0, where = null, count = 0, caretWrong = [];
  for (let r = 1; r < 24; ++r) {
    const node = rows[r].firstChild;
    if (!node) continue;
    for (let c = 0; c < 80; ++c) {
      if (node.data[c] === ' ') continue;
      const range = document.createRange();
      range.setStart(node, c);
      range.setEnd(node, c + 1);
      const rect = range.getBoundingClientRect();
      const left = box.left + c * cw, top = box.top + r * ch;
      const off = Math.max(Math.abs(rect.left - left), Math.abs(rect.right - left - cw),
                           Math.abs((rect.top + rect.bottom) / 2 - top - ch / 2));
      ++count;
      if (off > worst) { worst = off; where = [c, r, node.data[c]]; }
      // The character under a point a third into its cell.
      if (c % 7 === 0) {
        const at = document.caretRangeFromPoint(left + cw / 3, top + ch / 2);
        if (!at || at.startContainer !== node || at.startOffset !== c) caretWrong.push([c, r]);
      }
    }
  }
  return [worst, where, count, caretWrong];
})()"""


def words_on_screen(b):
    """(word, col, row) of the text rows' words of four letters or more."""
    cells = b.evaluate("window.zine80Test.cells()")
    found = []
    for row in range(1, 24):
        line = "".join(chr(cells[(row * 80 + col) * 2]) for col in range(80))
        col = 0
        while col < 80:
            if line[col].isalpha() and line[col].isascii():
                end = col
                while end < 80 and line[end].isalpha() and line[end].isascii():
                    end += 1
                if end - col >= 4:
                    found.append((line[col:end], col, row))
                col = end
            else:
                col += 1
    return found


def text_layer_tests(b):
    page = os.path.join(BUILD, "zine80.html")
    for width, height, ratio in ((720, 400, 1), (1280, 800, 1), (853, 533, 1.5)):
        label = f"the text layer at {width} x {height}, ratio {ratio}"
        open_at(b, page, width, height, ratio)
        worst, where, count, caret_wrong = b.evaluate(TEXT_BOXES)
        check(count > 200 and worst <= 1, f"{label}: a character lies {worst:.2f} CSS px from its "
              f"cell ({where}; {count} characters)")
        check(caret_wrong == [], f"{label}: the character under a point is not the cell's at "
              f"{caret_wrong[:5]}")
        x0, y0, w, h = b.evaluate("(() => { const r = document.getElementById('canvas')"
                                  ".getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; })()")
        words = words_on_screen(b)
        # A double-click selects the word under the pointer.
        word, col, row = words[len(words) // 2]
        centre = (x0 + (col + len(word) / 2) * w / 80, y0 + (row + 0.5) * h / 25)
        b.double_click(*centre)
        selected = b.evaluate("String(window.getSelection())")
        check(selected == word, f"{label}: a double-click on {word!r} selects {selected!r}")
        # Ctrl-C copies it as the glyphs' text.
        b.call("Browser.grantPermissions", {"permissions": ["clipboardReadWrite",
                                                             "clipboardSanitizedWrite"]},
               session=False)
        b.call("Input.dispatchKeyEvent", {"type": "rawKeyDown", "key": "c", "code": "KeyC",
                                          "modifiers": CTRL, "windowsVirtualKeyCode": 67,
                                          "commands": ["copy"]})
        b.call("Input.dispatchKeyEvent", {"type": "keyUp", "key": "c", "code": "KeyC",
                                          "modifiers": CTRL, "windowsVirtualKeyCode": 67})
        copied = b.evaluate("navigator.clipboard.readText()")
        check(copied == word, f"{label}: Ctrl-C copies {copied!r}, not {word!r}")
        # The browser's find highlights a word where it is drawn.
        b.evaluate("window.getSelection().removeAllRanges()")
        word, col, row = next((wd, c, r) for wd, c, r in words
                              if sum(1 for o, _, _ in words if wd.lower() in o.lower()) == 1)
        rect = b.evaluate(f"window.find({word!r}, true) && (() => {{ const r = window.getSelection()"
                          f".getRangeAt(0).getBoundingClientRect(); return [r.left, r.top, r.right]; }})()")
        want = (x0 + col * w / 80, y0 + row * h / 25, x0 + (col + len(word)) * w / 80)
        check(rect and all(abs(a - e) <= 1.5 for a, e in zip(rect, want)),
              f"{label}: find highlights {word!r} at {rect}, drawn at {want}")
        b.evaluate("window.getSelection().removeAllRanges()")
    b.set_viewport(720, 400, 1)


def is_drawing(ch):
    return 0x2500 <= ord(ch) <= 0x259F


def reader_aids_tests(b):
    """Screen readers: rows of drawing characters hidden, the live region for
    messages and questions only; the screen takes the focus and Tab leaves it."""
    page = os.path.join(BUILD, "zine80.html")
    open_at(b, page, 720, 400, 1)
    hidden_rows = 0
    for _ in range(6):
        rows = b.evaluate("Array.from(document.querySelectorAll('#text > div')).map("
                          "(d) => [d.textContent, d.getAttribute('aria-hidden') === 'true'])")
        for text, hidden in rows:
            drawing = any(is_drawing(c) for c in text) and all(c == " " or is_drawing(c) for c in text)
            hidden_rows += hidden
            check(hidden == drawing, f"the row {text.strip()[:30]!r}: aria-hidden {hidden}")
        said = b.evaluate("document.getElementById('said').textContent")
        check(said == "", f"the live region says {said!r} under the help bar")
        b.key("PageDown")
        b.wait_for("window.zine80Test.idle()", 20)
    check(hidden_rows > 0, "the pages tried hold a row of drawing characters")
    b.key("f", text="f")
    b.wait_for("window.zine80Test.idle()", 20)
    status = b.evaluate("document.querySelectorAll('#text > div')[24].textContent.trim()")
    said = b.evaluate("document.getElementById('said').textContent")
    check(said.startswith("Find:") and "PgUp" not in said and status.startswith(said),
          f"the live region says {said!r} for the Find question {status!r}")
    check(b.evaluate("document.querySelectorAll('[aria-live]').length") == 1,
          "one live region")
    b.key("Escape")
    b.wait_for("window.zine80Test.idle()", 20)
    # Tab moves into and out of the screen.
    focus = lambda: b.evaluate("document.activeElement && document.activeElement.id")  # noqa: E731
    check(focus() == "text", f"the screen has the focus at the start, not {focus()!r}")
    b.key("Tab", code="Tab", vk=9)
    check(focus() != "text", "Tab moves out of the screen")
    b.key("Tab", code="Tab", vk=9, modifiers=SHIFT)
    check(focus() == "text", f"Shift-Tab moves back into the screen, not to {focus()!r}")


# --- A place in the address and the history ----------------------------------

# The address's fragment, and the simulator's start line and words for it.
ADDRESSES = [
    ("L120", ["--line", "120"]),
    ("7,L120", ["--line", "120", "7"]),
    ("L99999", ["--line", "99999"]),
    ("L0", []),
    ("L", []),
    ("Lten", []),
]


# The adapter an address names, with the keys of each case and the
# simulator's words for the same start.
ADAPTER_CASES = [  # fragment, adapter, page keys, simulator keys, simulator words
    ("cga", "cga", [], "", []),
    ("cga", "cga", [K("End")], "End", []),
    ("mono", "mono", [], "", []),
    ("mono", "mono", [K("End")], "End", []),
    ("cga,7,L120", "cga", [], "", ["--line", "120", "7"]),
    ("mono,L120", "mono", [], "", ["--line", "120"]),
]

PICTURE = ("(() => { const p = window.zine80Test.picture(); let s = '';"
           " for (let i = 0; i < p.pixels.length; i += 0x8000)"
           " s += String.fromCharCode.apply(null, p.pixels.subarray(i, i + 0x8000));"
           " return [p.width, p.height, btoa(s)]; })()")


def adapter_tests(b, workdir):
    """#cga and #mono: the PC's picture is the simulator's with that adapter,
    the 720 : 400 box shows it (a CGA's 640 dots widened sharply), and the
    address keeps the adapter while the issue is read."""
    page, exe = os.path.join(BUILD, "zine80.html"), os.path.join(BUILD, "zine80")
    b.set_desktop(720, 400)
    for fragment, adapter, actions, keys, sim_words in ADAPTER_CASES:
        label = f"address #{fragment}, keys {keys!r}"
        b.open("file://" + page + "#" + fragment)
        b.wait_for("window.zine80Test.idle()", 20)
        run_actions(b, actions)
        dump, (width, height, sim_rgb), _ = simulate(exe, keys, sim_words, workdir, adapter)
        b.evaluate("window.zine80Test.holdVisible(true)")
        pic_w, pic_h, data = b.evaluate(PICTURE)
        rgba = base64.b64decode(data)
        pic_rgb = bytes(bytearray(rgba[i] for i in range(len(rgba)) if i % 4 != 3))
        check((pic_w, pic_h) == (width, height) == ((640 if adapter == "cga" else 720), 400)
              and pic_rgb == sim_rgb,
              f"{label}: the picture is {pic_w} x {pic_h}, the simulator's {width} x {height}, "
              f"and they {'differ' if pic_rgb != sim_rgb else 'agree'}")
        canvas_w, canvas_h, canvas = canvas_rgb(b)
        check((canvas_w, canvas_h) == (720, 400), f"{label}: the canvas is {canvas_w} x {canvas_h}")
        if adapter == "mono":
            differ = sum(1 for i in range(0, len(sim_rgb), 3) if sim_rgb[i:i + 3] != canvas[i:i + 3])
            check(differ == 0, f"{label}: {differ} canvas pixels differ from zine80-sim --png")
        else:
            bad, blended = sharp_faults(canvas_w, canvas_h, canvas, sim_rgb, width)
            check(bad == [] and blended > 0, f"{label}: canvas pixels unlike the dots they cover: "
                  f"{bad[:5]}, {blended} blended")
        page_dump = b.evaluate("window.zine80Test.dump()")
        check(page_dump == dump, f"{label}: the page's cells differ from the simulator's dump")
        check(not console_errors(b), f"{label}: console errors {console_errors(b)}")
    # The address names the adapter with the top line.
    b.open("file://" + page + "#cga,7")
    b.wait_for("window.zine80Test.idle()", 20)
    run_actions(b, [K("PageDown")])
    check(wait_for_address(b, "#cga,7,L23") == "#cga,7,L23",
          f"reading at #cga,7 the address is {b.evaluate('location.hash')!r}")
    # An address typed that names another adapter starts that PC there.
    b.evaluate("location.hash = '#mono,L50'")
    b.pump(0.5)
    b.wait_for("window.zine80Test !== undefined && window.zine80Test.idle() &&"
               " window.zine80Test.picture() !== null", 20)
    dump, _, _ = simulate(exe, "", ["--line", "50"], workdir, "mono")
    check(b.evaluate("window.zine80Test.dump()") == dump,
          "an address typed, #mono,L50, does not show the monochrome adapter's screen at line 50")


def wait_for_address(b, wanted):
    """The address names the top line within the half second it may wait."""
    try:
        b.wait_for(f"location.hash === {wanted!r}", 3)
    except browser.BrowserError:
        pass
    return b.evaluate("location.hash")


def address_tests(b, workdir):
    """#L120 and the other forms open as zine80-sim --line does, with Back
    empty; reading keeps the address on the top line, a reload comes back."""
    page, exe = os.path.join(BUILD, "zine80.html"), os.path.join(BUILD, "zine80")
    b.set_desktop(720, 400)
    for fragment, sim_words in ADDRESSES:
        label = f"address #{fragment}"
        b.open("file://" + page + "#" + fragment)
        b.wait_for("window.zine80Test.idle()", 20)
        compare(b, exe, "", sim_words, workdir, label)
        run_actions(b, [K("Backspace")])
        compare(b, exe, "", sim_words, workdir, f"{label}, then Backspace: nothing to go back to")
    b.open(page_url(page, []))
    b.wait_for("window.zine80Test.idle()", 20)
    entries = b.evaluate("history.length")
    run_actions(b, [K("PageDown"), K("ArrowDown"), K("ArrowDown")])
    check(wait_for_address(b, "#L25") == "#L25",
          f"the address names the top line: {b.evaluate('location.hash')!r}")
    check(b.evaluate("history.length") == entries and b.evaluate("history.state.zine80") == 0,
          "reading adds no history entry")
    b.call("Page.reload")
    b.wait_event("Page.loadEventFired")
    b.wait_for("window.zine80Test !== undefined && window.zine80Test.idle()", 20)
    compare(b, exe, "PgDn Down Down", [], workdir, "a reload opens the same place")
    # An address typed while reading is gone to as a followed link goes, and
    # the browser's Back comes back from it.
    b.evaluate("location.hash = '#L50'")
    b.pump(0.2)
    b.wait_for("window.zine80Test.idle()", 20)
    compare(b, exe, "", ["--line", "50"], workdir, "an address typed: #L50")
    b.evaluate("history.back()")
    b.pump(0.2)
    b.wait_for("window.zine80Test.idle()", 20)
    compare(b, exe, "PgDn Down Down", [], workdir, "Back from the typed address")
    # A refused colour word keeps the refusal, and links to the same place
    # in the issue's own colours.
    b.open("file://" + page + "#x,L120")
    b.wait_for("window.zine80Test.idle()", 20)
    compare(b, exe, "", ["--line", "120", "x"], workdir, "a refused colour word at #x,L120")
    href = b.evaluate("(document.querySelector('#closed a') || {}).href")
    check(href == "file://" + page + "#L120", f"the refusal links to {href!r}")
    b.evaluate("document.querySelector('#closed a').click()")
    b.wait_for("!window.zine80Test.ended() && window.zine80Test.idle()", 20)
    compare(b, exe, "", ["--line", "120"], workdir, "the refusal's link")


def chain_issue(workdir):
    """An issue whose line 2 + 10k links (digit 3) to line 11 + 10k, as a
    page and a program."""
    lines = ["pChain"]
    for n in range(1, 301):
        k = (n - 2) // 10
        lines.append(f"next {{link 3 {11 + 10 * k}}}" if n % 10 == 2 and n < 290 else f"Line {n}")
    source = os.path.join(workdir, "chain.txt")
    with open(source, "w") as out:
        out.write("\n".join(lines) + "\n")
    html, exe = os.path.join(workdir, "chain.html"), os.path.join(workdir, "chain")
    for args in (["--html", source, "-o", html], [source, "-o", exe]):
        done = subprocess.run([os.path.join(BUILD, "zine80-pack")] + args, capture_output=True,
                              text=True, timeout=60)
        assert done.returncode == 0, done.stderr
    return html, exe


def history_tests(b, workdir):
    """Each link followed is an entry of the browser's history; its Back goes
    where the reader's Back goes, past the reader's 16 places to the place
    the address names; Forward opens the place its address names."""
    html, exe = chain_issue(workdir)
    b.set_desktop(720, 400)
    b.open("file://" + html)
    b.wait_for("window.zine80Test.idle()", 20)
    links = 18
    # Each page is left a line down from where the link brought it.
    for k in range(links):
        run_actions(b, [K("ArrowDown"), T("3")])
    check(b.evaluate("history.state.zine80") == links,
          f"{links} links make {b.evaluate('history.state.zine80')} history entries")
    top = lambda: b.evaluate("location.hash")  # noqa: E731
    for k in range(links, 0, -1):
        b.evaluate("history.back()")
        b.wait_for(f"history.state && history.state.zine80 === {k - 1}", 10)
        b.wait_for("window.zine80Test.idle()", 20)
        line = 2 + 10 * (k - 1)
        compare(b, exe, "", ["--line", str(line)], workdir,
                f"browser Back {links - k + 1} of {links} (the address {top()})")
    for k in range(1, 4):
        b.evaluate("history.forward()")
        b.wait_for(f"history.state && history.state.zine80 === {k}", 10)
        b.wait_for("window.zine80Test.idle()", 20)
        compare(b, exe, "", ["--line", str(2 + 10 * k)], workdir, f"browser Forward {k}")
    # Forward is followed as a link is: the reader's Back returns from it.
    run_actions(b, [K("Backspace")])
    compare(b, exe, "", ["--line", "22"], workdir, "Backspace after Forward")


def hand_test(b):
    """The pointer is a hand over a link's digit and nowhere else."""
    page = os.path.join(BUILD, "zine80-demo.html")
    b.set_desktop(720, 400)
    b.open(page_url(page, []))
    b.wait_for("window.zine80Test.idle()", 20)
    cells = b.evaluate("window.zine80Test.linkCells()")
    check(len(cells) > 0, "the demo's first page shows links")
    cursor = "getComputedStyle(document.getElementById('text')).cursor"
    link = set(cells)
    for cell in cells[:3] + [c + 1 for c in cells[:3] if c + 1 not in link] + [0, 80 * 12 + 40]:
        b.move_mouse(*cell_point(cell % 80, cell // 80))
        shown = b.evaluate(cursor)
        check((shown == "pointer") == (cell in link),
              f"the pointer over cell {cell % 80},{cell // 80} is {shown!r}")


PHONES = [(390, 844, "portrait"), (844, 390, "landscape")]
KEY_LABELS = ["PgUp", "PgDn", "Home", "End", "Find", "Repeat", "Back", "Print", "Esc"]


def button_centre(b, label):
    return b.evaluate(f"(() => {{ const k = Array.from(document.querySelectorAll('#keys button'))"
                      f".find((e) => e.textContent === {label!r}); const r = k.getBoundingClientRect();"
                      f" return [r.left + r.width / 2, r.top + r.height / 2]; }})()")


def phone_tests(b, workdir):
    """A phone: the screen across the width with the keys below (upright) or
    across the height with the keys at its right (lying); each key at least
    44 CSS px and typing its key; the soft keyboard's field while the status
    row asks; a tap beside a link's digit; pinch zoom, and a drag that pans
    when zoomed in and scrolls the text only at zoom 1."""
    page, exe = os.path.join(BUILD, "zine80-demo.html"), os.path.join(BUILD, "zine80-demo")
    for width, height, how in PHONES:
        b.set_phone(width, height)
        b.open(page_url(page, []))
        b.wait_for("window.zine80Test.idle()", 20)
        label = f"phone {how} {width} x {height}"
        box = b.evaluate(SCREEN_BOX)
        keys = b.evaluate("Array.from(document.querySelectorAll('#keys button')).filter((k) => !k.hidden)"
                          ".map((k) => { const r = k.getBoundingClientRect();"
                          " return [k.textContent, r.left, r.top, r.width, r.height]; })")
        check([k[0] for k in keys] == KEY_LABELS, f"{label}: the keys are {[k[0] for k in keys]}")
        small = [k[0] for k in keys if k[3] < 44 or k[4] < 44]
        check(not small, f"{label}: keys under 44 CSS px: {small}")
        outside = [k[0] for k in keys if k[1] < 0 or k[2] < 0 or k[1] + k[3] > width + 0.5
                   or k[2] + k[4] > height + 0.5]
        check(not outside, f"{label}: keys outside the window: {outside}")
        if how == "portrait":
            check(abs(box[0] - width) < 1 and box[3] == 0,
                  f"{label}: the screen is {box[0]} wide at {box[3]}, not across the width at the top")
            check(all(k[2] >= box[3] + box[1] - 0.5 for k in keys), f"{label}: a key is not below the screen")
        else:
            check(abs(box[1] - height) < 1, f"{label}: the screen is {box[1]} high, not the height")
            check(all(k[1] >= box[2] + box[0] - 0.5 for k in keys),
                  f"{label}: a key is not at the right of the screen")
        # Each on-screen key types its key: the screen as the simulator's
        # after the same keys.
        typed = []

        def tap_key(tapped, sim_key):
            b.tap(*button_centre(b, tapped))
            b.wait_for("window.zine80Test.idle()", 20)
            typed.append(sim_key)
            compare_cells(b, exe, " ".join(typed), workdir, f"{label}: the key {tapped}")

        for tapped, sim_key in (("PgDn", "PgDn"), ("PgDn", "PgDn"), ("End", "End"), ("PgUp", "PgUp"),
                                ("Home", "Home")):
            tap_key(tapped, sim_key)
        # Find: the soft keyboard's field takes the text and Enter.
        b.tap(*button_centre(b, "Find"))
        b.wait_for("window.zine80Test.idle()", 20)
        focused = b.evaluate("document.activeElement && document.activeElement.id")
        check(focused == "field", f"{label}: while Find asks, the focus is on {focused!r}")
        b.insert_text("the")
        b.wait_for("window.zine80Test.idle()", 20)
        b.key("Enter", code="Enter", text="\r", vk=13)
        b.wait_for("window.zine80Test.idle()", 20)
        typed.append('F "the" Enter')
        compare_cells(b, exe, " ".join(typed), workdir, f"{label}: Find by the soft keyboard")
        focused = b.evaluate("document.activeElement && document.activeElement.id")
        check(focused != "field", f"{label}: the field keeps the focus after the question")
        tap_key("Repeat", "R")
        tap_key("Home", "Home")
        # A tap in the next cell to a link's digit follows that link.
        cells = b.evaluate("window.zine80Test.linkCells()")
        check(len(cells) > 0, f"{label}: the first page shows links")
        if cells:
            first = cells[0]
            col, row = first % 80, first // 80
            beside = next((c, r) for c, r in ((col + 1, row), (col - 1, row), (col, row + 1))
                          if r * 80 + c not in cells)
            digit = chr(b.evaluate("window.zine80Test.cells()")[first * 2])
            b.tap(*phone_cell_point(b, *beside))
            b.wait_for("window.zine80Test.idle()", 20)
            typed.append(digit)
            compare_cells(b, exe, " ".join(typed), workdir, f"{label}: a tap beside the link's digit")
            tap_key("Back", "Backspace")
        # A focused key types its own key for Space and Enter, never also
        # Space (a line down) or Enter to the reader.
        for pressed, code, vk in ((" ", "Space", 32), ("\r", "Enter", 13)):
            b.evaluate("Array.from(document.querySelectorAll('#keys button'))"
                       ".find((k) => k.textContent === 'PgDn').focus()")
            b.key("Enter" if code == "Enter" else " ", code=code, text=pressed, vk=vk)
            b.wait_for("window.zine80Test.idle()", 20)
            typed.append("PgDn")
            compare_cells(b, exe, " ".join(typed), workdir, f"{label}: {code} on the focused key PgDn")
        tap_key("Esc", "Esc")
    pinch_tests(b, page, workdir)
    b.set_desktop(720, 400)


def phone_cell_point(b, col, row):
    box = b.evaluate(SCREEN_BOX)
    return box[2] + (col + 0.5) * box[0] / 80, box[3] + (row + 0.5) * box[1] / 25


def compare_cells(b, exe, keys, workdir, name):
    dump, _, _ = simulate(exe, keys, [], workdir)
    page_dump = b.evaluate("window.zine80Test.dump()")
    check(page_dump == dump, f"{name}: the page's cells differ from the simulator's dump\n"
          f"--- page\n{page_dump}\n--- simulator\n{dump}")


def pinch_tests(b, page, workdir):
    """At zoom 1 a swipe scrolls the text; zoomed in, a drag pans the page."""
    exe = os.path.join(BUILD, "zine80-demo")
    b.set_phone(844, 390)
    b.open(page_url(page, []))
    b.wait_for("window.zine80Test.idle()", 20)
    x, y = phone_cell_point(b, 40, 12)
    b.drag(x, y + 60, 0, -120)
    b.wait_for("window.zine80Test.idle()", 20)
    moved = b.evaluate("window.zine80Test.dump()") != simulate(exe, "", [], workdir)[0]
    check(moved, "at zoom 1 a swipe up scrolls the text")
    # The page leaves pinching to the browser: its viewport allows zoom and
    # its screen's touch-action takes pinches. Headless chromium does not
    # zoom for a synthesized pinch, so the zoom a pinch leaves is set as the
    # protocol sets it.
    meta = b.evaluate("document.querySelector('meta[name=viewport]').content")
    check("user-scalable=no" not in meta and "maximum-scale=1" not in meta.replace(" ", ""),
          f"the viewport allows zoom: {meta!r}")
    action = b.evaluate("getComputedStyle(document.getElementById('screen')).touchAction")
    check(action in ("manipulation", "auto") or "pinch-zoom" in action,
          f"the screen's touch-action {action!r} takes pinches")
    before = b.evaluate("window.zine80Test.dump()")
    b.call("Emulation.setPageScaleFactor", {"pageScaleFactor": 2.5})
    b.pump(0.3)
    offset = b.evaluate("[visualViewport.offsetLeft, visualViewport.offsetTop]")
    b.drag(300, 200, -100, -100)
    b.wait_for("window.zine80Test.idle()", 20)
    after = b.evaluate("[visualViewport.offsetLeft, visualViewport.offsetTop]")
    check(after != offset, f"zoomed in, a drag pans the page ({offset} -> {after})")
    check(b.evaluate("window.zine80Test.dump()") == before, "zoomed in, a drag scrolls no text")
    b.call("Emulation.setPageScaleFactor", {"pageScaleFactor": 1})


# --- Damaged pages -------------------------------------------------------------

WASM_TAG = b'<script id="zine80-wasm" type="application/octet-stream">'
CHECK_TAG = b'<script id="zine80-check" type="application/json">'
NOTICE = "This page is damaged or incomplete; download it again."
BLOCK_SIZE = 63011


def page_parts(page):
    """The page's WebAssembly, decoded, and where its text stands."""
    begin = page.index(WASM_TAG) + len(WASM_TAG)
    end = page.index(b"</script>", begin)
    return bytearray(base64.b64decode(page[begin:end])), begin, end


def with_wasm(page, wasm, checksums=True):
    """The page with another WebAssembly; with its checksums made anew, as the
    builder makes them, or with the old ones."""
    _, begin, end = page_parts(page)
    page = page[:begin] + base64.b64encode(bytes(wasm)) + page[end:]
    if checksums:
        offset = wasm.index(b"\x05ZZZZZ") - 2
        check_text = ('{"wasmCrc32":"%08x","documentCrc32":"%08x","documentOffset":%d}' % (
            zlib.crc32(wasm), zlib.crc32(wasm[offset:offset + BLOCK_SIZE]), offset)).encode()
        at = page.index(CHECK_TAG) + len(CHECK_TAG)
        page = page[:at] + check_text + page[page.index(b"</script>", at):]
    return page


def damaged_pages(page):
    """(what, bytes, whether the script runs) of pages damaged in each way."""
    wasm, begin, end = page_parts(page)
    notice_end = page.index(b"</p>", page.index(NOTICE.encode())) + 4
    script = page.rindex(b"<script>")
    block = wasm.index(b"\x05ZZZZZ") - 2
    code = bytearray(wasm)
    code[block // 2] ^= 0x01
    text = bytearray(wasm)
    text[block + 8 + 5] ^= 0x20
    middle = (begin + end) // 2
    return [
        ("cut right after the notice", page[:notice_end], False),
        ("cut in the checksums", page[:page.index(CHECK_TAG) + len(CHECK_TAG) + 10], False),
        ("cut at 60 %", page[:len(page) * 6 // 10], False),
        ("cut in the script", page[:script + (len(page) - script) // 2], False),
        ("cut before </html>", page[:page.rindex(b"</body>")], True),
        ("a byte outside Latin-1", page[:middle] + "\u20ac".encode() + page[middle + 1:], True),
        ("a byte that is not UTF-8", page[:middle] + b"\xff" + page[middle + 1:], True),
        ("a changed code byte", with_wasm(page, code, checksums=False), True),
        ("a changed text byte", with_wasm(page, text, checksums=False), True),
    ]


def damaged_notice_tests(b, workdir):
    """Each damaged page shows the notice (and, when its script runs, what
    failed), never a black page; the builder refuses each."""
    page = open(os.path.join(BUILD, "zine80.html"), "rb").read()
    pack = os.path.join(BUILD, "zine80-pack")
    for what, data, runs in damaged_pages(page):
        path = os.path.join(workdir, "damaged.html")
        with open(path, "wb") as f:
            f.write(data)
        label = f"a page {what}"
        b.events.clear()
        b.open(page_url(path, []), ready=False)
        b.wait_for("document.readyState === 'complete'", 20)
        b.pump(0.3)
        shown = b.evaluate("(() => { const n = document.getElementById('damaged');"
                           " const d = document.getElementById('damage');"
                           " const s = document.getElementById('screen');"
                           " return [n ? n.textContent : null, n ? n.offsetHeight : 0,"
                           " !!window.zine80Test && !window.zine80Test.idle() ? 'busy' : 'still',"
                           " d && !d.hidden ? d.textContent : '', !s || s.hidden,"
                           " document.body ? document.body.innerText : '']; })()")
        notice, height, _, detail, screen_hidden, body = shown
        if "before </html>" in what:
            # The whole page but its last tags: it runs; only the builder refuses it.
            check(notice == NOTICE and height == 0 and not screen_hidden,
                  f"{label}: runs as a whole page ({shown[:5]})")
        else:
            check(notice == NOTICE and height > 0 and screen_hidden,
                  f"{label}: the notice is not shown ({shown[:5]})")
            check(not runs or len(detail) > 10, f"{label}: nothing says what failed ({detail!r})")
            check("browser" not in body.lower(), f"{label}: the page blames the browser: {body!r}")
        for args in (["--extract", path, "-o", os.path.join(workdir, "out.txt")],
                     ["--html", "--page", path, os.path.join(BUILD, "..", "content", "demo.txt"),
                      "-o", os.path.join(workdir, "out.html")]):
            done = subprocess.run([pack] + args, capture_output=True, text=True)
            check(done.returncode == 1 and "damaged.html" in done.stderr,
                  f"{label}: zine80-pack {args[0]} gives {done.returncode}: {done.stderr.strip()!r}")
        check(not os.path.exists(os.path.join(workdir, "out.html")), f"{label}: a page was written")


# --- The browser's own print -------------------------------------------------

def pdf_pages(pdf):
    return len(re.findall(rb"/Type\s*/Page(?![s\w])", pdf))


def browser_print_tests(b, workdir):
    """The browser's own print without the P key prints the issue's pages at
    page length 66, whatever length a P run used before; an issue that
    allows no printing prints one page that says so."""
    for issue, page, exe, keys in (
            ("issue 1", os.path.join(BUILD, "zine80.html"), os.path.join(BUILD, "zine80"), "P Enter N"),
            ("demo", os.path.join(BUILD, "zine80-demo.html"), os.path.join(BUILD, "zine80-demo"),
             "P P Enter N")):
        _, _, printed = simulate(exe, keys, [], workdir)
        want = printed.count(b"\x0c") + 1
        open_at(b, page, 720, 400, 1)
        b.wait_for("document.querySelectorAll('#issue-print .page').length > 0", 20)
        got = pdf_pages(b.print_to_pdf())
        check(got == want, f"{issue}: the browser's print gives {got} pages, the P run {want}")
        # A P run at page length 30 first.
        b.evaluate("window.print = () => {}")
        run_actions(b, [T("p")] + ([T("p")] if issue == "demo" else []) + [K("Backspace")] * 3 +
                    [T("30"), K("Enter"), T("n")])
        b.wait_for("document.querySelectorAll('#printout .page').length > 0", 20)
        b.evaluate("document.body.classList.remove('p-run')")
        got = pdf_pages(b.print_to_pdf())
        check(got == want, f"{issue}: after a P run at 30 lines the browser's print gives {got} "
              f"pages, not {want}")
    source = os.path.join(workdir, "noprint.txt")
    with open(source, "w") as f:
        f.write("# NOT FOR PRINTING\nbody\n")
    path = os.path.join(workdir, "noprint.html")
    done = subprocess.run([os.path.join(BUILD, "zine80-pack"), "--html", "--page",
                           os.path.join(BUILD, "zine80-page.html"), source, "-o", path],
                          capture_output=True, text=True)
    check(done.returncode == 0, f"packing an issue that allows no printing: {done.stderr}")
    open_at(b, path, 720, 400, 1)
    b.wait_for("document.querySelectorAll('#issue-print .page').length > 0", 20)
    says = b.evaluate("document.getElementById('issue-print').textContent")
    got = pdf_pages(b.print_to_pdf())
    check(got == 1 and "may not be printed" in says,
          f"an issue that allows no printing: {got} pages saying {says!r}")


def damaged_page_test(b, workdir):
    """A page whose block is outside its limits (its checksums made anew)
    shows the viewer's refusal instead of a screen."""
    page = open(os.path.join(BUILD, "zine80.html"), "rb").read()
    wasm, _, _ = page_parts(page)
    at = wasm.index(b"\x05ZZZZZ") - 2
    wasm[at:at + 2] = (0xFFFF).to_bytes(2, "little")  # a length past the block's end
    damaged = os.path.join(workdir, "damaged.html")
    with open(damaged, "wb") as f:
        f.write(with_wasm(page, wasm))  # its checksums match: the viewer itself refuses it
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
