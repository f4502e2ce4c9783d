#!/usr/bin/env python3
"""Prints each skipped test of a ctest run with the reason it gave.

Usage: skipped_tests.py RESULTS.xml
RESULTS.xml is what `ctest --output-junit` wrote. A GoogleTest case gives its reason
after the line ending in "Skipped"; a script gives it as the last line of its output.
Prints nothing when no test was skipped."""
import sys
import xml.etree.ElementTree as ElementTree


def reason_of(output):
    lines = [line.strip() for line in output.splitlines() if line.strip()]
    for at, line in enumerate(lines):
        if line.endswith("Skipped") and at + 1 < len(lines):
            return lines[at + 1]
    return lines[-1] if lines else "(no reason given)"


def skipped_tests(path):
    found = []
    for case in ElementTree.parse(path).getroot().iter("testcase"):
        skipped = case.find("skipped")
        if skipped is None:
            continue
        out = case.find("system-out")
        found.append((case.get("name"), reason_of(out.text if out is not None and out.text else "")))
    return found


def main():
    found = skipped_tests(sys.argv[1])
    if found:
        print("Skipped tests and their reasons:")
    for name, reason in found:
        print("  %s: %s" % (name, reason))
    return 0


if __name__ == "__main__":
    sys.exit(main())
