#!/usr/bin/env python3
"""Draws the application icon of packaging/wayfold.svg (the case, its handle, the folded strip and
its end) into a Windows .ico of six sizes, without an SVG renderer: the shapes are few and simple.

Usage: make_icon.py OUTPUT.ico
"""
import math
import struct
import sys
import zlib

SIZES = (16, 24, 32, 48, 64, 256)
SAMPLES = 4  # per pixel and axis, for smooth edges


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def rgb(text):
    return tuple(int(text[i : i + 2], 16) for i in (1, 3, 5))


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def in_rounded_rect(x, y, left, top, width, height, radius):
    if not (left <= x <= left + width and top <= y <= top + height):
        return False
    cx = min(max(x, left + radius), left + width - radius)
    cy = min(max(y, top + radius), top + height - radius)
    return math.hypot(x - cx, y - cy) <= radius


HANDLE = [(46, 30), (46, 22), (52, 16), (76, 16), (82, 22), (82, 30)]
STRIP = [(30, 92), (52, 52), (74, 84), (96, 48)]


def on_polyline(x, y, points, half_width):
    return any(segment_distance(x, y, *points[i], *points[i + 1]) <= half_width for i in range(len(points) - 1))


def colour_at(x, y):
    """The colour (r, g, b, a) of the 128-unit drawing at (x, y), last shape on top."""
    colour = None
    if on_polyline(x, y, HANDLE, 3.5):
        colour = rgb("#2d3148")
    if in_rounded_rect(x, y, 12, 30, 104, 80, 12):
        colour = mix(rgb("#818cf8"), rgb("#4338ca"), (y - 30) / 80)
        if not in_rounded_rect(x, y, 14, 32, 100, 76, 10):
            colour = mix(colour, rgb("#1e1b4b"), 0.35)
    if on_polyline(x, y, STRIP, 6):
        colour = mix(rgb("#34d399"), rgb("#10b981"), ((x - 30) / 66 + (y - 48) / 44) / 2)
    if math.hypot(x - 96, y - 48) <= 5:
        colour = rgb("#f2f4f8")
    return colour


def render(size):
    rows = []
    scale = 128 / size
    for py in range(size):
        row = bytearray([0])  # PNG filter: none
        for px in range(size):
            total = [0.0, 0.0, 0.0]
            covered = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    colour = colour_at((px + (sx + 0.5) / SAMPLES) * scale, (py + (sy + 0.5) / SAMPLES) * scale)
                    if colour is not None:
                        covered += 1
                        for i in range(3):
                            total[i] += colour[i]
            if covered:
                row += bytes(round(total[i] / covered) for i in range(3))
                row.append(round(255 * covered / SAMPLES**2))
            else:
                row += b"\0\0\0\0"
        rows.append(bytes(row))
    return png(size, b"".join(rows))


def png(size, raw):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def ico(images):
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, data = b"", b""
    for size, image in images:
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset + len(data))
        data += image
    return directory + entries + data


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    with open(sys.argv[1], "wb") as out:
        out.write(ico([(size, render(size)) for size in SIZES]))


if __name__ == "__main__":
    main()
