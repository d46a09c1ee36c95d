"""The web edition's figures for make bench: the page's size (and gzipped),
load to first screen in headless chromium, key to repaint (median and 99th
percentile, over PgDn, PgUp, End, Home and the arrows, the first key after
the page opened included), and memory (JS heap + wasm memory)."""
import gzip
import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "web"))
import browser  # noqa: E402

LOADS = 9
KEYS = 200
# The keys timed, in turn: the long moves (End, Home) among the short.
KEY_CYCLE = ["PageDown", "PageDown", "End", "PageUp", "Home", "ArrowDown", "PageDown", "ArrowUp",
             "End", "Home"]


def percentile(values, share):
    """The value that `share` of the values do not exceed (nearest rank)."""
    ordered = sorted(values)
    return ordered[max(0, min(len(ordered) - 1, -int(-share * len(ordered) // 1) - 1))]


def measure(page):
    """Rows (figure, value, target, met) for the page of issue 1."""
    page = os.path.abspath(page)
    data = open(page, "rb").read()
    size, packed = len(data), len(gzip.compress(data, 9))
    rows = [("web page for issue 1", "%d KB" % (size // 1000), "<= 320 KB", size <= 320000),
            ("web page, gzipped", "%d KB" % (packed // 1000), "<= 90 KB", packed <= 90000)]
    if browser.find_chromium() is None:
        rows.append(("web page in chromium", "no chromium", "", False))
        return rows
    with browser.Browser(720, 400) as b:
        loads = []
        for _ in range(LOADS):
            b.open("file://" + page)
            b.wait_for("window.zine80Test.idle()")
            loads.append(b.evaluate("window.zine80Test.figures().firstScreenMs"))
        # The first load compiles the cache's way in; the median is the typical one.
        load = statistics.median(loads)
        for i in range(KEYS):
            b.key(KEY_CYCLE[i % len(KEY_CYCLE)])
            b.wait_for("window.zine80Test.idle()")
        figures = b.evaluate("window.zine80Test.figures()")
        repaint = statistics.median(figures["repaintsMs"])
        p99 = percentile(figures["repaintsMs"], 0.99)
        slowest = max(figures["repaintsMs"])
        b.call("HeapProfiler.collectGarbage")
        heap = b.call("Runtime.getHeapUsage")["usedSize"]
        memory = heap + figures["wasmBytes"]
    mb = 1 << 20
    rows += [
        ("web load to first screen (median of %d)" % LOADS, "%.1f ms" % load, "<= 150 ms", load <= 150),
        ("web key to repaint (median of %d)" % len(figures["repaintsMs"]), "%.2f ms" % repaint,
         "<= 8 ms", repaint <= 8),
        ("web key to repaint (99th percentile; slowest %.1f ms)" % slowest, "%.2f ms" % p99,
         "<= 16 ms", p99 <= 16),
        ("web memory: JS heap %.1f MB + wasm %.1f MB" % (heap / mb, figures["wasmBytes"] / mb),
         "%.1f MB" % (memory / mb), "<= 8 MB", memory <= 8 * mb),
    ]
    return rows


if __name__ == "__main__":
    for row in measure(sys.argv[1]):
        print(row)
