#!/usr/bin/env python3
"""Reads a toolkit-gallery screenshot (24-bit BMP or PNG) and checks its size and the pixels
whose colours the gallery's fixed layout makes known. Usage: check-screenshot.py FILE SCHEME
[sheet]; with "sheet" the file is the skinned property sheet's window (toolkit-gallery --sheet)."""
import struct
import sys
import zlib

WIDTH, HEIGHT = 1270, 1000
BACKDROP = (40, 44, 52)
FACES = [(70, 96, 140), (150, 70, 50), (70, 120, 70)]  # each scheme's face colour


def load_png(path, data):
    """An 8-bit RGB PNG without filters, as the gallery writes it; zlib checks the stream."""
    chunks, pos = {}, 8
    while pos < len(data):
        length, kind = struct.unpack_from(">I4s", data, pos)
        body = data[pos + 8: pos + 8 + length]
        if zlib.crc32(kind + body) != struct.unpack_from(">I", data, pos + 8 + length)[0]:
            sys.exit(f"{path}: bad CRC in chunk {kind!r}")
        chunks[kind] = chunks.get(kind, b"") + body
        pos += 12 + length
    width, height, depth, colour = struct.unpack_from(">IIBB", chunks[b"IHDR"])
    if (depth, colour) != (8, 2):
        sys.exit(f"{path}: depth {depth} colour type {colour}, expected 8-bit RGB")
    raw = zlib.decompress(chunks[b"IDAT"])
    stride = width * 3 + 1
    if len(raw) != stride * height or any(raw[y * stride] != 0 for y in range(height)):
        sys.exit(f"{path}: pixel data of the wrong size or with filters")

    def pixel(x, y):
        start = y * stride + 1 + x * 3
        return tuple(raw[start: start + 3])

    return width, height, pixel


def load(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] == b"\x89PNG\r\n\x1a\n":
        return load_png(path, data)
    if data[:2] != b"BM":
        sys.exit(f"{path}: neither a BMP nor a PNG file")
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height, _, bits = struct.unpack_from("<iiHH", data, 18)
    if bits != 24:
        sys.exit(f"{path}: {bits} bits per pixel, expected 24")
    stride = (width * 3 + 3) & ~3

    def pixel(x, y):
        row = height - 1 - y if height > 0 else y
        b, g, r = data[offset + row * stride + x * 3: offset + row * stride + x * 3 + 3]
        return (r, g, b)

    return width, abs(height), pixel


# The sheet window's frame as the display draws it: border, and caption below the top one.
SHEET_BORDER, SHEET_CAPTION = 3, 19
SHEET_LIGHTS = [(120, 40), (520, 200), None]  # each scheme's light point in the client


def check_sheet(width, height, pixel, scheme):
    """The sheet's own pixels: its client area wholly in the scheme, pages on its gradient."""
    failures = []
    if not (300 <= width <= 800 and 200 <= height <= 600):
        return [f"size {width}x{height}, not a property sheet's"]
    left, top = SHEET_BORDER, SHEET_BORDER + SHEET_CAPTION
    right, bottom = width - SHEET_BORDER, height - SHEET_BORDER
    # No neutral grey of the native look anywhere in the client area.
    native = [(x, y) for x in range(left + 2, right - 2) for y in range(top + 4, bottom - 2)
              if len(set(pixel(x, y))) == 1 and 160 <= pixel(x, y)[0] <= 250]
    if native:
        failures.append(f"{len(native)} native grey pixels in the client area, first at {native[0]}")
    face = FACES[scheme]
    light = SHEET_LIGHTS[scheme]
    if light is None:  # flat: the sheet's and the page's background are the face colour
        for x, y, what in [(left + 3, height // 2, "the strip left of the page"),
                           (right - 5, bottom - 5, "the sheet's bottom corner"),
                           (width // 2, int(height * 0.6), "the empty middle of the page")]:
            if pixel(x, y) != face:
                failures.append(f"({x},{y}) {what}: got {pixel(x, y)}, expected {face}")
    else:  # the page shows the gradient brightest toward the sheet's light point
        lx = min(max(left + light[0], left + 12), right - 12)
        ly = min(max(top + light[1], top + 40), bottom - 40)
        far = (right - 5, bottom - 5) if lx - left < (right - left) // 2 else (left + 5, top + 30)
        if sum(pixel(lx, ly)) <= sum(pixel(*far)):
            failures.append(f"sheet gradient: {pixel(lx, ly)} at ({lx},{ly}) not brighter "
                            f"than {pixel(*far)} at {far}")
    return failures


def main():
    path, scheme = sys.argv[1], int(sys.argv[2])
    width, height, pixel = load(path)
    if len(sys.argv) > 3 and sys.argv[3] == "sheet":
        failures = check_sheet(width, height, pixel, scheme)
        for failure in failures:
            print(f"{path}: {failure}")
        sys.exit(1 if failures else 0)
    failures = []
    if (width, height) != (WIDTH, HEIGHT):
        failures.append(f"size {width}x{height}, expected {WIDTH}x{HEIGHT}")
    else:
        face = FACES[scheme]
        # (x, y, expected colour, tolerance per channel, what)
        checks = [
            (2, 200, BACKDROP, 0, "backdrop"),
            (70, 173, (255, 220, 0), 0, "keyed copy: the sprite's disc"),
            (12, 150, BACKDROP, 0, "keyed copy: the key lets the backdrop through"),
            (560, 72, (128, 0, 127), 2, "red blended at 128 over blue"),
            (495, 30, (0, 0, 255), 0, "blend: outside the copy"),
            (10 + 20 + 5, 210 + 36 + 3, face, 0, "panel 1 face band (scheme passed on)"),
            (10 + 420 + 170, 210 + 36 + 3, face, 0, "panel 3 face band (scheme passed on)"),
            (446, 512, (0, 255, 0), 10, "slider level display: the low colour at its start"),
        ]
        if scheme == 2:  # flat: the luminance looks are the exact colour
            luminance, dark = (200, 220, 60), (100, 110, 30)
            checks += [
                (650 + 15, 340 + 184, luminance, 0, "style 1 combo box face"),
                (650 + 460, 340 + 40, luminance, 0, "luminance label"),
                (650 + 460, 340 + 68, dark, 0, "disabled luminance label"),
                (650 + 15, 10 + 40, face, 0, "buttons: a push button's solid face"),
                (650 + 470, 10 + 206, (220, 60, 40), 0, "buttons: the swatch's colour"),
            ]
        for x, y, expected, tolerance, what in checks:
            got = pixel(x, y)
            if any(abs(a - b) > tolerance for a, b in zip(got, expected)):
                failures.append(f"({x},{y}) {what}: got {got}, expected {expected}")
        # The focused vertical slider's channel outshines its unfocused neighbour's.
        if sum(pixel(31, 640)) <= sum(pixel(93, 640)):
            failures.append(f"slider focus: channel {pixel(31, 640)} not brighter than {pixel(93, 640)}")
        # The light is brighter than the outer colour: the gradients were drawn.
        for x, y, lx, ly, what in [(12, 24, 50, 45, "radial"), (172, 24, 245, 72, "corner")]:
            if sum(pixel(lx, ly)) <= sum(pixel(x, y)):
                failures.append(f"{what} gradient: light point {pixel(lx, ly)} not brighter "
                                f"than the corner {pixel(x, y)}")
    for failure in failures:
        print(f"{path}: {failure}")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
