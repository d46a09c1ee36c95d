#!/usr/bin/env python3
"""Puts the web edition into one page: the page template, emscripten's
script and the page script as one inline script, and the wasm as base64 in
a data element of its own (the builder packs an issue there), with the
CRC-32 of the wasm and of its document block in a data element before it
(the page checks them before it runs the wasm; zine80-pack writes them anew
for every issue). The Content-Security-Policy names the inline script and
style by their SHA-256."""
import argparse
import base64
import hashlib
import re
import sys
import zlib


def digest(text):
    return "sha256-" + base64.b64encode(hashlib.sha256(text.encode("utf-8")).digest()).decode()


BLOCK_SIZE = 63011  # the document block: length, marker, text, attributes


def checksums(wasm):
    """The checksum element's text, as zine80-pack writes it."""
    marker = b"\x05" + b"ZZZZZ"
    at = wasm.find(marker)
    if at < 2 or wasm.find(marker, at + 1) >= 0 or at - 2 + BLOCK_SIZE > len(wasm):
        sys.exit("make_page.py: the wasm must carry one whole document block")
    offset = at - 2
    block = wasm[offset:offset + BLOCK_SIZE]
    return ('{"wasmCrc32":"%08x","documentCrc32":"%08x","documentOffset":%d}'
            % (zlib.crc32(wasm), zlib.crc32(block), offset))


def compact(script):
    """The page script without its comment lines, blank lines and indentation:
    they are for its readers, and every page carries them. A line that starts
    with // is a comment, and leading white space only indentation, as long
    as no template literal or continued string spans lines: the check says
    when that no longer holds."""
    kept = [line.strip() for line in script.split("\n")]
    kept = [line for line in kept if line and not line.startswith("//")]
    if any("`" in line or line.endswith("\\") for line in kept):
        sys.exit("make_page.py: the page script holds a template literal or a continued line; "
                 "compact() would change it")
    return "\n".join(kept) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--js", required=True)
    parser.add_argument("--wasm", required=True)
    parser.add_argument("--page", required=True)
    parser.add_argument("--script", required=True)
    parser.add_argument("-o", dest="output", required=True)
    args = parser.parse_args()
    page = open(args.page, encoding="utf-8").read()
    script = open(args.js, encoding="utf-8").read() + "\n" + compact(open(args.script, encoding="utf-8").read())
    if "</script" in script.lower():
        sys.exit("make_page.py: the script holds '</script', which would end it early")
    wasm_bytes = open(args.wasm, "rb").read()
    wasm = base64.b64encode(wasm_bytes).decode()
    style = re.search(r"<style>(.*?)</style>", page, re.S).group(1)
    for placeholder in ("@SCRIPT@", "@WASM@", "@CHECK@", "@SCRIPT_HASH@", "@STYLE_HASH@"):
        if page.count(placeholder) != 1:
            sys.exit(f"make_page.py: {args.page} must hold {placeholder} once")
    page = page.replace("@SCRIPT_HASH@", digest(script)).replace("@STYLE_HASH@", digest(style))
    page = page.replace("@CHECK@", checksums(wasm_bytes)).replace("@WASM@", wasm).replace("@SCRIPT@", script)
    with open(args.output, "w", encoding="utf-8", newline="\n") as out:
        out.write(page)


if __name__ == "__main__":
    main()
