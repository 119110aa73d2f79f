#!/usr/bin/env python3
"""Draws the launcher's own icon and writes it as a Windows .ico file.

    tools/make_icon.py [OUT]        (default: assets/launcher.ico)

The picture is a blue rounded tile with a white "start" triangle, drawn at
16, 24, 32, 48, 64, 128 and 256 pixels with 4x4 supersampling. Every size is
stored as PNG, which Windows reads in icons since Vista and which keeps the
launcher small (32-bit bitmaps with an AND mask would add about 14 KB); only
the standard library is used.
"""

import struct
import sys
import zlib

SIZES = (16, 24, 32, 48, 64, 128, 256)
PNG_FROM = 16  # this size and larger are stored as PNG
SAMPLES = 4  # supersampling per axis

TOP = (0x3A, 0x8D, 0xE8)  # gradient of the tile, top to bottom
BOTTOM = (0x17, 0x4A, 0x9E)
MARK = (0xFF, 0xFF, 0xFF)
TRIANGLE = ((0.39, 0.27), (0.39, 0.73), (0.76, 0.50))


def in_rounded_tile(x, y):
    """Whether (x, y), in units of the icon's width, lies on the tile."""
    margin, radius = 0.04, 0.2
    lo, hi = margin + radius, 1.0 - margin - radius
    if not (margin <= x <= 1.0 - margin and margin <= y <= 1.0 - margin):
        return False
    cx = min(max(x, lo), hi)
    cy = min(max(y, lo), hi)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius


def in_triangle(x, y):
    (ax, ay), (bx, by), (cx, cy) = TRIANGLE

    def side(px, py, qx, qy):
        return (qx - px) * (y - py) - (qy - py) * (x - px)

    d1, d2, d3 = side(ax, ay, bx, by), side(bx, by, cx, cy), side(cx, cy, ax, ay)
    return (d1 >= 0 and d2 >= 0 and d3 >= 0) or (d1 <= 0 and d2 <= 0 and d3 <= 0)


def render(size):
    """Returns rows of (r, g, b, a) pixels, top row first."""
    rows = []
    n = SAMPLES
    for py in range(size):
        row = []
        t = (py + 0.5) / size
        tile = tuple(round(TOP[i] + (BOTTOM[i] - TOP[i]) * t) for i in range(3))
        for px in range(size):
            on_tile = on_mark = 0
            for sy in range(n):
                y = (py + (sy + 0.5) / n) / size
                for sx in range(n):
                    x = (px + (sx + 0.5) / n) / size
                    if in_rounded_tile(x, y):
                        on_tile += 1
                        if in_triangle(x, y):
                            on_mark += 1
            if on_tile == 0:
                row.append((0, 0, 0, 0))
                continue
            # Colour of the covered part, alpha from the coverage.
            w = on_mark / on_tile
            rgb = tuple(round(tile[i] * (1 - w) + MARK[i] * w) for i in range(3))
            row.append(rgb + (round(255 * on_tile / (n * n)),))
        rows.append(row)
    return rows


def png_image(rows):
    size = len(rows)
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in rows)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def bitmap_image(rows):
    size = len(rows)
    # BITMAPINFOHEADER; an icon's bitmap is twice as high (colour + mask).
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    stride = (size + 31) // 32 * 4
    mask = bytearray()
    for row in reversed(rows):
        line = bytearray(stride)
        for x, px in enumerate(row):
            if px[3] == 0:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    return header + colour + bytes(mask)


def ico_file(images):
    """images: list of (size, bytes); writes ICONDIR, entries, data."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    data = b""
    for size, image in images:
        dim = 0 if size >= 256 else size
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(image), offset + len(data))
        data += image
    return out + data


def main(argv):
    out = argv[1] if len(argv) > 1 else "assets/launcher.ico"
    images = []
    for size in SIZES:
        rows = render(size)
        images.append((size, png_image(rows) if size >= PNG_FROM else bitmap_image(rows)))
    with open(out, "wb") as f:
        f.write(ico_file(images))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
