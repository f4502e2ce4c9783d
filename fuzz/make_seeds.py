#!/usr/bin/env python3
"""Writes the small seed corpora of the fuzz harnesses into fuzz/corpus/<harness>/.
Run from the project root; the seeds are committed."""
import os
import struct

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")


def bmp(width, height, bits, colors=None, compression=0, header=40, topdown=False):
    stride = ((width * bits + 31) // 32) * 4
    if colors is None:
        colors = (1 << bits) if bits <= 8 else 0
    pal = b"".join(struct.pack("<BBBB", (i * 53) & 255, (i * 97) & 255, (i * 31) & 255, 0) for i in range(colors))
    offset = 14 + header + len(pal)
    pixels = bytes(((x * 7 + y * 3) & ((1 << min(bits, 8)) - 1)) if bits <= 8 else (x * 37 + y) & 255
                   for y in range(height) for x in range(stride))
    info = struct.pack("<IiiHHIIiiII", header, width, -height if topdown else height, 1, bits, compression,
                       len(pixels), 2835, 2835, colors if bits <= 8 else 0, 0)
    info += bytes(header - 40)
    return b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + info + pal + pixels


def bfnt(width, height, first, last, color_byte=0, palette=None, ext=b"", first_len=0):
    head = b"BFNT\x1a" + bytes([color_byte]) + b"\0\0" + struct.pack("<HHHH", width, height, first, last)
    head += bytes(12) + struct.pack("<HH", len(ext), first_len)
    bits = (color_byte & 0x7F) + 1
    per_byte = {1: 8, 2: 4, 3: 2, 4: 2}.get(bits, 1)
    row = (width + per_byte - 1) // per_byte
    rows = bytes((i * 29) & 255 for i in range(row * height * (last - first + 1)))
    return head + ext + (palette or b"") + rows


def write(harness, name, data):
    d = os.path.join(ROOT, harness)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


def main():
    modes = [bytes([0, 0, 0, 0, 0, 5, 0x44]), bytes([1, 1, 255, 0, 255, 9, 0x88]),
             bytes([3, 1, 10, 20, 30, 0, 0x21]), bytes([0x0D, 0, 0, 0, 0, 0, 0])]
    images = [bmp(9, 5, 1), bmp(7, 4, 4, colors=3), bmp(12, 6, 8), bmp(5, 3, 24), bmp(6, 4, 8, topdown=True),
              bmp(4, 4, 8, header=108)]
    for i, img in enumerate(images):
        write("bmp_fuzz", "seed%d" % i, modes[i % len(modes)] + img)
    fonts = [bfnt(8, 4, 65, 67), bfnt(5, 3, 1, 2, color_byte=0x83,
                                      palette=bytes(range(48))),
             bfnt(6, 2, 0, 0, color_byte=0x82, palette=bytes(range(24)),
                  ext=b"\x10\x00\x00\x05" + b"\x06\x00\x10\x00\x00\x07", first_len=6),
             bfnt(3, 3, 10, 11, color_byte=0x87, palette=bytes(768))]
    for i, font in enumerate(fonts):
        write("bfnt_fuzz", "seed%d" % i, bytes([i, 0x08, 0x10]) + font)
    header = b"ZEM:8\x01\x00\x00\x04\x00\x00\x00"
    pal = b"".join(struct.pack("<BBBB", i, 255 - i, i // 2, 0xFF if i % 7 == 0 else 0) for i in range(256))
    write("palette_import_fuzz", "seed0", header + pal)
    write("palette_import_fuzz", "seed1", header + pal[:100])
    write("palette_import_fuzz", "seed2", b"ZEM:9" + pal)
    settings = [
        b"; seed\r\n*Assign 16 [255,128,0] ORANGE\r\n%8\r\na.bmp\r\n:END\r\n",
        b"*Halftone\n%4,/2\n*Offset 1,-2\n*Div 2\nb.bmp\nf.fnt\n",
        b"*BPP 16\n*[1,2,3]\n%/3\nb.bmp*\n*R\n*Zoom 2\na.bmp\n",
        b"*Palette missing.ZEM\n*245\n%3+1,2+1\na.bmp\n*BPP 32\nb.bmp\n",
        # The warnings of -W, after a byte-order mark.
        b"\xef\xbb\xbf*Asign 16 [255,128] X\n*Transparent 0\n*Zoom two\n%99999999999\n"
        b"*Offset 70000,-40000\n*Div 8\n%-5\n%64\na.bmp\n%/40\nf.fnt\n",
        b"%4\r*0\ra.bmp\r",
    ]
    for i, s in enumerate(settings):
        write("settings_fuzz", "seed%d" % i, s)


if __name__ == "__main__":
    main()
