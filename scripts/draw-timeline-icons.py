#!/usr/bin/env python3
"""Draws the icons of the editor's timeline items (video clip, zoom event, camera layout) as
white 40 x 40 PNGs, shown at 20 x 20 on the coloured items.

The pictures are committed; run this again after changing a drawing:
    scripts/draw-timeline-icons.py editor/images/icons
"""
import importlib.util
import os
import sys

_spec = importlib.util.spec_from_file_location(
    "window_images", os.path.join(os.path.dirname(os.path.abspath(__file__)), "draw-window-images.py"))
shapes = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(shapes)

WHITE = (255, 255, 255, 255)
SIZE = 40


def triangle(x0, y0, x1, y1, x2, y2):
    def inside(x, y):
        d1 = (x - x1) * (y0 - y1) - (x0 - x1) * (y - y1)
        d2 = (x - x2) * (y1 - y2) - (x1 - x2) * (y - y2)
        d3 = (x - x0) * (y2 - y0) - (x2 - x0) * (y - y0)
        negative = d1 < 0 or d2 < 0 or d3 < 0
        positive = d1 > 0 or d2 > 0 or d3 > 0
        return not (negative and positive)
    return inside


def main(folder):
    os.makedirs(folder, exist_ok=True)
    icons = {
        # A film camera: body and lens cone.
        "icon-video.png": shapes.either(shapes.rounded_box(0.08, 0.26, 0.66, 0.74, 0.08),
                                        triangle(0.66, 0.5, 0.94, 0.28, 0.94, 0.72)),
        # A magnifier with a plus.
        "icon-zoom.png": shapes.either(shapes.ring(0.42, 0.42, 0.32, 0.23),
                                       shapes.capsule(0.65, 0.65, 0.88, 0.88, 0.06),
                                       shapes.box(0.28, 0.39, 0.56, 0.45), shapes.box(0.39, 0.28, 0.45, 0.56)),
        # A webcam on its stand.
        "icon-camera.png": shapes.either(shapes.ring(0.5, 0.42, 0.32, 0.22), shapes.circle(0.5, 0.42, 0.1),
                                         shapes.capsule(0.28, 0.88, 0.72, 0.88, 0.05),
                                         shapes.box(0.46, 0.72, 0.54, 0.88)),
    }
    for name, shape in icons.items():
        shapes.write_png(os.path.join(folder, name), SIZE, SIZE, shapes.render(SIZE, SIZE, [(WHITE, shape)]))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "editor/images/icons")
