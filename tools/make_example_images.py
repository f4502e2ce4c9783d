#!/usr/bin/env python3
"""Draws the example sheets in examples/assets/ (run from the project root; the BMP
files are committed):

- hero.bmp:   8-bit sprite sheet, 4 x 2 cells of 32 x 32 with a 1-pixel gap, a
              magenta background at palette index 0 (transparent in the example);
- items.bmp:  4-bit sheet of 4 x 2 item icons on a background at index 0;
- sky.bmp:    24-bit true-color scene, 128 x 64, for the halftone example;
- badge.bmp:  24-bit sprites on a magenta key color, 64 x 32, for the 16-bit example.
"""
import math
import os
import struct

OUT = os.path.join("examples", "assets")


def bmp(width, height, bits, palette, pixel):
    """pixel(x, y) gives an index (bits <= 8) or (r, g, b); rows are stored bottom-up."""
    stride = ((width * bits + 31) // 32) * 4
    rows = []
    for y in reversed(range(height)):
        row = bytearray(stride)
        for x in range(width):
            v = pixel(x, y)
            if bits == 24:
                r, g, b = v
                row[3 * x:3 * x + 3] = bytes((b, g, r))
            elif bits == 8:
                row[x] = v
            elif bits == 4:
                row[x // 2] |= v << (4 if x % 2 == 0 else 0)
        rows.append(bytes(row))
    pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    offset = 14 + 40 + len(pal)
    data = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(data), 2835, 2835, len(palette), 0)
    return b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset) + info + pal + data


def hero():
    palette = [(255, 0, 255), (40, 30, 20), (250, 220, 180), (200, 40, 40), (40, 80, 200), (250, 250, 250),
               (30, 30, 30), (240, 200, 40)]
    cell, gap = 32, 1

    def pixel(x, y):
        cx, cy = x % (cell + gap), y % (cell + gap)
        frame = x // (cell + gap) + 4 * (y // (cell + gap))
        if cx >= cell or cy >= cell:
            return 0
        bob = int(2 * math.sin(frame * math.pi / 4))
        head = (cx - 16) ** 2 + (cy - 9 - bob) ** 2
        if head < 30:
            return 6 if (cy - bob == 8 and cx in (14, 18)) else 2
        if head < 42:
            return 1
        if 15 <= cy - bob <= 24 and 10 <= cx <= 22:
            return 3 if cy - bob < 21 else 4
        leg = (frame % 2) * 2
        if 25 <= cy - bob <= 30 and (11 + leg <= cx <= 14 + leg or 18 - leg <= cx <= 21 - leg):
            return 4
        if cy == 31 and 8 <= cx <= 24:
            return 7
        return 0

    return bmp(4 * (cell + gap) - gap, 2 * (cell + gap) - gap, 8, palette, pixel)


def items():
    palette = [(0, 0, 0), (255, 220, 0), (200, 0, 0), (0, 160, 0), (80, 80, 255), (255, 255, 255),
               (120, 60, 0), (255, 128, 192)]

    def pixel(x, y):
        cell, item = 16, (x // 16) + 4 * (y // 16)
        cx, cy = x % cell - 8, y % cell - 8
        r = cx * cx + cy * cy
        if r > 40:
            return 0
        return 1 + (item + (1 if r < 12 else 0)) % 7

    return bmp(64, 32, 4, palette, pixel)


def sky():
    def pixel(x, y):
        if y > 44 + int(4 * math.sin(x / 9)):
            return (30 + y, 120 + (x % 7) * 3, 40)
        sun = (x - 96) ** 2 + (y - 16) ** 2
        if sun < 90:
            return (255, 230 - sun, 120)
        return (40 + y * 2, 90 + y * 2, 230 - y)

    return bmp(128, 64, 24, [], pixel)


def badge():
    def pixel(x, y):
        cx, cy = x % 32 - 16, y - 16
        if cx * cx + cy * cy > 196:
            return (255, 0, 255)
        shade = 255 - 3 * (cx * cx + cy * cy) // 4
        return (shade, shade // 2 + 40, 60) if x < 32 else (60, shade // 2 + 40, shade)

    return bmp(64, 32, 24, [], pixel)


def main():
    for name, data in (("hero.bmp", hero()), ("items.bmp", items()), ("sky.bmp", sky()), ("badge.bmp", badge())):
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
