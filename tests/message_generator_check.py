#!/usr/bin/env python3
"""Checks the message generator's refusals: a catalogue whose Japanese and English texts
take different printf arguments (or an older line that takes others) is refused, one
whose texts agree in types is taken, and the real catalogue passes.

    python3 tests/message_generator_check.py tools/gen_sjis_messages.py
"""
import importlib
import os
import sys


def load(path):
    """The generator at `path`, imported as a module (it writes nothing when imported)."""
    folder, name = os.path.split(os.path.abspath(path))
    sys.path.insert(0, folder)
    return importlib.import_module(os.path.splitext(name)[0])


def main():
    gen = load(sys.argv[1])
    text = gen.TEXT
    refused = [
        ("an argument fewer in English", [("A", text, "%d %d", "%d")]),
        ("a text for a number", [("A", text, "%d", "%s")]),
        ("a long for an int", [("A", text, "%ld", "%d")]),
        ("an unsigned for an int", [("A", text, "%u", "%d")]),
        ("a conversion without a type", [("A", text, "%f", "%f")]),
        ("an older line of other types", [("A", text, "%d", "%d"), ("B", text, "%s", "%s", "A")]),
        ("an older line named after", [("B", text, "%s", "%s", "A"), ("A", text, "%s", "%s")]),
        ("a name twice", [("A", text, "x", "x"), ("A", text, "y", "y")]),
        ("English not ASCII", [("A", text, "x", "\u00e9")]),
    ]
    taken = [
        ("widths and flags of one type", [("A", text, "%3d %+d %02X", "%d %d %u")]),
        ("an older line of the leading types", [("A", text, "%s", "%s"), ("B", text, "%s %d", "%s %d", "A")]),
        ("a percent sign", [("A", text, "100%% %s", "%s 100%%")]),
    ]
    failures = []
    real = gen.CATALOGUE
    for name, catalogue in refused:
        gen.CATALOGUE = catalogue
        try:
            gen.check_catalogue()
            failures.append("taken, but should be refused: " + name)
        except gen.CatalogueError:
            pass
    for name, catalogue in taken:
        gen.CATALOGUE = catalogue
        try:
            gen.check_catalogue()
        except gen.CatalogueError as error:
            failures.append("refused, but should be taken: %s (%s)" % (name, error))
    gen.CATALOGUE = real
    try:
        gen.check_catalogue()
    except gen.CatalogueError as error:
        failures.append("the catalogue itself is refused: %s" % error)
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
