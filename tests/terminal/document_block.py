#!/usr/bin/env python3
"""The document block inside a zine80 executable, for the terminal tests.

  document_block.py title VIEWER            the title row of the document it carries, as
                                            row 1 shows it (trailing blanks dropped)
  document_block.py attrs VIEWER            its bar, normal and highlight attributes (hex)
  document_block.py lines VIEWER            the number of its lines after the header, as
                                            the status row counts them
  document_block.py patch VIEWER OUT TEXT   a copy of VIEWER that carries the file TEXT
                                            (line feeds become the document's CRs)
  document_block.py length VIEWER OUT N     a copy whose textLength bytes say N

The block: 2 bytes textLength (little-endian, the document's size + 1), the
marker 05h "ZZZZZ", 63000 bytes of text padded with spaces, 3 attribute bytes.
"""
import os
import sys

MARKER = b"\x05ZZZZZ"
# The video ROM's glyphs for 01h..1Fh (Python's cp437 codec gives controls).
GRAPHICS = "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
CAPACITY = 63000


def fail(message):
    sys.exit("document_block.py: " + message)


def read(path):
    try:
        with open(path, "rb") as f:
            return bytearray(f.read())
    except OSError as e:
        fail(f"cannot read {path}: {e.strerror}")


def block_start(data, path):
    at = data.find(MARKER)
    if at < 2:
        fail(f"{path} holds no document block (no 05h ZZZZZ marker)")
    if data.find(MARKER, at + 1) != -1:
        fail(f"{path} holds the marker more than once; which block is meant is unclear")
    return at - 2


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)
    os.chmod(path, 0o755)


def text_of(data, start):
    length = data[start] | (data[start + 1] << 8)
    text_at = start + 8
    return bytes(data[text_at:text_at + max(length - 1, 0)])


def main(args):
    if len(args) < 2:
        fail("usage: title|attrs|lines VIEWER, patch VIEWER OUT TEXT, length VIEWER OUT N")
    command, viewer = args[0], args[1]
    data = read(viewer)
    start = block_start(data, viewer)
    text_at = start + 8
    if command == "title" and len(args) == 2:
        text = text_of(data, start)
        header = text.split(b"\r", 1)[0]
        if not header or header[:1] not in (b"#", b"f", b"p"):
            fail(f"the document in {viewer} has no header line")
        # A tab moves on eight columns; column 80 always stays blank.
        row = header[1:].replace(b"\t", b" " * 8)[:79]
        shown = "".join(" " if b == 0 else GRAPHICS[b - 1] if b < 0x20 else
                        "⌂" if b == 0x7F else bytes([b]).decode("cp437") for b in row)
        print(shown.rstrip(" "))
    elif command == "lines" and len(args) == 2:
        # Lines end in CR; a CR at the very end starts no line of its own.
        body = text_of(data, start).split(b"\r", 1)[1:]
        lines = body[0].split(b"\r") if body else []
        if lines and lines[-1] == b"":
            lines.pop()
        print(len(lines))
    elif command == "attrs" and len(args) == 2:
        bar, normal, highlight = data[text_at + CAPACITY:text_at + CAPACITY + 3]
        print(f"{bar:02X} {normal:02X} {highlight:02X}")
    elif command == "patch" and len(args) == 4:
        text = read(args[3]).replace(b"\n", b"\r")
        if len(text) > CAPACITY - 1:
            fail(f"{args[3]} has {len(text)} bytes; a document holds at most {CAPACITY - 1}")
        length = len(text) + 1
        data[start:start + 2] = bytes([length & 0xFF, length >> 8])
        data[text_at:text_at + CAPACITY] = bytes(text) + b" " * (CAPACITY - len(text))
        write(args[2], data)
    elif command == "length" and len(args) == 4:
        n = int(args[3])
        data[start:start + 2] = bytes([n & 0xFF, (n >> 8) & 0xFF])
        write(args[2], data)
    else:
        fail(f"unknown command or wrong arguments: {' '.join(args)}")


if __name__ == "__main__":
    main(sys.argv[1:])
