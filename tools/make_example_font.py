#!/usr/bin/env python3
"""Draws examples/assets/font.png: the digits 0-9 side by side, the glyph grid from which
tools/zemfont makes the demo's font:

    tools/zemfont --cell 8x8 --first 0x30 examples/assets/font.png examples/assets/font.fnt

Each glyph is 8 x 8 pixels of a 16-entry palette (a 4-bit palette PNG): 0 is the
background, which the tRNS chunk makes transparent, 1 the yellow face of the digit and 2
its dark blue shadow one pixel down and to the right.
"""
import os
import struct
import sys
import zlib

WIDTH, HEIGHT = 8, 8
FIRST, LAST = ord("0"), ord("9")
TRANSPARENT, FACE, SHADOW = 0, 1, 2

# 5 x 7 digit shapes.
DIGITS = {
    "0": [".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."],
    "1": ["..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "2": [".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"],
    "3": ["####.", "....#", "....#", ".###.", "....#", "....#", "####."],
    "4": ["...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."],
    "5": ["#####", "#....", "####.", "....#", "....#", "#...#", ".###."],
    "6": [".###.", "#....", "#....", "####.", "#...#", "#...#", ".###."],
    "7": ["#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."],
    "8": [".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."],
    "9": [".###.", "#...#", "#...#", ".####", "....#", "....#", ".###."],
}

# Palette entries as (red, green, blue).
PALETTE = [(0, 0, 0), (255, 224, 32), (24, 32, 96)] + [(0, 0, 0)] * 13


def glyph(shape):
    pixels = [[TRANSPARENT] * WIDTH for _ in range(HEIGHT)]
    for y, line in enumerate(shape):
        for x, mark in enumerate(line):
            if mark == "#":
                pixels[y + 1][x + 2] = SHADOW
    for y, line in enumerate(shape):
        for x, mark in enumerate(line):
            if mark == "#":
                pixels[y][x + 1] = FACE
    return pixels


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def build():
    glyphs = [glyph(DIGITS[chr(code)]) for code in range(FIRST, LAST + 1)]
    raw = bytearray()
    for y in range(HEIGHT):
        row = [value for pixels in glyphs for value in pixels[y]]
        raw.append(0)  # no filter
        raw += bytes((row[x] << 4) | row[x + 1] for x in range(0, len(row), 2))
    width = WIDTH * len(glyphs)
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, HEIGHT, 4, 3, 0, 0, 0))
            + chunk(b"PLTE", b"".join(bytes(color) for color in PALETTE))
            + chunk(b"tRNS", bytes([0]))
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "examples", "assets", "font.png")
    with open(target, "wb") as out:
        out.write(build())


if __name__ == "__main__":
    main()
