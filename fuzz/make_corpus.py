#!/usr/bin/env python3
"""Writes the fuzz targets' seeds at the document block's limits: documents
of close to 62,999 bytes and close to 6,999 lines (and one past each), as a
block, as an issue source and as raw bytes for the document target, and
with key sequences that walk them for the viewer target. They are made, not
kept in the repository: `make fuzz` writes them into its build folder.

    make_corpus.py OUT_FOLDER      (writes OUT_FOLDER/document, OUT_FOLDER/viewer)
    make_corpus.py --small fuzz/corpus/viewer   (the short seeds that are kept)
"""
import os
import random
import sys

MOST_BYTES = 62999  # the block holds 63,000 bytes: the document and one more
MOST_LINES = 6999
CR = b"\r"
LINK = 15
STYLES = [3, 4, 5, 6, 16, 17]  # underline on/off, bold off/on, italic on/off

# The viewer target's keys: a byte below 48 is one of the viewer's keys
# (tests/robustness/checked_sim.cpp, ViewerKeyWords), FEh is Ctrl-Break.
DOWN, UP, PGDN, PGUP, HOME, END, CTRL_PGUP, CTRL_PGDN = range(8)
ENTER, ESC, DIGIT_1 = 16, 17, 24
FIND_KEY = 34  # "F"
CTRL_BREAK = 0xFE


def body_line(rng, number, size, lines):
    """A line of `size` bytes: words, with a tab, a style code pair and a
    link now and then (a link's hidden digits take no column, so the line
    stays inside the screen's 80 columns)."""
    tail = b""
    if number % 11 == 0 and size >= 8:
        tail = bytes([LINK]) + str(rng.randint(1, 9)).encode() + str(rng.randint(1, lines)).encode()
    head = b"\t" if number % 7 == 0 and size - len(tail) >= 10 else b""
    width = size - len(tail) - len(head)
    text = bytearray()
    while len(text) < width:
        text += bytes(rng.choice(b"abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(1, 9))) + b" "
    text = text[:width]
    if number % 5 == 0 and width >= 4:
        on = rng.choice([3, 6, 16])
        text[1] = on
        text[-1] = {3: 4, 6: 5, 16: 17}[on]
    return head + bytes(text) + tail


def document(rng, lines, size, title=b"# Fuzz issue at the limits"):
    """A header line and `lines` body lines, each ending in CR, of `size`
    bytes in all: the bytes shared out evenly among the lines."""
    doc = bytearray(title + CR)
    text = size - len(doc) - lines
    base, extra = divmod(text, lines)
    for n in range(1, lines + 1):
        doc += body_line(rng, n, base + (1 if n <= extra else 0), lines) + CR
    assert len(doc) == size
    return bytes(doc)


def source(doc):
    """The issue source of a document made by document(): LF line ends,
    style codes and link marks as markup."""
    names = {3: "{u}", 4: "{/u}", 5: "{/b}", 6: "{b}", 16: "{i}", 17: "{/i}"}
    out = bytearray()
    for line in doc.split(CR)[:-1]:
        i = 0
        while i < len(line):
            b = line[i]
            if b in names:
                out += names[b].encode()
            elif b == LINK:
                digits = bytearray()
                i += 1
                while i < len(line) and 48 <= line[i] <= 57:
                    digits.append(line[i])
                    i += 1
                out += b"{link %s %d}" % (bytes(digits[:1]), min(int(digits[1:5] or b"1"), MOST_LINES))
                continue
            else:
                out.append(b)
            i += 1
        out += b"\n"
    return bytes(out)


def viewer_tail(keys, adapter=0, probe=-1, start_attr=7, status=0, fails=0, attrs=(0x4F, 0x0F, 0x0E),
                colour_word=None):
    """What follows the document in a viewer input: the colour word if any,
    the keys, then the settings, which the target reads from the end
    backwards."""
    settings = [adapter, probe + 1, start_attr, status, fails, 0 if colour_word is None else 6] + list(attrs)
    word = b"" if colour_word is None else colour_word.replace(b"\\", b"\\\\") + b"\\!"
    tail = word + bytes(keys) + bytes(reversed(settings))
    assert 13 not in tail, "a CR in the tail would end the document there"
    return tail


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


def small_viewer_seeds(folder):
    """The viewer target's short seeds, kept in fuzz/corpus/viewer: each
    reaches one of the program's roads on a small document."""
    def doc(header):
        return header + CR + b"Line one" + CR + b"see 1" + bytes([LINK]) + b"13 there" + CR + \
            bytes([16]) + b"styled" + bytes([17]) + CR + b"\ttab" + CR
    typed = lambda text: [ord(c) - 0x20 + 48 for c in text]
    P, F, Y = 38, 34, 40
    BACKSPACE, LEFT, RIGHT, INS, DEL = 18, 20, 21, 22, 23
    seeds = {
        "cga_break": doc(b"#Break") + viewer_tail([PGDN, END, CTRL_BREAK], adapter=1),
        "field_keys": doc(b"#Fields") + viewer_tail(
            [FIND_KEY] + typed("tehre") + [LEFT, LEFT, BACKSPACE, INS] + typed("r") + [RIGHT, DEL, ENTER, ESC]),
        "file_save": doc(b"fA file issue") + viewer_tail([P, F, ENTER, P, F, ENTER, Y, ESC]),
        "printer": doc(b"pPrint") + viewer_tail([P, DOWN, P, ESC], status=0),
        "printer_not_ready": doc(b"pNot ready") + viewer_tail([P, ESC], status=2),
        "mono_colour_word": doc(b"#Mono") + viewer_tail([PGDN, ESC], adapter=2, colour_word=b"3 7"),
        "refused_colour_word": doc(b"#Refused") + viewer_tail([ESC], colour_word=b"T"),
    }
    for name, data in seeds.items():
        write(folder, name, data)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--small":
        small_viewer_seeds(sys.argv[2])
        return 0
    if len(sys.argv) != 2:
        print("usage: make_corpus.py OUT_FOLDER | --small VIEWER_CORPUS", file=sys.stderr)
        return 2
    out = sys.argv[1]
    rng = random.Random(1999)
    # (name, body lines, bytes): at both limits, near them, and one past each.
    shapes = [
        ("most_lines", MOST_LINES, MOST_LINES * 9),
        ("most_bytes", 2000, MOST_BYTES),
        ("both_limits", MOST_LINES, MOST_BYTES),
        ("near_limits", 6900, 61500),
        ("one_line_too_many", MOST_LINES + 1, 62000),
        ("one_byte_too_many", 3000, MOST_BYTES + 1),
    ]
    docs = {name: document(rng, lines, size) for name, lines, size in shapes}
    for name, doc in docs.items():
        length = len(doc) + 1
        write(f"{out}/document", f"block_{name}", b"\x00" + bytes([length & 0xFF, length >> 8 & 0xFF]) + doc)
        write(f"{out}/document", f"source_{name}", b"\x01" + source(doc))
        write(f"{out}/document", f"raw_{name}", b"\x02" + doc)
    walk = [END, UP, PGUP, HOME, CTRL_PGDN, PGUP, CTRL_PGUP] + [PGDN] * 40 + [DOWN] * 30 + [DIGIT_1, ENTER]
    find = [FIND_KEY] + [ord(c) - 0x20 + 48 for c in "zq"] + [ENTER, END]
    for name in ("most_lines", "most_bytes", "both_limits", "near_limits"):
        write(f"{out}/viewer", f"walk_{name}", docs[name] + viewer_tail(walk + [ESC]))
        write(f"{out}/viewer", f"find_{name}", docs[name] + viewer_tail(find + walk[:10] + [ESC], adapter=1))
    write(f"{out}/viewer", "break_most_bytes", docs["most_bytes"] + viewer_tail([END, CTRL_BREAK], adapter=2))
    return 0


if __name__ == "__main__":
    sys.exit(main())
