#!/usr/bin/env python3
"""Writes bench/compare.sh's sprite: FRAMES frames of SIDE x SIDE RGBA pixels with four
normal layers (an opaque background and three layers of smaller cels with holes and
translucent pixels, moving from frame to frame), through the Aseprite writer of the
fuzz seeds. Usage: make_sprite.py OUT.aseprite [SIDE [FRAMES]]."""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fuzz"))
import make_seeds  # noqa: E402  (the seeds' writer: ase_layer, ase_cel, aseprite)

BLOCK = 8  # pixel-art blocks of one colour


def layer_pixels(width, height, layer, frame):
    rows = []
    for y in range(height):
        row = bytearray()
        for x in range(width):
            bx, by = (x + frame) // BLOCK, (y + 2 * frame) // BLOCK
            hue = (bx * 7 + by * 13 + layer * 29) & 255
            if layer > 0 and (bx + by + layer) % 5 == 0:
                row += b"\0\0\0\0"  # a hole
                continue
            alpha = 255 if layer == 0 or (bx * by) % 3 else 160
            row += struct.pack("BBBB", hue, (hue * 3) & 255, 255 - hue, alpha)
        rows.append(bytes(row))
    return b"".join(rows)


def main():
    out = sys.argv[1]
    side = int(sys.argv[2]) if len(sys.argv) > 2 else 256
    frames = int(sys.argv[3]) if len(sys.argv) > 3 else 64
    cel = side * 5 // 8
    layers = [make_seeds.ase_layer(b"layer %d" % i) for i in range(4)]
    body = []
    for f in range(frames):
        chunks = list(layers) if f == 0 else []
        chunks.append(make_seeds.ase_cel(0, 0, 0, side, side, layer_pixels(side, side, 0, f)))
        for layer in (1, 2, 3):
            x = (f * 3 * layer) % (side - cel // 2) - cel // 4
            y = (f * 5 + layer * 40) % (side - cel // 2) - cel // 4
            chunks.append(make_seeds.ase_cel(layer, x, y, cel, cel, layer_pixels(cel, cel, layer, f)))
        body.append(chunks)
    with open(out, "wb") as f:
        f.write(make_seeds.aseprite(side, side, 32, body))


if __name__ == "__main__":
    main()
