#!/usr/bin/env python3
"""Names the bootstrap file and line behind a line of the joined chunk.

The build joins the files that skv-lua/bootstrap/manifest.txt lists, in its
order and a line feed after each, into the one chunk "SKV_Bootstrap.lua", so
an error in the program's own Lua names a line of that chunk:

    python3 scripts/bootstrap-line.py 18210
    python3 scripts/bootstrap-line.py '[string "SKV_Bootstrap.lua"]:18210'

prints skv-lua/bootstrap/frames/frames.lua:301 (say). It reads the files of
the working tree, so it answers for a program built from them. --map prints
the line where each file starts instead, as the build's kBootstrapSource.lines.
"""

import argparse
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FOLDER = os.path.join(ROOT, "skv-lua", "bootstrap")


def listed_files(folder):
    """The manifest's paths in order, read as the build reads them."""
    with open(os.path.join(folder, "manifest.txt"), encoding="utf-8") as manifest:
        lines = manifest.read().split("\n")
    paths = []
    for line in lines:
        path = line.split("#", 1)[0].strip()
        if path:
            paths.append(path)
    return paths


def file_starts(folder):
    """(first joined line, line count, path) of each listed file."""
    starts = []
    start = 1
    for path in listed_files(folder):
        with open(os.path.join(folder, path), "rb") as part:
            feeds = part.read().count(b"\n")
        # The file's lines and the line feed the join writes after it.
        starts.append((start, feeds + 1, path))
        start += feeds + 1
    return starts


def place_of(line, starts):
    for start, count, path in starts:
        if start <= line < start + count:
            return path, line - start + 1
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("lines", nargs="*", help='a line of the chunk, or a place ending in ":LINE"')
    parser.add_argument("--map", action="store_true", help="print where each file starts in the chunk")
    args = parser.parse_args()
    starts = file_starts(FOLDER)
    if args.map:
        for start, _, path in starts:
            print(f"{start} {path}")
        return 0
    if not args.lines:
        parser.error("give a line of the chunk, or --map")
    status = 0
    for text in args.lines:
        found = re.search(r"(\d+)\s*$", text)
        place = place_of(int(found.group(1)), starts) if found else None
        if place is None:
            print(f"{text}: not a line of the joined bootstrap", file=sys.stderr)
            status = 1
            continue
        path, line = place
        print(f"skv-lua/bootstrap/{path}:{line}")
    return status


if __name__ == "__main__":
    sys.exit(main())
