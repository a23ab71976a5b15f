#!/usr/bin/env python3
"""Checks a screenshot for content: check_png.py FILE [REGION ...]
The picture must not be blank (many distinct colours), and each REGION
"x0,y0,x1,y1:r,g,b" (fractions of the size; a colour) must hold pixels near that
colour, or with ":red" pixels plainly red (the fire button of the flight screen's
HUD is red at any size and over any sky)."""
import struct, sys, zlib


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit(f"{path}: not a PNG")
    pos, idat, w = 8, b"", 0
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            w, h, depth, ctype = struct.unpack(">IIBB", body[:10])
            if depth != 8 or ctype not in (2, 6):
                raise SystemExit(f"{path}: 8-bit RGB or RGBA expected")
            bpp = 3 if ctype == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    raw, stride, rows, prev = zlib.decompress(idat), w * bpp, [], bytearray(w * bpp)
    for y in range(h):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b, c = prev[i], prev[i - bpp] if i >= bpp else 0
            if f == 1: line[i] = (line[i] + a) & 255
            elif f == 2: line[i] = (line[i] + b) & 255
            elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return w, h, bpp, rows


def main():
    path, regions = sys.argv[1], sys.argv[2:]
    w, h, bpp, rows = read_png(path)
    colours = {bytes(r[i:i + 3]) for r in rows[::4] for i in range(0, w * bpp, 4 * bpp)}
    ok = True
    if len(colours) < 64:
        print(f"{path}: blank ({len(colours)} colours)")
        ok = False
    for spec in regions:
        box, rgb = spec.split(":")
        x0, y0, x1, y1 = (float(v) for v in box.split(","))
        want = None if rgb == "red" else [int(v) for v in rgb.split(",")]
        hits = 0
        for y in range(int(y0 * h), int(y1 * h)):
            r = rows[y]
            for x in range(int(x0 * w), int(x1 * w)):
                px = r[x * bpp:x * bpp + 3]
                if want is None:
                    near = px[0] >= 80 and px[0] >= 1.5 * px[1] and px[0] >= 1.5 * px[2]
                else:
                    near = all(abs(px[k] - want[k]) <= 40 for k in range(3))
                if near:
                    hits += 1
        if hits < 20:
            print(f"{path}: nothing near colour {rgb} in {box}")
            ok = False
    sys.exit(0 if ok else 1)


main()
