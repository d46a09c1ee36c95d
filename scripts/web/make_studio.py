#!/usr/bin/env python3
"""Puts the studio into one page: the page template, emscripten's script
for the builder and the studio script as one inline script, and three
payloads, each gzip-compressed and base64 in a data element of its own: the
builder's WebAssembly, the web edition's page and the Linux reader that the
builder copies (the page unpacks them with DecompressionStream). The help is
docs/source-format.md as it stands. The Content-Security-Policy names the
inline script and style by their SHA-256, and the web edition's too: the
live screen is an edition page that the builder made, shown in a frame,
which keeps this page's policy."""
import argparse
import base64
import gzip
import hashlib
import html
import re
import sys


def digest(text):
    return "'sha256-" + base64.b64encode(hashlib.sha256(text.encode("utf-8")).digest()).decode() + "'"


def payload(path):
    # mtime 0: the same inputs give the same page.
    return base64.b64encode(gzip.compress(open(path, "rb").read(), 9, mtime=0)).decode()


def edition_hashes(page):
    """The edition page's own script and style hashes, from its policy."""
    policy = re.search(r'http-equiv="Content-Security-Policy" content="([^"]*)"', page)
    if not policy:
        sys.exit("make_studio.py: the edition's page has no Content-Security-Policy")
    script = re.search(r"script-src ('sha256-[^']+')", policy.group(1))
    style = re.search(r"style-src ('sha256-[^']+')", policy.group(1))
    if not script or not style:
        sys.exit("make_studio.py: the edition's policy names no script or style hash")
    return script.group(1), style.group(1)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--js", required=True, help="emscripten's script for the builder")
    parser.add_argument("--wasm", required=True, help="the builder's WebAssembly")
    parser.add_argument("--edition", required=True, help="the web edition's page (zine80-page.html)")
    parser.add_argument("--reader", required=True, help="the Linux reader (zine80-viewer)")
    parser.add_argument("--page", required=True, help="the studio's page template")
    parser.add_argument("--script", required=True, help="the studio's script")
    parser.add_argument("--help-text", required=True, help="the source format's guide")
    parser.add_argument("--template", required=True, help="the new issue's source")
    parser.add_argument("-o", dest="output", required=True)
    args = parser.parse_args()
    page = open(args.page, encoding="utf-8").read()
    script = open(args.js, encoding="utf-8").read() + "\n" + open(args.script, encoding="utf-8").read()
    template = open(args.template, encoding="utf-8").read()
    for text, what in ((script, "the script"), (template, "the template")):
        if "</script" in text.lower():
            sys.exit(f"make_studio.py: {what} holds '</script', which would end it early")
    edition_script, edition_style = edition_hashes(open(args.edition, encoding="utf-8").read())
    style = re.search(r"<style>(.*?)</style>", page, re.S).group(1)
    guide = "<pre>" + html.escape(open(args.help_text, encoding="utf-8").read()) + "</pre>"
    parts = {
        "@SCRIPT_HASHES@": digest(script) + " " + edition_script,
        "@STYLE_HASHES@": digest(style) + " " + edition_style,
        "@HELP@": guide,
        "@BUILDER@": payload(args.wasm),
        "@PAGE@": payload(args.edition),
        "@READER@": payload(args.reader),
        "@TEMPLATE@": template,
        "@SCRIPT@": script,
    }
    for placeholder in parts:
        if page.count(placeholder) != 1:
            sys.exit(f"make_studio.py: {args.page} must hold {placeholder} once")
    # One pass, so that no part's text is taken for another's placeholder.
    page = re.sub("|".join(re.escape(p) for p in parts), lambda m: parts[m.group(0)], page)
    with open(args.output, "w", encoding="utf-8", newline="\n") as out:
        out.write(page)


if __name__ == "__main__":
    main()
