"""The studio's figures for make bench: its size, and for a 60 KB source the
time from the start of a rebuild (150 ms after the last key) to the new
issue's first screen in the live screen, the median over several edits in
headless chromium."""
import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "web"))
import browser  # noqa: E402

EDITS = 9
SOURCE_BYTES = 60000
T = "window.zine80StudioTest"


def big_source(issue):
    """A source of about SOURCE_BYTES bytes: the issue's body repeated under its header."""
    header, body = issue.split("\n", 1)
    body = "\n".join(line for line in body.split("\n") if "{link" not in line) + "\n"
    text = header + "\n"
    while len((text + body).encode("utf-8")) <= SOURCE_BYTES:
        text += body
    lines = body.split("\n")
    while len((text + lines[0] + "\n").encode("utf-8")) <= SOURCE_BYTES:
        text += lines.pop(0) + "\n"
    return text


def builds(b):
    return b.evaluate(f"{T}.figures().length")


def wait_shown(b, count):
    b.wait_for(f"{T}.figures().length > {count}")
    b.wait_for(f"{T}.figures()[{count}].shownMs !== null")


def measure(studio, issue_source):
    studio = os.path.abspath(studio)
    size = os.path.getsize(studio)
    rows = [("studio page", "%d KB" % (size // 1000), "<= 2 MB", size <= 2 << 20)]
    if browser.find_chromium() is None:
        rows.append(("studio in chromium", "no chromium", "", False))
        return rows
    text = big_source(open(issue_source, encoding="utf-8").read())
    with browser.Browser(1600, 900) as b:
        b.open("file://" + studio, ready=False)
        b.wait_for(f"{T} && {T}.ready()", 30)
        wait_shown(b, 0)
        count = builds(b)
        b.evaluate("(() => { const s = document.getElementById('source'); s.focus(); s.select(); })()")
        b.call("Input.insertText", {"text": text})
        wait_shown(b, count)
        shown = []
        for i in range(EDITS):
            count = builds(b)
            b.evaluate("(() => { const s = document.getElementById('source');"
                       " s.setSelectionRange(s.value.length, s.value.length); })()")
            b.call("Input.insertText", {"text": "edit %d\n" % i})
            wait_shown(b, count)
            shown.append(b.evaluate(f"{T}.figures()[{count}].shownMs"))
        checked = b.evaluate(f"{T}.figures()[{count}].buildMs")
        b.evaluate("localStorage.clear()")
    shown_ms = statistics.median(shown)
    rows += [
        ("studio: %d KB source, check and pack" % (len(text.encode()) // 1000), "%.1f ms" % checked, "", True),
        ("studio: rebuild to first screen (median of %d, %d KB source)" % (EDITS, len(text.encode()) // 1000),
         "%.1f ms" % shown_ms, "<= 100 ms", shown_ms <= 100),
    ]
    return rows


if __name__ == "__main__":
    for row in measure(sys.argv[1], sys.argv[2]):
        print(row)
