#!/usr/bin/env python3
"""Fails when the files of src/ include each other in a circle.

A header and the source file of the same name are one unit: the unit
foo/bar depends on the unit baz/qux when foo/bar.h or foo/bar.cpp includes
baz/qux.h. A circle of such dependencies (bar.cpp includes qux.h while
qux.cpp includes bar.h, or longer) means that neither unit can be read,
tested or moved without the other.

    include_cycles.py SRC_FOLDER

Every circle found fails the test, with one way round it and the include
lines that make it.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SUFFIXES = (".h", ".cpp", ".inc")


def unit_of(path):
    return os.path.splitext(path)[0]


def read_graph(src):
    """The units of src/ and, for each, the units it includes."""
    files = []
    for folder, _, names in os.walk(src):
        for name in names:
            if name.endswith(SUFFIXES):
                files.append(os.path.relpath(os.path.join(folder, name), src))
    known = set(files)
    graph = {unit_of(f): set() for f in files}
    sites = {}
    for f in sorted(files):
        with open(os.path.join(src, f), encoding="utf-8", errors="replace") as text:
            for number, line in enumerate(text, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                name = match.group(1)
                # Includes name a file from src/ or from the including file's folder.
                local = os.path.normpath(os.path.join(os.path.dirname(f), name))
                target = name if name in known else local if local in known else None
                if target is None:
                    continue
                a, b = unit_of(f), unit_of(target)
                if a != b:
                    graph[a].add(b)
                    sites.setdefault((a, b), f"{f}:{number} includes {name}")
    return graph, sites


def circles(graph):
    """The strongly connected components of more than one unit (Tarjan)."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in sorted(graph[v]):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.append(w)
                if w == v:
                    break
            if len(component) > 1:
                found.append(tuple(sorted(component)))

    sys.setrecursionlimit(10000)
    for v in sorted(graph):
        if v not in index:
            visit(v)
    return found


def one_round(graph, component):
    """A shortest way round a component, from its first unit back to it."""
    members = set(component)
    start = component[0]
    ways = {start: [start]}
    queue = [start]
    while queue:
        v = queue.pop(0)
        for w in sorted(graph[v]):
            if w == start:
                return ways[v] + [start]
            if w in members and w not in ways:
                ways[w] = ways[v] + [w]
                queue.append(w)
    return [start]


def main():
    if len(sys.argv) != 2:
        print("usage: include_cycles.py SRC_FOLDER", file=sys.stderr)
        return 2
    src = sys.argv[1]
    if not os.path.isdir(src):
        print(f"include_cycles.py: {src} is not a folder", file=sys.stderr)
        return 2
    graph, sites = read_graph(src)
    found = circles(graph)
    for component in found:
        way = one_round(graph, component)
        steps = [sites[(a, b)] for a, b in zip(way, way[1:])]
        print(f"include circle: {' -> '.join(way)}")
        for step in steps:
            print(f"    {step}")
        if len(component) > len(way) - 1:
            print(f"    (the circle's units: {' '.join(component)})")
    if found:
        print(f"{len(found)} include circles among the units of {src}: move the declaration "
              "that one side needs into a header of its own or of the unit it belongs to")
        return 1
    print(f"{len(graph)} units of {src}: no include circle")
    return 0


if __name__ == "__main__":
    sys.exit(main())
