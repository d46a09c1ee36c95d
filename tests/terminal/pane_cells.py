#!/usr/bin/env python3
"""Reads `tmux capture-pane -p -e -N` output on standard input and answers
questions about the cells' looks, one cell per character, the SGR state
carried from cell to cell as tmux writes it.

  pane_cells.py default-bg          rows and columns of cells on the default background
  pane_cells.py looks ROW C1 C2     the looks of cells C1..C2 (1-based) of ROW, one per line
  pane_cells.py attributes          every SGR attribute number that occurs (colours as fg/bg)
"""
import re
import sys

SGR = re.compile(r"\x1b\[([0-9;:]*)m")


def cells(text):
    """Yields (row, col, char, look) for every cell; look is a dict."""
    look = {"fg": None, "bg": None, "bold": False, "blink": False, "reverse": False}
    for row, line in enumerate(text.split("\n"), 1):
        col = 0
        at = 0
        while at < len(line):
            m = SGR.match(line, at)
            if m:
                apply(look, m.group(1))
                at = m.end()
                continue
            col += 1
            yield row, col, line[at], dict(look)
            at += 1


def apply(look, params):
    p = [int(x) if x else 0 for x in re.split("[;:]", params)] if params else [0]
    i = 0
    while i < len(p):
        n = p[i]
        if n == 0:
            look.update(fg=None, bg=None, bold=False, blink=False, reverse=False)
        elif n == 1:
            look["bold"] = True
        elif n == 22:
            look["bold"] = False
        elif n == 5:
            look["blink"] = True
        elif n == 25:
            look["blink"] = False
        elif n == 7:
            look["reverse"] = True
        elif n == 27:
            look["reverse"] = False
        elif n in (38, 48):
            key = "fg" if n == 38 else "bg"
            if i + 1 < len(p) and p[i + 1] == 5:
                look[key] = "i%d" % p[i + 2]
                i += 2
            elif i + 1 < len(p) and p[i + 1] == 2:
                look[key] = "rgb%d,%d,%d" % tuple(p[i + 2:i + 5])
                i += 4
        elif 30 <= n <= 37 or 90 <= n <= 97:
            look["fg"] = "a%d" % n
        elif 40 <= n <= 47 or 100 <= n <= 107:
            look["bg"] = "a%d" % n
        elif n == 39:
            look["fg"] = None
        elif n == 49:
            look["bg"] = None
        i += 1


def describe(look):
    parts = [k for k in ("bold", "blink", "reverse") if look[k]]
    if look["fg"]:
        parts.append("fg=" + look["fg"])
    if look["bg"]:
        parts.append("bg=" + look["bg"])
    return " ".join(parts) or "plain"


def main(args):
    text = sys.stdin.read()
    if text.endswith("\n"):
        text = text[:-1]
    if args[:1] == ["default-bg"]:
        for row, col, _, look in cells(text):
            if look["bg"] is None:
                print(row, col)
    elif args[:1] == ["looks"] and len(args) == 4:
        row, first, last = int(args[1]), int(args[2]), int(args[3])
        for r, c, _, look in cells(text):
            if r == row and first <= c <= last:
                print(describe(look))
    elif args[:1] == ["attributes"]:
        seen = set()
        for m in SGR.finditer(text):
            seen.update(x for x in re.split("[;:]", m.group(1)) if x)
        print(" ".join(sorted(seen, key=int)))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
