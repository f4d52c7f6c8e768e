#!/usr/bin/env python3
"""Draws the program icon from the diamond of the sample sprite font.

Writes data/icons/trovik-<size>.png for each size the desktop looks for. The
sprite's 32 x 32 pixels are scaled without smoothing (each icon pixel takes
the sprite pixel it falls on), white on a black tile as the game shows them,
with the tile's corners cut off a sprite pixel at a time. Standard library
only: the PNG is written by hand.
"""
import pathlib
import struct
import zlib

DATA = pathlib.Path(__file__).resolve().parent.parent
SPRITE = 5  # the diamond
SIZES = (32, 48, 64, 128, 256)
ON = (255, 255, 255, 255)
OFF = (0, 0, 0, 255)
CLEAR = (0, 0, 0, 0)
# Sprite cells left transparent at each corner, seen from the top-left corner.
CORNER = {(0, 0), (1, 0), (0, 1)}


def read_sprite(path, code):
    lines = path.read_text(encoding="utf-8").split("\n")
    header = next(i for i, line in enumerate(lines) if "'" not in line)
    height, width, first, _last = (int(field) for field in lines[header].split(","))
    start = header + 1 + (code - first) * height
    rows = [line.rstrip("\r") for line in lines[start:start + height]]
    # A short row is on past its end, as the editor reads it.
    return [[x >= len(row) or row[x] != " " for x in range(width)] for row in rows]


def cut_corner(x, y, width, height):
    return any((cx, cy) in CORNER for cx in (x, width - 1 - x) for cy in (y, height - 1 - y))


def png(size, pixels):
    raw = b"".join(b"\0" + bytes(v for px in row for v in px) for row in pixels)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    sprite = read_sprite(DATA / "Korvane_Sprites.txt", SPRITE)
    height, width = len(sprite), len(sprite[0])
    out = DATA / "icons"
    out.mkdir(exist_ok=True)
    for size in SIZES:
        pixels = []
        for y in range(size):
            sy = y * height // size
            row = []
            for x in range(size):
                sx = x * width // size
                if cut_corner(sx, sy, width, height):
                    row.append(CLEAR)
                else:
                    row.append(ON if sprite[sy][sx] else OFF)
            pixels.append(row)
        (out / f"trovik-{size}.png").write_bytes(png(size, pixels))


if __name__ == "__main__":
    main()
