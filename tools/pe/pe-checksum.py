#!/usr/bin/env python3
"""Computes a PE image's checksum and writes it into the image's header (the
kernel refuses a driver whose checksum does not match)."""

import argparse
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from peimage import PeError, PeImage, checksum  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("image", help="the PE file to update in place")
    parser.add_argument("--check", action="store_true",
                        help="only report whether the stored checksum is right (exit 1 if not)")
    args = parser.parse_args()
    try:
        with open(args.image, "rb") as f:
            data = bytearray(f.read())
        image = PeImage(data)
    except OSError as error:
        print("pe-checksum: cannot read %s: %s" % (args.image, error.strerror), file=sys.stderr)
        return 2
    except (PeError, struct.error) as error:
        print("pe-checksum: %s is not a PE image: %s" % (args.image, error), file=sys.stderr)
        return 2
    value = checksum(data, image.checksum_offset)
    if args.check:
        if value != image.checksum:
            print("pe-checksum: %s: stored 0x%08x, computed 0x%08x" % (args.image, image.checksum, value))
            return 1
        return 0
    struct.pack_into("<I", data, image.checksum_offset, value)
    # A new file replaces the old one, so that a failed write leaves no half image.
    partial = args.image + ".checksum"
    try:
        with open(partial, "wb") as f:
            f.write(data)
        os.chmod(partial, os.stat(args.image).st_mode)
        os.replace(partial, args.image)
    except OSError as error:
        print("pe-checksum: cannot write %s: %s" % (args.image, error.strerror), file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main())
