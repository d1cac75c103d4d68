#!/usr/bin/env python3
"""Writes the button tests' state images beside this script.

ButtonNormal.bmp: 20 x 12, green, its left column magenta (the key colour).
ButtonDown.bmp:   20 x 12, blue.
Both are 24-bit bottom-up BMP files; the tests read their pixels back on screen.
"""
import pathlib
import struct
import sys

HERE = pathlib.Path(__file__).resolve().parent
WIDTH, HEIGHT = 20, 12


def bitmap(colour_at):
    stride = (WIDTH * 3 + 3) & ~3
    rows = []
    for y in reversed(range(HEIGHT)):
        row = b"".join(struct.pack("<BBB", b, g, r) for r, g, b in (colour_at(x, y) for x in range(WIDTH)))
        rows.append(row + bytes(stride - len(row)))
    pixels = b"".join(rows)
    header = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, len(pixels), 0, 0, 0, 0)
    offset = 14 + len(header)
    return struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset) + header + pixels


def main():
    if len(sys.argv) > 1:
        print(__doc__.strip())
        print("usage: make-button-images.py (no arguments)")
        return 0 if sys.argv[1] in ("-h", "--help") else 2
    (HERE / "ButtonNormal.bmp").write_bytes(bitmap(lambda x, y: (255, 0, 255) if x == 0 else (0, 200, 0)))
    (HERE / "ButtonDown.bmp").write_bytes(bitmap(lambda x, y: (0, 0, 220)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
