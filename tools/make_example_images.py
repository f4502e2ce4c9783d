#!/usr/bin/env python3
"""Draws the example sheets in examples/assets/ (run from the project root; the BMP
files are committed):

- hero.bmp:   8-bit sprite sheet, 4 x 2 cells of 32 x 32 with a 1-pixel gap, a
              magenta background at palette index 0 (transparent in the example);
- items.bmp:  4-bit sheet of 4 x 2 item icons on a background at index 0;
- sky.bmp:    24-bit true-color scene, 128 x 64, for the halftone example;
- badge.bmp:  24-bit sprites on a magenta key color, 64 x 32, for the 16-bit example;

and the same pictures as PNG files (written here with zlib, as every PNG writer does):

- hero.png:   8-bit palette; its tRNS chunk makes index 0 (the magenta background)
              transparent, so no "*0" is needed;
- badge.png:  true color with an alpha channel: alpha 0 around the badges instead of
              magenta;
- sky.png:    true color, interlaced.
"""
import math
import os
import struct
import zlib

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


ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png(width, height, palette, pixel, trns=b"", alpha=None, interlace=False):
    """8-bit palette (palette given) or true color (RGBA when alpha(x, y) is given)."""
    def sample_row(x0, y, dx):
        row = bytearray()
        for x in range(x0, width, dx):
            v = pixel(x, y)
            row += bytes([v]) if palette else bytes(v) + (bytes([alpha(x, y)]) if alpha else b"")
        return row

    passes = ADAM7 if interlace else [(0, 0, 1, 1)]
    raw = b"".join(b"\0" + sample_row(x0, y, dx) for x0, y0, dx, dy in passes for y in range(y0, height, dy)
                   if x0 < width)
    color_type = 3 if palette else (6 if alpha else 2)
    out = b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, color_type, 0, 0,
                                                                 1 if interlace else 0))
    if palette:
        out += png_chunk(b"PLTE", b"".join(bytes(c) for c in palette))
    if trns:
        out += png_chunk(b"tRNS", trns)
    return out + png_chunk(b"IDAT", zlib.compress(raw, 9)) + png_chunk(b"IEND", b"")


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

    return 4 * (cell + gap) - gap, 2 * (cell + gap) - gap, palette, pixel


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

    return 128, 64, [], pixel


def badge():
    def pixel(x, y):
        cx, cy = x % 32 - 16, y - 16
        if cx * cx + cy * cy > 196:
            return (255, 0, 255)
        shade = 255 - 3 * (cx * cx + cy * cy) // 4
        return (shade, shade // 2 + 40, 60) if x < 32 else (60, shade // 2 + 40, shade)

    return 64, 32, [], pixel


def main():
    hero_w, hero_h, hero_palette, hero_pixel = hero()
    sky_w, sky_h, _, sky_pixel = sky()
    badge_w, badge_h, _, badge_pixel = badge()
    files = (
        ("hero.bmp", bmp(hero_w, hero_h, 8, hero_palette, hero_pixel)),
        ("items.bmp", items()),
        ("sky.bmp", bmp(sky_w, sky_h, 24, [], sky_pixel)),
        ("badge.bmp", bmp(badge_w, badge_h, 24, [], badge_pixel)),
        ("hero.png", png(hero_w, hero_h, hero_palette, hero_pixel, trns=b"\0")),
        ("sky.png", png(sky_w, sky_h, [], sky_pixel, interlace=True)),
        ("badge.png", png(badge_w, badge_h, [], badge_pixel,
                          alpha=lambda x, y: 0 if badge_pixel(x, y) == (255, 0, 255) else 255)),
    )
    for name, data in files:
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
