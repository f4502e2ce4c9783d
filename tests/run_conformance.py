#!/usr/bin/env python3
"""Runs the conformance set of tests/conformance on the built zem.

Usage: run_conformance.py ZEM CONFORMANCE_DIR FEATURES
FEATURES is a comma-separated list for --only, or "all"."""
import os
import subprocess
import sys


def main():
    zem, folder, features = sys.argv[1], sys.argv[2], sys.argv[3]
    check = os.path.join(folder, "check.py")
    if not os.path.isfile(check):
        print("no check.py in %s" % folder)
        return 1
    cmd = [sys.executable, check, zem, "--features"]
    if features != "all":
        cmd += ["--only", features]
    return subprocess.call(cmd)


if __name__ == "__main__":
    sys.exit(main())
