#!/usr/bin/env python3
"""Draws the home-screen icons (site/icon-192.png, site/icon-512.png): a white
delta-winged jet climbing across a dusk sky. Run again after changing the shape."""
import struct
import zlib
from pathlib import Path

# The jet, in a 0..1 square (x right, y down): nose up and to the right.
JET = [(0.50, 0.10), (0.58, 0.40), (0.88, 0.62), (0.88, 0.70), (0.58, 0.60), (0.56, 0.78),
       (0.66, 0.88), (0.66, 0.92), (0.50, 0.87), (0.34, 0.92), (0.34, 0.88), (0.44, 0.78),
       (0.42, 0.60), (0.12, 0.70), (0.12, 0.62), (0.42, 0.40)]


def inside(x, y, poly):
    hit = False
    j = len(poly) - 1
    for i in range(len(poly)):
        xi, yi = poly[i]
        xj, yj = poly[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            hit = not hit
        j = i
    return hit


def draw(size):
    rows = []
    sub = 3  # 3x3 samples a pixel
    for py in range(size):
        row = bytearray([0])
        for px in range(size):
            t = py / size
            sky = (int(24 + 40 * t), int(40 + 60 * t), int(86 + 70 * t))
            cover = 0
            for sy in range(sub):
                for sx in range(sub):
                    x = (px + (sx + 0.5) / sub) / size
                    y = (py + (sy + 0.5) / sub) / size
                    # Turned 35 degrees to the right about the centre: climbing.
                    cx, cy = x - 0.5, y - 0.5
                    rx = cx * 0.819 + cy * 0.574 + 0.5
                    ry = -cx * 0.574 + cy * 0.819 + 0.5
                    cover += inside(rx, ry, JET)
            a = cover / (sub * sub)
            row += bytes(int(s * (1 - a) + 250 * a) for s in sky) + b"\xff"
        rows.append(bytes(row))
    raw = zlib.compress(b"".join(rows), 9)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", raw) + chunk(b"IEND", b""))


if __name__ == "__main__":
    here = Path(__file__).resolve().parent / "site"
    for n in (192, 512):
        (here / f"icon-{n}.png").write_bytes(draw(n))
