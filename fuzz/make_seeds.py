#!/usr/bin/env python3
"""Writes the small seed corpora of the fuzz harnesses into fuzz/corpus/<harness>/.
Run from the project root; the seeds are committed."""
import os
import struct
import zlib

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


ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png_rows(samples, width, height, channels, depth, x0=0, y0=0, dx=1, dy=1):
    """Filter-type-0 rows of the pixels at (x0 + i*dx, y0 + j*dy)."""
    out = b""
    for y in range(y0, height, dy):
        bits = []
        for x in range(x0, width, dx):
            bits.extend(samples[(y * width + x) * channels:(y * width + x + 1) * channels])
        row = bytearray()
        if depth == 16:
            for v in bits:
                row += struct.pack(">H", v)
        elif depth == 8:
            row += bytes(bits)
        else:
            acc, n = 0, 0
            for v in bits:
                acc, n = (acc << depth) | v, n + depth
                if n == 8:
                    row.append(acc)
                    acc, n = 0, 0
            if n:
                row.append(acc << (8 - n))
        if bits:
            out += b"\0" + bytes(row)
    return out


def png(width, height, color_type, depth, interlace=False, plte=0, trns=b"", extra=b""):
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[color_type]
    top = (1 << depth) - 1
    samples = [((i * 2654435761) >> 7) & top for i in range(width * height * channels)]
    if interlace:
        raw = b"".join(png_rows(samples, width, height, channels, depth, *p) for p in ADAM7)
    else:
        raw = png_rows(samples, width, height, channels, depth)
    out = b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, color_type, 0, 0,
                                                                 1 if interlace else 0))
    if plte:
        out += png_chunk(b"PLTE", bytes((i * 53 + c * 17) & 255 for i in range(plte) for c in range(3)))
    if trns:
        out += png_chunk(b"tRNS", trns)
    out += extra
    return out + png_chunk(b"IDAT", zlib.compress(raw, 9)) + png_chunk(b"IEND", b"")


def word(value):
    return struct.pack("<H", value & 0xFFFF)


def segments(row, bpp, transparent):
    """The run descriptors of one row of pixel bytes: (skipped bytes, stored bytes)."""
    out, at, size = [], 0, len(row)
    pixel = lambda i: int.from_bytes(row[i:i + bpp], "little")
    while True:
        start = at
        while start < size and pixel(start) == transparent:
            start += bpp
        end = start
        while end < size and pixel(end) != transparent:
            end += bpp
        out.append((start - at, end - start))
        if end == size:
            return out
        at = end


def encode_rows(rows, bpp, transparent):
    """Stored rows (bottom row first) and linebytes: run-coded when a pixel is transparent."""
    coded = transparent >= 0 and any(
        int.from_bytes(r[i:i + bpp], "little") == transparent for r in rows for i in range(0, len(r), bpp))
    stored = []
    for row in reversed(rows):
        if not coded:
            body = word(0) + word(len(row)) + row
        else:
            body, offset = b"", 0
            for skipped, kept in segments(row, bpp, transparent):
                offset += skipped
                body += word(skipped) + word(kept) + row[offset:offset + kept] + bytes((-kept) % 4)
                offset += kept
        stored.append(body + bytes((-len(body)) % 4))
    linebytes = max(len(b) for b in stored)
    return b"".join(b + bytes(linebytes - len(b)) for b in stored), linebytes


def record(rows, bpp=1, transparent=-1, name=b"", offset=(0, 0), div=None, key=(0, 0, 0)):
    """One pattern record; rows are given top row first as bytes of pixel values."""
    height, width = len(rows), len(rows[0]) // bpp
    data, linebytes = encode_rows(rows, bpp, transparent)
    tcolor = transparent if transparent >= 0 else 0xFFFF
    div = height if div is None else div
    name_block = bytes([(len(name) + 5) & ~3]) + name + bytes(((len(name) + 5) & ~3) - 1 - len(name)) if name else b""
    extra = bytes([8 * bpp]) + bytes(key) if bpp > 1 else b""
    if not name_block and not extra and offset == (0, 0) and div == height:
        head = word(10) + word(width) + word(height) + word(linebytes) + word(tcolor) + word(0)
    else:
        head = word(14 + len(name_block) + len(extra)) + word(width) + word(height) + word(linebytes) + word(tcolor)
        head += word(offset[0]) + word(offset[1]) + word(div) + name_block + extra
    return head + data


def archive(records):
    pal = b"".join(struct.pack("<BBBB", (i * 41) & 255, (i * 13) & 255, (i * 89) & 255, 0xFF if i > 200 else 0)
                   for i in range(256))
    return b"ZEM:8\x01" + word(len(records)) + struct.pack("<I", 4) + pal + b"".join(records)


def loader_seeds():
    grid = [bytes((x * 3 + y * 5) % 7 for x in range(6)) for y in range(4)]
    holes = [bytes(0 if (x + y) % 3 == 0 else 20 + x for x in range(7)) for y in range(5)]
    wide = [b"".join(struct.pack("<H", 0x7C00 if x == y else x * 100 + y) for x in range(5)) for y in range(3)]
    deep = [b"".join(bytes([x, y, 9]) for x in range(3)) for y in range(2)]
    return [
        archive([record(grid), record(grid[1:])]),
        archive([record(holes, transparent=0, name=b"hero"), record(holes, transparent=0)]),
        archive([record(grid, offset=(3, 0xFFFE), div=2)]),
        archive([record(wide, bpp=2, transparent=0x7C00, name=b"wide", key=(0, 0, 255))]),
        archive([record(deep, bpp=3, name=b"deep", key=(1, 2, 3))]),
        archive([]),
    ]


def ase_chunk(kind, body):
    return struct.pack("<IH", 6 + len(body), kind) + body


def ase_string(text):
    return struct.pack("<H", len(text)) + text


def ase_layer(name, flags=3, kind=0, level=0, blend=0, opacity=255, tileset=None):
    body = struct.pack("<HHHHHHB3x", flags, kind, level, 0, 0, blend, opacity) + ase_string(name)
    if tileset is not None:
        body += struct.pack("<I", tileset)
    return ase_chunk(0x2004, body)


def ase_cel(layer, x, y, width, height, pixels, compressed=True, opacity=255, z=0):
    head = struct.pack("<HhhBHh5x", layer, x, y, opacity, 2 if compressed else 0, z)
    data = zlib.compress(pixels) if compressed else pixels
    return ase_chunk(0x2005, head + struct.pack("<HH", width, height) + data)


def ase_linked_cel(layer, frame, x=0, y=0):
    return ase_chunk(0x2005, struct.pack("<HhhBHh5xH", layer, x, y, 255, 1, 0, frame))


def ase_tilemap_cel(layer, x, y, width, height, tiles):
    head = struct.pack("<HhhBHh5x", layer, x, y, 255, 3, 0)
    masks = struct.pack("<HHHIIII10x", width, height, 32, 0x1FFFFFFF, 0x80000000, 0x40000000, 0x20000000)
    return ase_chunk(0x2005, head + masks + zlib.compress(struct.pack("<%dI" % len(tiles), *tiles)))


def ase_tileset(ident, count, width, height, pixels):
    data = zlib.compress(pixels)
    body = struct.pack("<IIIHHh14x", ident, 6, count, width, height, 1) + ase_string(b"tiles")
    return ase_chunk(0x2023, body + struct.pack("<I", len(data)) + data)


def ase_palette(colors, first=0):
    body = struct.pack("<III8x", first + len(colors), first, first + len(colors) - 1)
    body += b"".join(struct.pack("<HBBBB", 0, *c) for c in colors)
    return ase_chunk(0x2019, body)


def ase_old_palette(colors):
    return ase_chunk(0x0004, struct.pack("<HBB", 1, 0, len(colors) & 255) + b"".join(bytes(c) for c in colors))


def ase_tags(tags):
    body = struct.pack("<H8x", len(tags))
    for first, last, name in tags:
        body += struct.pack("<HHBH6x3Bx", first, last, 0, 0, 255, 0, 0) + ase_string(name)
    return ase_chunk(0x2018, body)


def aseprite(width, height, depth, frames, flags=1, transparent=0, colors=0):
    """A sprite file of frames, each a list of chunks."""
    body = b""
    for chunks in frames:
        data = b"".join(chunks)
        body += struct.pack("<IHHH2xI", 16 + len(data), 0xF1FA, len(chunks), 100, len(chunks)) + data
    head = struct.pack("<IHHHHHIH8xB3xHBBhhHH", 128 + len(body), 0xA5E0, len(frames), width, height, depth, flags,
                       100, transparent, colors, 1, 1, 0, 0, 16, 16)
    return head + bytes(128 - len(head)) + body


def aseprite_seeds():
    rgba = bytes((i * 37) & 255 if i % 4 != 3 else (255 if i % 8 == 3 else 90) for i in range(4 * 6 * 5))
    grey = bytes((i * 29) & 255 for i in range(2 * 4 * 4))
    index = bytes((i * 7) % 6 for i in range(5 * 4))
    colors = [(i * 40, 255 - i * 30, i * 10, 255) for i in range(6)]
    two_layers = aseprite(8, 6, 32, [
        [ase_layer(b"back", flags=11), ase_layer(b"top", blend=1, opacity=200), ase_cel(0, 0, 0, 6, 5, rgba),
         ase_cel(1, 3, 2, 6, 5, rgba, compressed=False, opacity=128), ase_tags([(0, 1, b"walk"), (1, 1, b"hit")])],
        [ase_linked_cel(0, 0), ase_cel(1, -2, -1, 6, 5, rgba, z=-1)],
    ])
    groups = aseprite(6, 6, 32, [
        [ase_layer(b"group", kind=1), ase_layer(b"inner", level=1, blend=12), ase_layer(b"hidden", flags=2),
         ase_cel(1, 0, 0, 6, 5, rgba, compressed=False), ase_cel(2, 1, 1, 6, 5, rgba)],
    ])
    indexed = aseprite(5, 4, 8, [
        [ase_palette(colors), ase_layer(b"a"), ase_layer(b"b"), ase_cel(0, 0, 0, 5, 4, index, compressed=False),
         ase_cel(1, 1, 0, 5, 4, index)],
        [ase_old_palette([c[:3] for c in colors]), ase_chunk(0x2019, struct.pack("<III8xHBBBB", 0, 2, 2, 0, 9, 9, 9,
                                                                                  255)),
         ase_cel(0, 0, 1, 5, 4, index, compressed=False)],
    ], transparent=3, colors=6)
    greys = aseprite(4, 4, 16, [[ase_layer(b"g", blend=3), ase_cel(0, 0, 0, 4, 4, grey, compressed=False)],
                                [ase_layer(b"h"), ase_cel(0, 0, 0, 4, 4, grey)]])
    tiles = bytes(4 * 4 * 4) + bytes((i * 13) & 255 for i in range(4 * 4 * 4 * 2))
    tilemap = aseprite(7, 6, 32, [
        [ase_tileset(0, 3, 4, 4, tiles), ase_layer(b"map", kind=2, tileset=0),
         ase_tilemap_cel(0, -1, -1, 3, 2, [1, 2 | 0x80000000, 0, 2 | 0x20000000, 1 | 0x40000000, 7])],
    ])
    return [two_layers, groups, indexed, greys, tilemap]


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
    pngs = [png(9, 5, 3, 1, plte=2), png(7, 4, 3, 2, interlace=True, plte=4, trns=b"\xff\x00\x40"),
            png(12, 6, 3, 8, plte=200), png(5, 3, 0, 4, trns=b"\x00\x03"), png(6, 4, 0, 16, interlace=True),
            png(5, 5, 2, 8, trns=struct.pack(">HHH", 1, 2, 3)), png(4, 3, 2, 16),
            png(6, 6, 4, 8, interlace=True), png(3, 7, 6, 16), png(8, 8, 6, 8, extra=png_chunk(b"gAMA", b"\0\0\xb1\x8f"))]
    for i, img in enumerate(pngs):
        write("png_fuzz", "seed%d" % i, modes[i % len(modes)] + img)
    for i, sprite in enumerate(aseprite_seeds()):
        write("aseprite_fuzz", "seed%d" % i, modes[i % len(modes)] + sprite)
    settings = [
        b"; seed\r\n*Assign 16 [255,128,0] ORANGE\r\n%8\r\na.bmp\r\n:END\r\n",
        b"*Halftone\n%4,/2\n*Offset 1,-2\n*Div 2\nb.bmp\nf.fnt\n",
        b"*BPP 16\n*[1,2,3]\n%/3\nb.bmp*\n*R\n*Zoom 2\na.bmp\n",
        b"*Palette missing.ZEM\n*245\n%3+1,2+1\na.bmp\n*BPP 32\nb.bmp\n",
        # The warnings of -W, after a byte-order mark.
        b"\xef\xbb\xbf*Asign 16 [255,128] X\n*Transparent 0\n*Zoom two\n%99999999999\n"
        b"*Offset 70000,-40000\n*Div 8\n%-5\n%64\na.bmp\n%/40\nf.fnt\n",
        b"%4\r*0\ra.bmp\r",
        # an image named twice and one whose name needs escaping in the dependency file
        b"%8\na.bmp\nf.fnt\na.bmp\nout/../a.bmp\nc d$#:.bmp\n",
        # UTF-8 names, a character ending in a Shift-JIS lead byte before "/", "\\" and a
        # letter, beside the same bytes cut short (read as Shift-JIS)
        ":\u753b\u50cf-x\n*Assign 16 [1,2,3] \u753b\u50cfx\n\u753b\u50cf/a.bmp\n\u753b\u50cf\\b.bmp\n".encode()
        + b"\xe7\x94\xbb\xe5\x83/a.bmp\n",
    ]
    for i, s in enumerate(settings):
        write("settings_fuzz", "seed%d" % i, s)
    for i, seed in enumerate(loader_seeds()):
        write("loader_fuzz", "seed%d.ZEM" % i, seed)
    # Names found beside an output: its length, the output's name, the found name.
    found = [(b"set.ZEM", b".set.ZEM.4242-0.tmp"), (b"set.ZEH", b".set.ZEH.1-17.tmp"),
             (b"set.ZEM", b".set.ZEM.04242-1.tmp"), (b"err.txt", b".err.txt.4294967296-0.tmp"),
             (b"a", b".a.7-.tmp")]
    for i, (output, name) in enumerate(found):
        write("temporary_name_fuzz", "seed%d" % i, bytes([len(output)]) + output + name)
    # Symbol files: a C header in CR LF and a Pascal unit, with images, a label, a tag, a
    # palette constant and the total; one of names that hold markup and the number's frame.
    comment = b" * ZEM32(Win32): bmp(s) to ZEM converter / zem\n * \x82\xb1\x82\xcc!\n"
    c_header = (b"/* This file is generated by:\n" + comment + b" */\n\n#ifndef ZEM_S_BASE\n# define ZEM_S_BASE 0\n"
                b"#endif\n\n#define ZEM_ORANGE\t16\t\t/* palette (255,128,  0) */\n#define ZEM_HERO (ZEM_S_BASE+0)\n"
                b"#define ZEM_HERO_WIDTH  32\n#define ZEM_HERO_HEIGHT 32\n#define ZEM_HERO_WALK (ZEM_S_BASE+4)\n"
                b"#define ZEM_HERO_WALK_COUNT 4\n\n#define ZEM_END (ZEM_S_BASE+8)\n\n#define ZEM_S_TOTAL 8\n")
    pascal = (b"(* This file is generated by:\n" + comment + b" *)\n\nUnit ZEM_S;\nInterface\nConst\n"
              b"  ZEM_ORANGE = 16;\t(* palette (255,128,  0) *)\n  ZEM_HERO = 0;\n  ZEM_HERO_WIDTH = 32;\n"
              b"  ZEM_HERO_HEIGHT = 32;\n\n  ZEM_END = 8;\n\n  TOTAL = 8;\nImplementation\nEnd.\n")
    hostile = (b"/* This file is generated by:\n */\n\n#ifndef ZEM_S_BASE\n"
               b"#define ZEM_<b>\t&\"'\t20\t\t/* palette (  1,  2,  3) */\n"
               b"\n#define ZEM_A (ZEM_S_BASE+3) (ZEM_S_BASE+5)\n\n\n#define ZEM_\x83\x71 (ZEM_S_BASE+6)\n\n")
    for i, seed in enumerate([c_header.replace(b"\n", b"\r\n"), pascal, hostile]):
        write("symbol_file_fuzz", "seed%d" % i, seed)


if __name__ == "__main__":
    main()
