#!/usr/bin/env python3
"""Writes the Speaker page's test-button bitmaps into speakers/ beside this script:
per speaker an up image (a quiet speaker) and a down image (a lit speaker sending
sound out), 36 x 36, 24-bit. Black (0, 0, 0) is the transparent colour the page gives
the buttons: it is drawn nowhere else, and edges are hard, so no dark fringe is left
where the key colour meets the drawing."""
import pathlib
import struct

HERE = pathlib.Path(__file__).resolve().parent
SIZE = 36
KEY = (0, 0, 0)

UP = {"cabinet": (0x3A, 0x3E, 0x4A), "edge": (0x9A, 0x9E, 0xAA), "text": (0xB9, 0xB9, 0xB9)}
DOWN = {"cabinet": (0x6E, 0x78, 0xEB), "edge": (0xDC, 0xE0, 0xFF), "text": (0xFF, 0xFF, 0xFF)}

# (up file, down file, label) per test button, as Resource.h numbers them.
SPEAKERS = [
    ("front-left", "FL"), ("front-right", "FR"), ("center", "C"), ("subwoofer", "SUB"),
    ("back-left", "RL"), ("back-right", "RR"), ("second-back-left", "BL"), ("second-back-right", "BR"),
]

FONT = {
    "F": ["#####", "#....", "#....", "####.", "#....", "#....", "#...."],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "C": [".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."],
    "S": [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
    "U": ["#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "B": ["####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."],
}


def speaker_pixel(x, y, look, lit):
    """The drawing's colour at pixel (x, y), or None for the key colour."""
    cx, cy = 17.5, 12.5
    # The cabinet: a box with cut corners, its edge one pixel wide.
    left, right, top, bottom = 10, 25, 2, 22
    inside = left <= x <= right and top <= y <= bottom
    corner = (x in (left, right)) and (y in (top, bottom))
    if inside and not corner:
        on_edge = x in (left, right) or y in (top, bottom)
        if on_edge:
            return look["edge"]
        # Tweeter and woofer as rings.
        for (ox, oy, outer, inner) in ((17.5, 6.5, 2.3, 0.0), (17.5, 15.0, 5.2, 3.6)):
            d = ((x - ox) ** 2 + (y - oy) ** 2) ** 0.5
            if inner <= d <= outer:
                return look["edge"]
        return look["cabinet"]
    if lit:
        # Sound leaving both sides: two arcs each way.
        d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
        if abs(y - cy) < 0.55 * abs(x - cx) and (11.0 <= d <= 12.2 or 14.0 <= d <= 15.2):
            return look["edge"]
    return None


def label_pixel(x, y, text, look):
    width = len(text) * 6 - 1
    x0, y0 = (SIZE - width) // 2, 26
    if not (y0 <= y < y0 + 7 and x0 <= x < x0 + width):
        return None
    index, column = divmod(x - x0, 6)
    if column == 5:
        return None
    return look["text"] if FONT[text[index]][y - y0][column] == "#" else None


def bitmap(label, lit):
    look = DOWN if lit else UP
    rows = []
    for y in range(SIZE - 1, -1, -1):  # bottom-up rows
        row = b""
        for x in range(SIZE):
            colour = speaker_pixel(x, y, look, lit) or label_pixel(x, y, label, look) or KEY
            assert colour == KEY or colour != (0, 0, 0)
            row += struct.pack("<BBB", colour[2], colour[1], colour[0])
        row += b"\0" * ((4 - len(row) % 4) % 4)
        rows.append(row)
    pixels = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    return header + info + pixels


def main():
    out = HERE / "speakers"
    out.mkdir(exist_ok=True)
    for name, label in SPEAKERS:
        (out / (name + ".bmp")).write_bytes(bitmap(label, False))
        (out / (name + "-on.bmp")).write_bytes(bitmap(label, True))


if __name__ == "__main__":
    main()
