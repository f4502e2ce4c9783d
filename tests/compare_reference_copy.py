#!/usr/bin/env python3
"""Compares a folder of test data kept in the repository with the reference it was copied
from, so that the copy never goes stale silently.

Usage: compare_reference_copy.py COPY REFERENCE
Exits 77 (skipped) when REFERENCE is absent, 0 when both hold the same files with the
same bytes, and 1 otherwise, naming each entry that differs (a folder of cases/ or any
other top-level entry): present on one side only, or holding a file that differs or is
missing."""
import filecmp
import os
import sys


def files_under(root):
    found = set()
    for folder, _dirs, names in os.walk(root):
        for name in names:
            found.add(os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/"))
    return found


def entry_of(rel):
    """The case a file belongs to (cases/<name>), or its top-level entry."""
    parts = rel.split("/")
    return "/".join(parts[:2]) if parts[0] == "cases" and len(parts) > 2 else parts[0]


def differing_entries(copy, reference):
    """Maps each differing top-level entry to the first reason found."""
    ours, theirs = files_under(copy), files_under(reference)
    reasons = {}
    for rel in sorted(ours | theirs):
        entry = entry_of(rel)
        if entry in reasons:
            continue
        if rel not in ours:
            reasons[entry] = "%s is missing from the copy" % rel
        elif rel not in theirs:
            reasons[entry] = "%s is not in the reference" % rel
        elif not filecmp.cmp(os.path.join(copy, rel), os.path.join(reference, rel), shallow=False):
            reasons[entry] = "%s differs" % rel
    return reasons


def main():
    copy, reference = sys.argv[1], sys.argv[2]
    if not os.path.isdir(reference):
        print("skipped: the reference %s is not present" % reference)
        return 77
    if not os.path.isdir(copy):
        print("FAIL: the copy %s is missing" % copy)
        return 1
    reasons = differing_entries(copy, reference)
    for entry, reason in sorted(reasons.items()):
        print("FAIL: %s differs from the reference: %s" % (entry, reason))
    if reasons:
        print("copy the reference %s over %s again" % (reference, copy))
        return 1
    print("%s is the same as %s" % (copy, reference))
    return 0


if __name__ == "__main__":
    sys.exit(main())
