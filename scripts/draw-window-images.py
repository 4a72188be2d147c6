#!/usr/bin/env python3
"""Draws the component library's window pictures (message icon, title-bar glyphs, the shared
windows' logo, error and waiting pictures and the rating faces) as PNGs.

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


def ring(cx, cy, outer, inner, start=0.0, sweep=360.0):
    """A ring, or the arc of it from `start` degrees (clockwise from the top) over `sweep`."""
    def inside(x, y):
        d = math.hypot(x - cx, y - cy)
        if not inner <= d <= outer:
            return False
        angle = math.degrees(math.atan2(x - cx, cy - y)) % 360
        return (angle - start) % 360 <= sweep
    return inside


def mouth(cx, cy, half_width, bend, half):
    """A curved stroke: y = cy + bend * (1 - ((x - cx) / half_width) ** 2), `half` thick."""
    def inside(x, y):
        t = (x - cx) / half_width
        if abs(t) > 1:
            return False
        return abs(y - (cy - bend * (1 - t * t))) <= half
    return inside


def rounded_box(x0, y0, x1, y1, r):
    def inside(x, y):
        qx = max(x0 + r - x, 0, x - (x1 - r))
        qy = max(y0 + r - y, 0, y - (y1 - r))
        return x0 <= x <= x1 and y0 <= y <= y1 and qx * qx + qy * qy <= r * r
    return inside


def draw_app_window_images(folder):
    white = (255, 255, 255, 255)
    blue, red = (59, 118, 255, 255), (238, 62, 56, 255)
    write_png(os.path.join(folder, "logo.png"), 128, 128, render(128, 128, [
        (blue, rounded_box(0.04, 0.04, 0.96, 0.96, 0.22)),
        (white, ring(0.5, 0.5, 0.3, 0.22)),
        (white, circle(0.5, 0.5, 0.13)),
    ]))
    write_png(os.path.join(folder, "error.png"), 96, 96, render(96, 96, [
        (red, circle(0.5, 0.5, 0.46)),
        (white, capsule(0.5, 0.27, 0.5, 0.56, 0.045)),
        (white, circle(0.5, 0.71, 0.055)),
    ]))
    write_png(os.path.join(folder, "waiting.png"), 96, 96, render(96, 96, [
        ((59, 118, 255, 60), ring(0.5, 0.5, 0.44, 0.34)),
        (blue, ring(0.5, 0.5, 0.44, 0.34, 0.0, 100.0)),
    ]))
    # Rating faces, terrible to excellent: a coloured face when chosen, a grey one otherwise.
    colours = [(238, 62, 56), (255, 138, 61), (255, 196, 0), (120, 200, 80), (0, 199, 100)]
    bends = [0.12, 0.06, 0.0, -0.07, -0.13]
    face = (40, 40, 40, 255)
    os.makedirs(os.path.join(folder, "UserRate"), exist_ok=True)
    for n, (colour, bend) in enumerate(zip(colours, bends), start=1):
        for name, fill in ((f"{n}.png", colour + (255,)), (f"{n}-{n}.png", (200, 204, 212, 255))):
            write_png(os.path.join(folder, "UserRate", name), 160, 160, render(160, 160, [
                (fill, circle(0.5, 0.5, 0.46)),
                (face, circle(0.36, 0.4, 0.055)),
                (face, circle(0.64, 0.4, 0.055)),
                (face, mouth(0.5, 0.68 - bend / 2, 0.2, bend, 0.03)),
            ]))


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
    draw_app_window_images(folder)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "VelRecorderUtilsUI/images")
