#!/usr/bin/env python3
"""The studio's picture for the README: build/zine80-studio.html in
headless chromium with the demo's source and one fault typed into it, as
docs/screens/studio.png.
usage: studio_screenshot.py BUILD_DIR OUTPUT.png"""
import base64
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
import browser  # noqa: E402

T = "window.zine80StudioTest"


def main():
    build, output = sys.argv[1], sys.argv[2]
    demo = open(os.path.join(ROOT, "content", "demo.txt"), encoding="utf-8").read()
    header, body = demo.split("\n", 1)
    # One fault, for the list beside the screen.
    text = header + "\n" + body.replace("\n", " {bold}\n", 1)
    with browser.Browser(1500, 860) as b:
        b.open("file://" + os.path.abspath(os.path.join(build, "zine80-studio.html")), ready=False)
        b.wait_for(f"{T} && {T}.ready() && {T}.figures().length > 0", 30)
        b.evaluate("localStorage.clear()")
        count = b.evaluate(f"{T}.figures().length")
        b.evaluate("(() => { const s = document.getElementById('source'); s.focus(); s.select(); })()")
        b.call("Input.insertText", {"text": demo})
        # The caret on the header line before the pause ends: the screen
        # opens at the caret's line, here the first page.
        b.evaluate("document.getElementById('source').setSelectionRange(0, 0)")
        b.wait_for(f"{T}.figures().length > {count} && {T}.figures()[{count}].shownMs !== null")
        b.wait_for(f"{T}.frame().zine80Test.idle()")
        b.evaluate("(() => { const s = document.getElementById('source'); s.focus(); s.select(); })()")
        b.call("Input.insertText", {"text": text})
        b.wait_for(f"{T}.figures().length > {count + 1}")
        b.evaluate("(() => { const s = document.getElementById('source'); s.setSelectionRange(0, 0);"
                   " s.scrollTop = 0; })()")
        b.pump(0.3)
        shot = b.call("Page.captureScreenshot", {"format": "png"})["data"]
        b.evaluate("localStorage.clear()")
    with open(output, "wb") as f:
        f.write(base64.b64decode(shot))
    print(output)


if __name__ == "__main__":
    main()
