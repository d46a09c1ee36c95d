#!/usr/bin/env python3
"""Puts the web edition into one page: the page template, emscripten's
script and the page script as one inline script, and the wasm as base64 in
a data element of its own (the builder packs an issue there). The
Content-Security-Policy names the inline script and style by their SHA-256."""
import argparse
import base64
import hashlib
import re
import sys


def digest(text):
    return "sha256-" + base64.b64encode(hashlib.sha256(text.encode("utf-8")).digest()).decode()


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--js", required=True)
    parser.add_argument("--wasm", required=True)
    parser.add_argument("--page", required=True)
    parser.add_argument("--script", required=True)
    parser.add_argument("-o", dest="output", required=True)
    args = parser.parse_args()
    page = open(args.page, encoding="utf-8").read()
    script = open(args.js, encoding="utf-8").read() + "\n" + open(args.script, encoding="utf-8").read()
    if "</script" in script.lower():
        sys.exit("make_page.py: the script holds '</script', which would end it early")
    wasm = base64.b64encode(open(args.wasm, "rb").read()).decode()
    style = re.search(r"<style>(.*?)</style>", page, re.S).group(1)
    for placeholder in ("@SCRIPT@", "@WASM@", "@SCRIPT_HASH@", "@STYLE_HASH@"):
        if page.count(placeholder) != 1:
            sys.exit(f"make_page.py: {args.page} must hold {placeholder} once")
    page = page.replace("@SCRIPT_HASH@", digest(script)).replace("@STYLE_HASH@", digest(style))
    page = page.replace("@WASM@", wasm).replace("@SCRIPT@", script)
    with open(args.output, "w", encoding="utf-8", newline="\n") as out:
        out.write(page)


if __name__ == "__main__":
    main()
