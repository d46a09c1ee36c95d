#!/usr/bin/env python3
"""Writes src/pack/compositions.inc: the canonical compositions (Unicode NFC)
whose result is a character of code page 437.

The builder composes a base letter and a combining mark, as an editor that
writes decomposed accents leaves them, before it looks the character up in
code page 437. Only compositions that end in a code-page-437 glyph matter:
any other result has no byte anyway. Canonical compositions never change
between Unicode versions, so the table is made once and committed; run
this script again only when src/machine/cp437.cpp gains a glyph.

    python3 scripts/pack/make_compositions.py > src/pack/compositions.inc
"""
import pathlib
import re
import sys
import unicodedata

ROOT = pathlib.Path(__file__).resolve().parents[2]


def glyphs():
    """Every code point that src/machine/cp437.cpp maps to a byte."""
    text = (ROOT / "src/machine/cp437.cpp").read_text()
    table = text[text.index("kCp437ToUnicode[256]"):text.index("};")]
    points = {int(h, 16) for h in re.findall(r"0x([0-9A-Fa-f]{4})", table)}
    alternatives = text[text.index("kAlternatives[]"):]
    alternatives = alternatives[:alternatives.index("};")]
    points |= {int(h, 16) for h in re.findall(r"\{0x([0-9A-Fa-f]{4}),", alternatives)}
    return points


def main():
    cp437 = glyphs()
    pairs = []
    for c in sorted(cp437):
        nfd = unicodedata.normalize("NFD", chr(c))
        if len(nfd) == 2 and unicodedata.normalize("NFC", nfd) == chr(c):
            pairs.append((ord(nfd[0]), ord(nfd[1]), c))
        elif len(nfd) > 2:
            sys.exit(f"U+{c:04X} decomposes into {len(nfd)} characters; extend the table")
    singles = []
    for x in range(0x110000):
        if 0xD800 <= x <= 0xDFFF:
            continue
        nfc = unicodedata.normalize("NFC", chr(x))
        if nfc != chr(x) and len(nfc) == 1 and ord(nfc) in cp437:
            singles.append((x, ord(nfc)))
    out = sys.stdout
    out.write("// Made by scripts/pack/make_compositions.py from Unicode "
              f"{unicodedata.unidata_version}; do not edit.\n")
    out.write("// A base and a combining mark that compose into a code-page-437 glyph.\n")
    out.write("constexpr Composition kCompositions[] = {\n")
    for base, mark, result in pairs:
        out.write(f"    {{0x{base:04X}, 0x{mark:04X}, 0x{result:04X}}},  "
                  f"// {unicodedata.name(chr(result)).lower()}\n")
    out.write("};\n")
    out.write("// Characters that NFC replaces by a code-page-437 glyph.\n")
    out.write("constexpr Singleton kSingletons[] = {\n")
    for x, result in singles:
        out.write(f"    {{0x{x:04X}, 0x{result:04X}}},  // {unicodedata.name(chr(x)).lower()}\n")
    out.write("};\n")


if __name__ == "__main__":
    main()
