#!/usr/bin/env python3
"""Holds every #include between the project's folders against the layer order of docs/architecture.md.

The order is the fenced block marked `layers` in that page: one layer per line, lowest first. A folder
may include headers of its own folder and of any folder on an earlier line; folders on one line are
peers and may not include each other. Every folder that holds product sources is named there.

Also refused: product code including test, bench, fuzz or tool code; a source folder that the order
does not name; a folder of more than MAX_FILES sources.

    python3 scripts/check-layers.py [--root DIR]

Exits 0 when everything holds, 1 with one line per fault otherwise.
"""

import argparse
import os
import re
import sys

MAX_FILES = 45
SOURCE_SUFFIXES = (".h", ".cpp")
# Folders above every layer: they may include anything, nothing of the product may include them.
OUTSIDE = ("tests", "bench", "fuzz", "tools")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def read_order(root):
    page = os.path.join(root, "docs", "architecture.md")
    with open(page, encoding="utf-8") as f:
        text = f.read()
    block = re.search(r"^```layers\n(.*?)^```", text, re.MULTILINE | re.DOTALL)
    if block is None:
        sys.exit("check-layers: docs/architecture.md has no ```layers block")
    ranks = {}
    for rank, line in enumerate(l for l in block.group(1).splitlines() if l.strip()):
        for folder in line.split():
            ranks[folder.rstrip("/")] = rank
    return ranks


def owner(path, ranks):
    """The listed folder holding path (a repository-relative file path), or None: every source folder is
    named in the order itself, so that a new folder cannot slip in under its parent's layer."""
    folder = os.path.dirname(path)
    return folder if folder in ranks else None


def source_files(root):
    for top, dirs, files in os.walk(root):
        rel_top = os.path.relpath(top, root)
        parts = rel_top.split(os.sep)
        if parts[0].startswith(".") and rel_top != "." or parts[0].startswith("build"):
            dirs[:] = []
            continue
        dirs[:] = [d for d in dirs if not d.startswith(".") and not d.startswith("build")]
        for name in files:
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.normpath(os.path.join(rel_top, name))


def check(root):
    ranks = read_order(root)
    faults = []
    per_folder = {}

    for path in sorted(source_files(root)):
        top = path.split(os.sep)[0]
        if top in OUTSIDE:
            continue
        source = owner(path, ranks)
        if source is None:
            faults.append(f"{path}: its folder is not in the layer order of docs/architecture.md")
            continue
        per_folder[os.path.dirname(path)] = per_folder.get(os.path.dirname(path), 0) + 1

        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        for match in INCLUDE.finditer(text):
            included = match.group(1)
            line = text.count("\n", 0, match.start()) + 1
            if not os.path.exists(os.path.join(root, included)):
                continue  # a framework or system header written with quotes
            if included.split("/")[0] in OUTSIDE:
                faults.append(f"{path}:{line}: includes {included}, which is not product code")
                continue
            target = owner(included, ranks)
            if target is None:
                faults.append(f"{path}:{line}: includes {included}, whose folder is not in the layer order")
            elif target != source and ranks[target] >= ranks[source]:
                how = "a peer" if ranks[target] == ranks[source] else "a higher layer"
                faults.append(f"{path}:{line}: includes {included} from {how} ({target} is not below {source})")

    for folder, count in sorted(per_folder.items()):
        if count > MAX_FILES:
            faults.append(f"{folder}: {count} source files, more than {MAX_FILES}: split it by role")

    return faults


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    args = parser.parse_args()

    faults = check(os.path.abspath(args.root))
    for fault in faults:
        print(fault)
    if faults:
        print(f"check-layers: {len(faults)} fault(s)")
        return 1
    print("check-layers: every include goes down the layer order")
    return 0


if __name__ == "__main__":
    sys.exit(main())
