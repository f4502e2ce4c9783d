#!/usr/bin/env python3
"""Writes examples/assets/font.fnt: the digits 0-9 as a small BFNT+ font.

Each character is 8 x 8 pixels in 16 colors with a palette: 0 is the background,
which a type-16 extension record marks as transparent, 1 the yellow face of the
digit and 2 its dark blue shadow one pixel down and to the right.

File layout: a 32-byte header ("BFNT" 0x1A, color byte, width, height, first and
last code, extension block length, first record length), the extension block, the
palette stored blue, red, green, then the rows of every character, top row first,
two pixels per byte (high nibble first).
"""
import os
import struct
import sys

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

# Palette entries as (red, green, blue); the file stores them blue, red, green.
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


def build():
    color_byte = 0x80 | 3  # palette follows; 4 bits per pixel
    # One extension record, type 16 with the transparent value (most significant byte
    # first). Its length field is the header's last field; the block holds type and data.
    block = bytes([16, 0, 0, TRANSPARENT])
    first_record_length = 2 + len(block)
    header = b"BFNT\x1a" + bytes([color_byte, 0, 0])
    header += struct.pack("<4H", WIDTH, HEIGHT, FIRST, LAST)
    header += bytes(12)
    header += struct.pack("<2H", len(block), first_record_length)
    assert len(header) == 32
    palette = b"".join(bytes([b, r, g]) for r, g, b in PALETTE)
    rows = bytearray()
    for code in range(FIRST, LAST + 1):
        for row in glyph(DIGITS[chr(code)]):
            for x in range(0, WIDTH, 2):
                rows.append((row[x] << 4) | row[x + 1])
    return header + block + palette + bytes(rows)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "examples", "assets", "font.fnt")
    with open(target, "wb") as out:
        out.write(build())


if __name__ == "__main__":
    main()
