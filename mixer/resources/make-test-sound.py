#!/usr/bin/env python3
"""Writes KRTest.wav beside this script: the Speaker page's test sound, a soft chime
of half a second, 16-bit mono at 44100 Hz. A 1 kHz tone with a quieter octave above
it, a 10 ms rise and a falling tail that fades out to silence at the end, so that
the sound looped on a speaker is a calm series of chimes without clicks."""
import math
import pathlib
import struct

HERE = pathlib.Path(__file__).resolve().parent
RATE = 44100
SECONDS = 0.5
PEAK = 0.5  # of full scale


def sample(n):
    t = n / RATE
    rise = min(1.0, t / 0.010)
    tail = math.exp(-t / 0.09) * min(1.0, (SECONDS - t) / 0.05)
    tone = math.sin(2 * math.pi * 1000 * t) + 0.3 * math.sin(2 * math.pi * 2000 * t)
    return PEAK / 1.3 * rise * tail * tone


def main():
    frames = int(RATE * SECONDS)
    data = b"".join(struct.pack("<h", int(round(sample(n) * 32767))) for n in range(frames))
    fmt = struct.pack("<HHIIHH", 1, 1, RATE, RATE * 2, 2, 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    (HERE / "KRTest.wav").write_bytes(b"RIFF" + struct.pack("<I", len(body)) + body)


if __name__ == "__main__":
    main()
