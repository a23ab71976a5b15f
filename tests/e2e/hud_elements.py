#!/usr/bin/env python3
"""Checks that one flight-HUD element is drawn where it belongs and clear of the controls.

    hud_elements.py SCENE BASE.bmp HIDDEN.bmp NAME X0 Y0 X1 Y1 [X0 Y0 X1 Y1 ...] [--on-target]
                    [--unchanged X0 Y0 X1 Y1]

BASE is a seeded frame, HIDDEN the same frame with the element switched off. The pictures
must differ (at least MIN_PIXELS pixels) inside the region (pixels, origin top-left; several
rectangles make one region), not at all outside it, and the changed pixels must not touch any
on-screen control of the flight screen (its buttons and stick, laid out from SCENE as the
canvas lays them out at this size). With --on-target (the lock frames, which sit on their
target wherever it flies) the controls are not checked. --unchanged names a rectangle inside
the region that must not change at all (the middle of an edge flash). Standard library only."""
import json
import struct
import sys

MIN_PIXELS = 20
BANNER = 50  # screen pixels: the simulated banner's height
TOLERANCE = 24  # per channel: the rasteriser is exact between two runs, this is slack


def read_bmp(path):
    data = open(path, "rb").read()
    if data[:2] != b"BM":
        raise SystemExit(f"{path}: not a BMP")
    offset = struct.unpack_from("<I", data, 10)[0]
    w, h = struct.unpack_from("<ii", data, 18)
    bpp = struct.unpack_from("<H", data, 28)[0] // 8
    stride = (w * bpp + 3) & ~3
    rows = []
    for y in range(abs(h)):
        src = y if h < 0 else abs(h) - 1 - y  # bottom-up unless the height is negative
        rows.append(data[offset + src * stride: offset + src * stride + w * bpp])
    return w, abs(h), bpp, rows


def controls(scene_path, sw, sh):
    """Screen rectangles (x0, y0, x1, y1, name), origin top-left, of the flight screen's controls."""
    scene = json.load(open(scene_path))
    screens = next(o for o in scene["objects"] if o.get("name") == "GameplayScreens")
    canvas = next(c for c in screens["components"] if c["type"] == "Canvas")
    ref = canvas["fields"].get("referenceResolution", [1280, 720])
    s = min(sw / ref[0], sh / ref[1])
    out = []

    def rect_of(obj):
        return next((c["fields"] for c in obj.get("components", []) if c["type"] == "RectTransform"), None)

    def walk(obj, px0, py0, pw, ph):  # parent rectangle in reference units, y up
        rt = rect_of(obj)
        if rt is None:
            return
        amin, amax = rt.get("anchorMin", [0.5, 0.5]), rt.get("anchorMax", [0.5, 0.5])
        size = rt.get("sizeDelta", [0, 0])
        pos, pivot = rt.get("anchoredPosition", [0, 0]), rt.get("pivot", [0.5, 0.5])
        # Per axis: the anchors span part of the parent; the pivot sits between them, moved
        # by anchoredPosition, and the rectangle extends from the pivot by its size.
        w = pw * (amax[0] - amin[0]) + size[0]
        h = ph * (amax[1] - amin[1]) + size[1]
        px = px0 + pw * (amin[0] + (amax[0] - amin[0]) * pivot[0]) + pos[0]
        py = py0 + ph * (amin[1] + (amax[1] - amin[1]) * pivot[1]) + pos[1]
        x0, y0 = px - pivot[0] * w, py - pivot[1] * h
        kinds = {c["type"]: c.get("fields", {}) for c in obj.get("components", [])}
        if "KeepClearOfBanner" in kinds:  # below the 50-point test banner while it shows
            y0 -= BANNER / s + kinds["KeepClearOfBanner"].get("margin", 6)
        if set(kinds) & {"Button", "TouchButton", "TouchStick"} and obj.get("active", True):
            out.append((x0 * s, sh - (y0 + h) * s, (x0 + w) * s, sh - y0 * s, obj.get("name", "?")))
        for child in obj.get("children", []):
            if child.get("active", True):
                walk(child, x0, y0, w, h)

    hud = next(o for o in screens["children"] if o.get("name") == "pnGamePlay")
    walk(hud, 0, 0, sw / s, sh / s)
    return out


def main():
    on_target = "--on-target" in sys.argv
    if on_target:
        sys.argv.remove("--on-target")
    keep = None
    if "--unchanged" in sys.argv:
        i = sys.argv.index("--unchanged")
        keep = [float(v) for v in sys.argv[i + 1:i + 5]]
        del sys.argv[i:i + 5]
    if len(sys.argv) < 9 or (len(sys.argv) - 5) % 4:
        raise SystemExit(__doc__)
    scene, base, hidden, name = sys.argv[1:5]
    numbers = [float(v) for v in sys.argv[5:]]
    rects = [numbers[i:i + 4] for i in range(0, len(numbers), 4)]
    kept = 0
    w, h, bpp, a = read_bmp(base)
    w2, h2, _, b = read_bmp(hidden)
    if (w, h) != (w2, h2):
        raise SystemExit(f"{name}: the two frames differ in size")
    inside = outside = 0
    box = [w, h, -1, -1]
    for y in range(h):
        if a[y] == b[y]:
            continue
        ra, rb = a[y], b[y]
        for x in range(w):
            i = x * bpp
            if max(abs(ra[i + k] - rb[i + k]) for k in range(3)) <= TOLERANCE:
                continue
            if keep and keep[0] <= x < keep[2] and keep[1] <= y < keep[3]:
                kept += 1
            if any(r[0] <= x < r[2] and r[1] <= y < r[3] for r in rects):
                inside += 1
            else:
                outside += 1
            box = [min(box[0], x), min(box[1], y), max(box[2], x), max(box[3], y)]
    problems = []
    if inside < MIN_PIXELS:
        problems.append(f"only {inside} pixels change inside its region {rects}: not drawn")
    if outside:
        problems.append(f"{outside} pixels change outside its region (changes span {box})")
    if kept:
        problems.append(f"{kept} pixels change in {keep}, which it must leave alone")
    if box[2] >= 0 and not on_target:
        for cx0, cy0, cx1, cy1, cname in controls(scene, w, h):
            if box[0] < cx1 and cx0 < box[2] + 1 and box[1] < cy1 and cy0 < box[3] + 1:
                problems.append(f"drawn over the control {cname} ({cx0:.0f},{cy0:.0f}-{cx1:.0f},{cy1:.0f}; it spans {box})")
    if problems:
        print(f"{name} at {w}x{h}: " + "; ".join(problems))
        sys.exit(1)
    print(f"{name} at {w}x{h}: ok ({inside} pixels, {box})")


if __name__ == "__main__":
    main()
