#!/usr/bin/env python3
"""Draws the program icon MAINICON: a database drum with a gear, on a blue
tile. Writes for each size src/icons/storeconfig-<size>.png (installed
as the hicolor icons) and storeconfig-<size>.rgba (the same pixels as raw
RGBA bytes, which the program loads without an image decoder), and
src/icons/storeconfig.ico with the same images as uncompressed 32-bit
bitmaps with their 1-bit mask. Only the standard library is needed:

    python3 tools/make_icon.py
"""
import math
import os
import struct
import zlib

SIZES = (16, 32, 48, 64, 128)
SUPERSAMPLE = 4
OUT = os.path.join(os.path.dirname(__file__), "..", "src", "icons")


def inside_rounded_square(x, y, r):
    # Tile from 0.04 to 0.96 with corner radius r (unit coordinates).
    lo, hi = 0.04, 0.96
    cx = min(max(x, lo + r), hi - r)
    cy = min(max(y, lo + r), hi - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r and lo <= x <= hi and lo <= y <= hi


def inside_ellipse(x, y, cx, cy, rx, ry):
    return ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


def inside_gear(x, y, cx, cy, r):
    dx, dy = x - cx, y - cy
    d = math.hypot(dx, dy)
    a = math.atan2(dy, dx)
    teeth = r * (1.0 + 0.22 * (1 if math.cos(8 * a) > 0.3 else 0))
    return d <= teeth and d >= r * 0.42


def colour_at(x, y):
    """RGBA in 0..255 for a point of the unit square."""
    if not inside_rounded_square(x, y, 0.18):
        return (0, 0, 0, 0)
    # Blue tile, a little lighter at the top.
    shade = int(40 * (1 - y))
    colour = (28 + shade, 96 + shade, 176 + shade // 2, 255)
    # Database drum: three stacked discs.
    cx, rx, ry = 0.40, 0.24, 0.075
    top, bottom = 0.26, 0.72
    body = abs(x - cx) <= rx and top <= y <= bottom
    if body or inside_ellipse(x, y, cx, bottom, rx, ry):
        colour = (236, 242, 250, 255)
        for ring in (0.41, 0.56):
            if inside_ellipse(x, y, cx, ring, rx, ry) and not inside_ellipse(
                    x, y, cx, ring - 0.025, rx, ry):
                colour = (150, 178, 214, 255)
    if inside_ellipse(x, y, cx, top, rx, ry):
        colour = (250, 252, 255, 255) if inside_ellipse(x, y, cx, top, rx * 0.8, ry * 0.6) \
            else (200, 214, 234, 255)
    # Gear at the lower right.
    gx, gy, gr = 0.70, 0.70, 0.17
    if math.hypot(x - gx, y - gy) <= gr * 1.35:
        if inside_gear(x, y, gx, gy, gr):
            colour = (255, 196, 46, 255)
        elif math.hypot(x - gx, y - gy) <= gr * 1.35 and \
                math.hypot(x - gx, y - gy) > gr * 0.42:
            pass
    return colour


def render(size):
    pixels = []
    n = SUPERSAMPLE
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(n):
                for sx in range(n):
                    r, g, b, a = colour_at((px + (sx + 0.5) / n) / size,
                                           (py + (sy + 0.5) / n) / size)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            alpha = acc[3] / (n * n)
            if acc[3]:
                rgb = [round(c / acc[3]) for c in acc[:3]]
            else:
                rgb = [0, 0, 0]
            row.append((rgb[0], rgb[1], rgb[2], round(alpha)))
        pixels.append(row)
    return pixels


def png(pixels):
    size = len(pixels)
    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def ico_image(pixels):
    size = len(pixels)
    colour = b"".join(bytes((b, g, r, a)) for row in reversed(pixels) for (r, g, b, a) in row)
    mask_row_bytes = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(pixels):
        bits = bytearray(mask_row_bytes)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0,
                         len(colour) + len(mask), 0, 0, 0, 0)
    return header + colour + bytes(mask)


def main():
    os.makedirs(OUT, exist_ok=True)
    images = []
    for size in SIZES:
        pixels = render(size)
        with open(os.path.join(OUT, "storeconfig-%d.png" % size), "wb") as f:
            f.write(png(pixels))
        with open(os.path.join(OUT, "storeconfig-%d.rgba" % size), "wb") as f:
            f.write(bytes(c for row in pixels for p in row for c in p))
        images.append((size, ico_image(pixels)))
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = len(directory) + 16 * len(images)
    entries = b""
    for size, data in images:
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(os.path.join(OUT, "storeconfig.ico"), "wb") as f:
        f.write(directory + entries + b"".join(data for _, data in images))


if __name__ == "__main__":
    main()
