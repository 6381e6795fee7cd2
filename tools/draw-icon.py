#!/usr/bin/env python3
"""Draws the application icon (the board's cross in the four colours) at the usual sizes
into packaging/icons/<size>.png; run by hand when the design changes."""
import math
import os
import struct
import zlib

SIDES = [(0xE5, 0x48, 0x4D), (0x30, 0xA4, 0x6C), (0xF5, 0xC4, 0x00), (0x3E, 0x63, 0xDD)]
PAPER, INK = (0xF2, 0xF5, 0xFC), (0x33, 0x3B, 0x55)
SIZES = [16, 22, 24, 32, 48, 64, 128, 256, 512]


def colour_at(x, y):
    """The colour of the point (x, y) of the unit square, or None outside the icon."""
    # A rounded tile.
    r = 0.18
    cx, cy = min(max(x, r), 1 - r), min(max(y, r), 1 - r)
    if math.hypot(x - cx, y - cy) > r:
        return None
    u, v = x - 0.5, y - 0.5
    arm = 0.14
    if abs(u) < arm or abs(v) < arm:
        if abs(u) < arm and abs(v) < arm:
            return INK
        # Each arm in the colour of the side whose home column it is.
        if v < -arm:
            return SIDES[0]
        if u > arm:
            return SIDES[1]
        if v > arm:
            return SIDES[2]
        return SIDES[3]
    return PAPER


def pixels(size, samples=4):
    rows = []
    for py in range(size):
        row = bytearray([0])
        for px in range(size):
            acc, hits = [0, 0, 0], 0
            for sy in range(samples):
                for sx in range(samples):
                    c = colour_at((px + (sx + 0.5) / samples) / size,
                                  (py + (sy + 0.5) / samples) / size)
                    if c:
                        hits += 1
                        acc = [a + b for a, b in zip(acc, c)]
            n = samples * samples
            alpha = round(255 * hits / n)
            rgb = [round(a / hits) if hits else 0 for a in acc]
            row += bytes(rgb + [alpha])
        rows.append(bytes(row))
    return b"".join(rows)


def png(size):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(pixels(size), 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    out = os.path.join(os.path.dirname(__file__), "..", "packaging", "icons")
    for size in SIZES:
        with open(os.path.join(out, f"{size}.png"), "wb") as f:
            f.write(png(size))
