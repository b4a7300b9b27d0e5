#!/usr/bin/env python3
"""Draws the built-in default tile (default.bmp) and the primary matrix group
(vexley.mtx, not writeable) next to this script. Rerun after changing a pattern."""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def dib(width, height, pixel):
    """A 24-bit block: 40-byte header and bottom-up rows padded to 4 bytes.
    pixel(x, y) gives (r, g, b) with y counted from the top."""
    stride = (width * 3 + 3) & ~3
    rows = bytearray()
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += bytes(stride - len(row))
        rows += row
    header = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(rows), 0, 0, 0, 0)
    return header + bytes(rows)


def mix(a, b, t):
    return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(3))


def bricks(x, y):
    mortar, brick = (200, 196, 186), (160, 70, 48)
    row = y // 8
    if y % 8 == 7:
        return mortar
    if (x + (8 if row % 2 else 0)) % 16 == 15:
        return mortar
    return mix(brick, (120, 50, 36), ((x * 7 + y * 3) % 5) / 8)


def weave(x, y):
    cx, cy = (x // 8) % 2, (y // 8) % 2
    over = cx == cy
    t = (y % 8) / 7 if over else (x % 8) / 7
    shade = 0.6 + 0.4 * math.sin(t * math.pi)
    base = (196, 160, 96) if over else (150, 110, 60)
    return tuple(int(c * shade) for c in base)


def floor_tiles(x, y):
    if x % 16 == 0 or y % 16 == 0:
        return (90, 90, 96)
    return (226, 226, 232) if ((x // 16) + (y // 16)) % 2 == 0 else (60, 96, 140)


def dots(x, y):
    dx, dy = x % 12 - 5.5, y % 12 - 5.5
    return (220, 40, 60) if dx * dx + dy * dy < 12 else (252, 240, 220)


def stripes(x, y):
    return (40, 120, 80) if (x + y) % 16 < 6 else (236, 232, 200)


def waves(x, y):
    h = 8 + 4 * math.sin(x * 2 * math.pi / 32)
    return (30, 90, 170) if (y - h) % 16 < 6 else (200, 226, 245)


def herringbone(x, y):
    band = (x // 8) % 2
    v = (y + (x if band else -x)) % 8
    return (150, 100, 60) if v < 6 else (90, 56, 30)


def scales(x, y):
    row = y // 8
    ox = (x + (8 if row % 2 else 0)) % 16 - 8
    oy = y % 8
    d = math.hypot(ox, oy)
    if 7 <= d < 8.2:
        return (20, 70, 60)
    return mix((60, 170, 140), (30, 110, 90), min(d / 8, 1))


def diamonds(x, y):
    d = abs(x % 16 - 8) + abs(y % 16 - 8)
    return (250, 210, 60) if d < 6 else ((120, 40, 120) if d < 8 else (60, 20, 70))


def plaid(x, y):
    r = 170 if x % 24 < 8 else 70
    b = 150 if y % 24 < 8 else 50
    g = 80 if (x % 24 < 8) != (y % 24 < 8) else 40
    return (r, g, b)


def crosses(x, y):
    ax, ay = x % 16, y % 16
    on = (6 <= ax <= 9 and 3 <= ay <= 12) or (6 <= ay <= 9 and 3 <= ax <= 12)
    return (255, 255, 255) if on else (200, 30, 40)


def hexes(x, y):
    # Offset cells of 12 x 10 with a dark rim.
    row = y // 10
    cx = (x + (6 if row % 2 else 0)) % 12 - 6
    cy = y % 10 - 5
    d = max(abs(cx) * 0.87 + abs(cy) * 0.5, abs(cy))
    return (40, 40, 40) if d > 4.4 else (236, 180, 60)


GROUP = [
    (32, 32, bricks), (32, 32, weave), (32, 32, floor_tiles), (24, 24, dots),
    (32, 32, stripes), (32, 32, waves), (16, 16, herringbone), (32, 16, scales),
    (32, 32, diamonds), (48, 48, plaid), (32, 32, crosses), (24, 20, hexes),
]


def default_tile(x, y):
    # A small bevelled square on teal; our own, shown when no tile is chosen.
    ax, ay = x % 16, y % 16
    if ax in (0, 15) or ay in (0, 15):
        return (20, 60, 70)
    if ax == 1 or ay == 1:
        return (130, 210, 210)
    if ax == 14 or ay == 14:
        return (30, 100, 110)
    return (70, 160, 170)


def main():
    block = dib(16, 16, default_tile)
    file_header = struct.pack('<2sIHHI', b'BM', 14 + len(block), 0, 0, 14 + 40)
    with open(os.path.join(HERE, 'default.bmp'), 'wb') as f:
        f.write(file_header + block)

    header = bytearray(1082)
    header[0:8] = b'TMSKMTXf'
    struct.pack_into('<I', header, 8, 0)  # fixed so the file is reproducible
    struct.pack_into('<IIIIII', header, 802, 16, 0, 97, 2, len(GROUP), 0)
    body = bytearray()
    for width, height, pattern in GROUP:
        tile = dib(width, height, pattern)
        body += b'MTXi' + struct.pack('<I', len(tile)) + bytes(64) + tile
    with open(os.path.join(HERE, 'vexley.mtx'), 'wb') as f:
        f.write(bytes(header) + bytes(body))


if __name__ == '__main__':
    main()
