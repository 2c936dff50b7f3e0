#!/usr/bin/env python3
"""Fails a test run whose output holds a framework assertion that nobody meant.

Reads the log in which ctest keeps every test's whole output and takes each test's name from its
"N/M Testing: NAME" line. Every "JUCE Assertion failure in FILE:LINE" that follows must be allowed by a
line of the allow-list:

    TestBinary FILE:LINE  # why this test provokes the assertion on purpose

One entry per line, each with its reason; blank lines and lines that start with # are ignored.

    python3 scripts/check-assertions.py [--log FILE] [--allow-list FILE]

Exits 0 when every assertion is allowed, 1 with one line per test and site otherwise, 2 when the log or the
allow-list cannot be read.
"""

import argparse
import collections
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TEST_START = re.compile(r"^\s*\d+/\d+ Testing: (\S+)\s*$")
ASSERTION = re.compile(r"JUCE Assertion failure in (\S+:\d+)")
ENTRY = re.compile(r"^(\S+)\s+(\S+:\d+)\s+#\s*\S")


def read_allow_list(path):
    allowed = set()
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            text = line.strip()
            if not text or text.startswith("#"):
                continue
            entry = ENTRY.match(text)
            if entry is None:
                raise ValueError(f"{path}:{number}: not 'TestBinary FILE:LINE  # reason': {text}")
            allowed.add((entry.group(1), entry.group(2)))
    return allowed


def find_unallowed(log_path, allowed):
    found = collections.Counter()
    test = "(before any test)"
    with open(log_path, encoding="utf-8", errors="replace") as f:
        for line in f:
            start = TEST_START.match(line)
            if start:
                test = start.group(1)
                continue
            for site in ASSERTION.findall(line):
                if (test, site) not in allowed:
                    found[(test, site)] += 1
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--log", default=os.path.join(ROOT, "build", "Testing", "Temporary", "LastTest.log"))
    parser.add_argument("--allow-list", default=os.path.join(ROOT, "scripts", "assertion-allow-list.txt"))
    args = parser.parse_args()

    try:
        found = find_unallowed(args.log, read_allow_list(args.allow_list))
    except (OSError, ValueError) as error:
        print(f"check-assertions: {error}", file=sys.stderr)
        return 2

    for (test, site), count in sorted(found.items()):
        print(f"{test}: {site} ({count}x)")
    if found:
        print(f"check-assertions: {len(found)} assertion site(s) not on the allow-list", file=sys.stderr)
        return 1
    print(f"check-assertions: every framework assertion in {args.log} is on the allow-list")
    return 0


if __name__ == "__main__":
    sys.exit(main())
