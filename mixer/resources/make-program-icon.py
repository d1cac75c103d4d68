#!/usr/bin/env python3
"""Writes ProgramIcon.ico beside this script: the mixer program's icon (id 128) in
16 x 16 and 32 x 32, 32-bit with alpha. A rounded dark tile with a speaker on the
left and three faders on the right, drawn at 4x and averaged down for smooth edges."""
import pathlib
import struct

HERE = pathlib.Path(__file__).resolve().parent
SCALE = 4

TILE = (0x41, 0x41, 0x50)      # the skin's default background (red, green, blue)
SPEAKER = (0x6E, 0x78, 0xEB)   # its luminance colour
TRACK = (0x20, 0x20, 0x28)
KNOB = (0xE8, 0xE8, 0xE8)


def shape_at(u, v):
    """The colour at (u, v) in a unit square, or None outside the tile."""
    # Rounded tile.
    r = 0.16
    cx = min(max(u, r), 1 - r)
    cy = min(max(v, r), 1 - r)
    if (u - cx) ** 2 + (v - cy) ** 2 > r * r:
        return None
    # Speaker: a box and a cone widening to the right.
    if 0.12 <= u <= 0.24 and 0.38 <= v <= 0.62:
        return SPEAKER
    if 0.24 <= u <= 0.44:
        spread = 0.12 + (u - 0.24) * 1.1
        if abs(v - 0.5) <= spread:
            return SPEAKER
    # Three faders: a thin track each and a knob at different heights.
    for x, knob in ((0.58, 0.32), (0.72, 0.62), (0.86, 0.45)):
        if abs(u - x) <= 0.055 and abs(v - knob) <= 0.06:
            return KNOB
        if abs(u - x) <= 0.018 and 0.16 <= v <= 0.84:
            return TRACK
    return TILE


def image(size):
    n = size * SCALE
    rows = []
    for y in range(size - 1, -1, -1):  # bottom-up rows
        row = b""
        for x in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(SCALE):
                for sx in range(SCALE):
                    colour = shape_at((x * SCALE + sx + 0.5) / n, (y * SCALE + sy + 0.5) / n)
                    if colour is not None:
                        acc[0] += colour[0]
                        acc[1] += colour[1]
                        acc[2] += colour[2]
                        acc[3] += 1
            covered = acc[3]
            alpha = covered * 255 // (SCALE * SCALE)
            red, green, blue = ((acc[i] // covered) if covered else 0 for i in range(3))
            row += struct.pack("<BBBB", blue, green, red, alpha)
        rows.append(row)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    mask_row = ((size + 31) // 32) * 4
    return header + b"".join(rows) + b"\0" * (mask_row * size)


def main():
    bodies = [image(16), image(32)]
    directory = struct.pack("<HHH", 0, 1, len(bodies))
    offset = 6 + 16 * len(bodies)
    for size, body in zip((16, 32), bodies):
        directory += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(body), offset)
        offset += len(body)
    (HERE / "ProgramIcon.ico").write_bytes(directory + b"".join(bodies))


if __name__ == "__main__":
    main()
