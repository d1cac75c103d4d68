#!/usr/bin/env python3
"""Writes SheetIcon.ico beside this script: one 16 x 16 32-bit image, an orange
square on a transparent field, the program icon the sheet tests load as id 128."""
import pathlib
import struct

HERE = pathlib.Path(__file__).resolve().parent
SIZE = 16


def image():
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(
        struct.pack("<BBBB", 0, 128, 255, 255) if 3 <= x < 13 and 3 <= y < 13 else b"\0\0\0\0"
        for y in range(SIZE) for x in range(SIZE))
    mask = b"\0" * (4 * SIZE)  # 1-bit rows padded to 32 bits; alpha decides
    return header + pixels + mask


def main():
    body = image()
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack(
        "<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(body), 6 + 16)
    (HERE / "SheetIcon.ico").write_bytes(directory + body)


if __name__ == "__main__":
    main()
