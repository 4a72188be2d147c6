#!/usr/bin/env python3
"""Draws the component library's window pictures (message icon, title-bar glyphs) as PNGs.

The pictures are committed; run this again after changing a drawing:
    scripts/draw-window-images.py VelRecorderUtilsUI/images
Shapes are sampled 4 x 4 per pixel for smooth edges.
"""
import math
import os
import struct
import sys
import zlib


def write_png(path, width, height, pixels):
    rows = b"".join(b"\x00" + bytes(c for px in pixels[y * width:(y + 1) * width] for c in px)
                    for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(rows, 9)))
        out.write(chunk(b"IEND", b""))


def render(width, height, layers):
    """layers: list of (rgba, inside(x, y) -> bool) in unit coordinates, painted in order."""
    pixels = []
    n = 4
    for py in range(height):
        for px in range(width):
            r = g = b = a = 0.0
            for rgba, inside in layers:
                cover = sum(inside((px + (i + 0.5) / n) / width, (py + (j + 0.5) / n) / height)
                            for i in range(n) for j in range(n)) / (n * n)
                if cover == 0:
                    continue
                sa = rgba[3] / 255 * cover
                out_a = sa + a * (1 - sa)
                if out_a > 0:
                    r = (rgba[0] * sa + r * a * (1 - sa)) / out_a
                    g = (rgba[1] * sa + g * a * (1 - sa)) / out_a
                    b = (rgba[2] * sa + b * a * (1 - sa)) / out_a
                a = out_a
            pixels.append((round(r), round(g), round(b), round(a * 255)))
    return pixels


def circle(cx, cy, radius):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def capsule(x0, y0, x1, y1, half):
    def inside(x, y):
        dx, dy = x1 - x0, y1 - y0
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
        return math.hypot(x - (x0 + t * dx), y - (y0 + t * dy)) <= half
    return inside


def box(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def either(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def main(folder):
    amber, white = (255, 170, 0, 255), (255, 255, 255, 255)
    glyph = (77, 0, 0, 255)
    # Shown at 48 x 48 from a 96 x 96 source, sharp on scaled screens too.
    write_png(os.path.join(folder, "tipsIcon.png"), 96, 96, render(96, 96, [
        (amber, circle(0.5, 0.5, 0.46)),
        (white, capsule(0.5, 0.27, 0.5, 0.56, 0.045)),
        (white, circle(0.5, 0.71, 0.055)),
    ]))
    drawings = {
        "icon_close": (6, 6, [capsule(0.12, 0.12, 0.88, 0.88, 0.1), capsule(0.88, 0.12, 0.12, 0.88, 0.1)]),
        "icon_minimize": (8, 2, [box(0.0, 0.0, 1.0, 1.0)]),
        "icon_maximize": (6, 6, [box(0.0, 0.4, 1.0, 0.6), box(0.4, 0.0, 0.6, 1.0)]),
        "icon_restore": (8, 8, [either(capsule(0.1, 0.9, 0.45, 0.55, 0.08), capsule(0.9, 0.1, 0.55, 0.45, 0.08),
                                       box(0.2, 0.45, 0.55, 0.55), box(0.45, 0.2, 0.55, 0.55),
                                       box(0.45, 0.45, 0.8, 0.55), box(0.45, 0.45, 0.55, 0.8))]),
    }
    for name, (w, h, shapes) in drawings.items():
        for scale, suffix in ((1, ""), (2, "@2x")):
            write_png(os.path.join(folder, "system", name + suffix + ".png"), w * scale, h * scale,
                      render(w * scale, h * scale, [(glyph, s) for s in shapes]))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "VelRecorderUtilsUI/images")
