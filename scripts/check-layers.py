#!/usr/bin/env python3
"""Holds every #include and every link line between the project's folders against the layer order of
docs/architecture.md.

The order is the fenced block marked `layers` in that page: one layer per line, lowest first. A folder
may include headers of its own folder and of any folder on an earlier line; folders on one line are
peers and may not include each other. Every folder that holds product sources is named there.

Includes are checked by the file they name, whatever their form: "common/app/AppBase.h" from the
repository root, "AppBase.h" or "../app/AppBase.h" beside the including file (looked for there first,
as the compiler does), <common/app/AppBase.h> through the root on the include path. A name that is no
file of the repository is a framework or system header.

Link lines are held to the same order: the libraries that each layered folder's CMakeLists.txt links
(the DEPENDS of corvane_add_library, and target_link_libraries) must be its own or lie in folders below
it. A library belongs to the folder whose CMakeLists.txt makes it; names that no CMakeLists.txt of the
repository makes (the framework, system libraries) are not checked.

Also refused: product code including or linking test, bench, fuzz or tool code; a source folder that
the order does not name; a folder of more than MAX_FILES sources.

    python3 scripts/check-layers.py [--root DIR]

Exits 0 when everything holds, 1 with one line per fault otherwise.
"""

import argparse
import os
import re
import sys

MAX_FILES = 40
SOURCE_SUFFIXES = (".h", ".cpp")
# Folders above every layer: they may include anything, nothing of the product may include them.
OUTSIDE = ("tests", "bench", "fuzz", "tools")
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*(?:"([^"\n]+)"|<([^>\n]+)>)', re.MULTILINE)
# The commands that make a target, and the ones whose arguments name what a target links.
MAKERS = ("corvane_add_library", "add_library", "add_executable", "corvane_add_test")
LINK_KEYWORDS = {"PRIVATE", "PUBLIC", "INTERFACE", "LINK_PRIVATE", "LINK_PUBLIC", "LINK_INTERFACE_LIBRARIES",
                 "debug", "optimized", "general"}
CORVANE_LIBRARY_KEYWORDS = {"SOURCES", "DEPENDS"}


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


def is_skipped(rel_path):
    """Build folders and hidden folders hold no sources of the project."""
    first = rel_path.split(os.sep)[0]
    return first.startswith("build") or (first.startswith(".") and first not in (".", ".."))


def walk(root, wanted):
    for top, dirs, files in os.walk(root):
        rel_top = os.path.relpath(top, root)
        if rel_top != "." and is_skipped(rel_top):
            dirs[:] = []
            continue
        dirs[:] = [d for d in dirs if not d.startswith(".") and not d.startswith("build")]
        for name in files:
            if wanted(name):
                yield os.path.normpath(os.path.join(rel_top, name))


def resolve_include(root, including, name, quoted):
    """The repository-relative path of the file an include names, or None for a header from elsewhere.
    A quoted name is looked for beside the including file first, then from the root."""
    bases = [os.path.dirname(including), ""] if quoted else [""]
    for base in bases:
        path = os.path.normpath(os.path.join(base, name))
        if path.startswith(".." + os.sep) or path == ".." or os.path.isabs(path) or is_skipped(path):
            continue
        if os.path.isfile(os.path.join(root, path)):
            return path
    return None


def layer_fault(target, source, ranks):
    """Why the folder source may not use the folder target (the end of a fault's line), or None when it may."""
    if target.split(os.sep)[0] in OUTSIDE:
        return ", which is not product code"
    if target not in ranks:
        return f", whose folder {target} is not in the layer order"
    if target != source and ranks[target] >= ranks[source]:
        how = "a peer" if ranks[target] == ranks[source] else "a higher layer"
        return f" from {how} ({target} is not below {source})"
    return None


def check_includes(root, path, source, ranks, faults):
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        text = f.read()
    for match in INCLUDE.finditer(text):
        quoted = match.group(1) is not None
        written = match.group(1) if quoted else match.group(2)
        line = text.count("\n", 0, match.start()) + 1
        included = resolve_include(root, path, written, quoted)
        if included is None:
            continue
        shown = written if written == included.replace(os.sep, "/") else f"{written} (that is {included})"
        why = layer_fault(os.path.dirname(included), source, ranks)
        if why is not None:
            faults.append(f"{path}:{line}: includes {shown}{why}")


def cmake_commands(text):
    """Each command call of a CMakeLists.txt as (name, [(argument, line)]), comments and quotes removed."""
    text = re.sub(r"#[^\n]*", "", text)
    for call in re.finditer(r"\b([A-Za-z_][A-Za-z0-9_]*)[ \t]*\(", text):
        depth, end = 1, call.end()
        while end < len(text) and depth > 0:
            depth += {"(": 1, ")": -1}.get(text[end], 0)
            end += 1
        arguments = []
        for token in re.finditer(r'"[^"]*"|[^\s()"]+', text[call.end():end - 1]):
            line = text.count("\n", 0, call.end() + token.start()) + 1
            arguments.append((token.group(0).strip('"'), line))
        yield call.group(1), arguments


def read_cmake(root, path):
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        return list(cmake_commands(f.read()))


def library_folders(root, lists):
    """Every target that a CMakeLists.txt of the repository makes, with that file's folder."""
    folders = {}
    for path, commands in lists.items():
        for name, arguments in commands:
            if name in MAKERS and arguments:
                folders[arguments[0][0]] = os.path.dirname(path)
    return folders


def links(commands):
    """(target, linked library, line) for every link a CMakeLists.txt declares."""
    for name, arguments in commands:
        if not arguments:
            continue
        target = arguments[0][0]
        if name == "target_link_libraries":
            named = [a for a in arguments[1:] if a[0] not in LINK_KEYWORDS]
        elif name == "corvane_add_library":
            named, section = [], None
            for argument in arguments[1:]:
                if argument[0] in CORVANE_LIBRARY_KEYWORDS:
                    section = argument[0]
                elif section == "DEPENDS":
                    named.append(argument)
        else:
            continue
        for library, line in named:
            if "${" not in library and "$<" not in library:
                yield target, library, line


def check_links(root, ranks, faults):
    lists = {path: read_cmake(root, path) for path in walk(root, lambda name: name == "CMakeLists.txt")}
    folders = library_folders(root, lists)
    for path, commands in sorted(lists.items()):
        source = os.path.dirname(path)
        if source not in ranks:
            continue
        for target, library, line in links(commands):
            if library not in folders:
                continue  # the framework or a system library
            why = layer_fault(folders[library], source, ranks)
            if why is not None:
                faults.append(f"{path}:{line}: {target} links {library}{why}")


def check(root):
    ranks = read_order(root)
    faults = []
    per_folder = {}

    for path in sorted(walk(root, lambda name: name.endswith(SOURCE_SUFFIXES))):
        if path.split(os.sep)[0] in OUTSIDE:
            continue
        source = owner(path, ranks)
        if source is None:
            faults.append(f"{path}: its folder is not in the layer order of docs/architecture.md")
            continue
        per_folder[source] = per_folder.get(source, 0) + 1
        check_includes(root, path, source, ranks, faults)

    check_links(root, ranks, faults)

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
    print("check-layers: every include and link goes down the layer order")
    return 0


if __name__ == "__main__":
    sys.exit(main())
