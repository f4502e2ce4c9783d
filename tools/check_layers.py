#!/usr/bin/env python3
"""Checks that every quoted include in src/ follows the layer order.

    python3 tools/check_layers.py [SOURCE_ROOT]

The converter's layers, lowest first:

    platform <- settings, messages (siblings) <- palette <- archive, readers (siblings) <- driver

A layer includes its own headers and those of the layers below it, never a higher
layer's or a sibling's. The loader (C99) and zemdump stand apart: the loader includes
only its own headers, zemdump its own, the loader's header and the platform pieces it
uses. An include names a header of the including file's own folder or a path from src/
("platform/file.hpp"); a header the build generates is allowed where it is named below.
Prints one line per include that breaks the order and exits with 1 when there is one.
"""

import os
import re
import sys

# The folders each folder of src/ may include from (its own is always allowed).
ALLOWED = {
    "platform": set(),
    "settings": {"platform"},
    "messages": {"platform"},
    "palette": {"settings", "messages", "platform"},
    "archive": {"palette", "settings", "messages", "platform"},
    "readers": {"palette", "settings", "messages", "platform"},
    "driver": {"readers", "archive", "palette", "settings", "messages", "platform"},
    "loader": set(),
    "zemdump": {"platform"},
}

# Headers outside the layer folders: where they come from, and who may include them.
OUTSIDE_HEADERS = {
    "zem_loader.h": {"loader", "zemdump"},  # src/loader/include/
    "zem_version.h": {"driver", "zemdump"},  # generated from src/version.h.in
}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_SUFFIXES = (".c", ".cpp", ".h", ".hpp")


def layer_of(path, src):
    return os.path.relpath(path, src).split(os.sep)[0]


def violation(path, included, src):
    """Why `#include "included"` in `path` breaks the order, or None."""
    layer = layer_of(path, src)
    if layer not in ALLOWED:
        return f"{layer}/ is not a known folder of src/"
    if os.path.isfile(os.path.join(os.path.dirname(path), included)):
        target = os.path.normpath(os.path.join(os.path.dirname(path), included))
        target_layer = layer_of(target, src)
        if target_layer == layer:
            return None
        return f"reaches {target_layer}/ by a relative path"
    if "/" not in included:
        if layer in OUTSIDE_HEADERS.get(included, ()):
            return None
        return f"{included} is not a header {layer}/ may include"
    target_layer = included.split("/")[0]
    if not os.path.isfile(os.path.join(src, included)):
        return f"{included} is not a header under src/"
    if target_layer == layer or target_layer in ALLOWED[layer]:
        return None
    return f"{layer}/ may not include {target_layer}/"


def check(src):
    problems = []
    for directory, _, files in sorted(os.walk(src)):
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.join(directory, name)
            with open(path, encoding="utf-8", errors="replace") as source:
                for number, line in enumerate(source, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    why = violation(path, match.group(1), src)
                    if why:
                        shown = os.path.relpath(path, os.path.dirname(src))
                        problems.append(f'{shown}:{number}: #include "{match.group(1)}": {why}')
    return problems


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    src = os.path.join(os.path.abspath(root), "src")
    problems = check(src)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} include(s) break the layer order", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
