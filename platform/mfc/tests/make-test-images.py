#!/usr/bin/env python3
"""Writes the test program's tiny icon and bitmap (test.ico, test.bmp) beside this script.

Both have known pixels that the tests read back: the bitmap's four quadrants are red,
green, blue and white (top-left, top-right, bottom-left, bottom-right); the icon is a
16 x 16 square, opaque, orange.
"""
import pathlib
import struct
import sys

HERE = pathlib.Path(__file__).resolve().parent


def bitmap_rows(width, height, colour_at):
    """Bottom-up rows of 32-bit BGRA pixels."""
    rows = []
    for y in reversed(range(height)):
        row = b"".join(struct.pack("<BBBB", b, g, r, 255) for r, g, b in (colour_at(x, y) for x in range(width)))
        rows.append(row)
    return b"".join(rows)


def info_header(width, height, bits, image_size):
    return struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, image_size, 0, 0, 0, 0)


def make_icon():
    size = 16
    xor = bitmap_rows(size, size, lambda x, y: (255, 128, 0))
    and_mask = bytes(4 * size)  # one 32-bit row per line, all opaque
    image = info_header(size, size * 2, 32, len(xor) + len(and_mask)) + xor + and_mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), 6 + 16)
    return directory + entry + image


def make_bitmap():
    width, height = 8, 4

    def quadrant(x, y):
        left, top = x < width // 2, y < height // 2
        return {(True, True): (255, 0, 0), (False, True): (0, 255, 0),
                (True, False): (0, 0, 255), (False, False): (255, 255, 255)}[(left, top)]

    rows = []
    for y in reversed(range(height)):  # 24 bits, each row a multiple of 4 bytes (8 * 3 is)
        rows.append(b"".join(struct.pack("<BBB", b, g, r) for r, g, b in (quadrant(x, y) for x in range(width))))
    pixels = b"".join(rows)
    header = info_header(width, height, 24, len(pixels))
    offset = 14 + len(header)
    return struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset) + header + pixels


def main():
    if len(sys.argv) > 1:
        print(__doc__.strip())
        print("usage: make-test-images.py (no arguments)")
        return 0 if sys.argv[1] in ("-h", "--help") else 2
    (HERE / "test.ico").write_bytes(make_icon())
    (HERE / "test.bmp").write_bytes(make_bitmap())
    return 0


if __name__ == "__main__":
    sys.exit(main())
