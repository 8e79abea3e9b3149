#!/usr/bin/env python3
"""Draws the six tray glyphs: 32x32 RGBA PNGs, black, the shape in the alpha
channel. Run it from this folder after changing a shape; the PNGs are kept
in the tree and built into the program."""
import math
import struct
import zlib

SIZE = 32
SAMPLES = 4


def seg(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def lines(points, width):
    def inside(x, y):
        return any(seg(x, y, *a, *b) <= width / 2 for a, b in zip(points, points[1:]))
    return inside


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def ring(cx, cy, r, width):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) <= width / 2


def disc(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) <= r


W = 2.5
GLYPHS = {
    "drov": union(lines([(5, 5), (22, 5), (22, 22), (5, 22), (5, 5)], W),
                  lines([(15, 28), (28, 15)], 4.0)),
    "shift": union(lines([(6, 16), (16, 6), (26, 16)], 3.0),
                   lines([(6, 26), (16, 16), (26, 26)], 3.0)),
    "inbox": union(lines([(4, 18), (4, 28), (28, 28), (28, 18)], W),
                   lines([(4, 18), (11, 18), (13, 22), (19, 22), (21, 18), (28, 18)], W),
                   lines([(16, 3), (16, 15)], W), lines([(11, 10), (16, 15), (21, 10)], W)),
    "pin": union(ring(16, 12, 8, W), lines([(9.5, 16.5), (16, 29), (22.5, 16.5)], W),
                 disc(16, 12, 3)),
    "dot": union(ring(16, 16, 12, W), disc(16, 16, 6)),
    "fold": union(lines([(7, 3), (19, 3), (26, 10), (26, 29), (7, 29), (7, 3)], W),
                  lines([(19, 3), (19, 10), (26, 10)], W)),
}


def png(shape):
    rows = b""
    for y in range(SIZE):
        rows += b"\0"
        for x in range(SIZE):
            hits = sum(shape(x + (i + 0.5) / SAMPLES, y + (j + 0.5) / SAMPLES)
                       for i in range(SAMPLES) for j in range(SAMPLES))
            rows += bytes((0, 0, 0, round(255 * hits / SAMPLES ** 2)))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(
            ">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


for name, shape in GLYPHS.items():
    with open(name + ".png", "wb") as f:
        f.write(png(shape))
