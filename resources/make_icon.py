#!/usr/bin/env python3
"""Draws hostwick.ico from hostwick_icon.mvg: one 128 x 128 image in 24-bit colour.

ImageMagick rasterises the drawing; the icon file is written here because ImageMagick's ICO
writer always stores 32 bits per pixel. Usage: make_icon.py [SOURCE.mvg [TARGET.ico]]
"""

import os
import struct
import subprocess
import sys

SIZE = 128


def rasterise(source):
    """Returns the drawing as SIZE * SIZE RGBA pixels, top row first."""
    rgba = subprocess.run(
        ["convert", "-background", "none", "mvg:" + source, "-resize", f"{SIZE}x{SIZE}!",
         "-depth", "8", "rgba:-"],
        check=True, stdout=subprocess.PIPE).stdout
    if len(rgba) != SIZE * SIZE * 4:
        sys.exit(f"expected {SIZE * SIZE * 4} bytes of RGBA, got {len(rgba)}")
    return rgba


def icon_bytes(rgba):
    """An ICO file holding one 24-bit image, whose transparent pixels the AND mask covers."""
    colour_rows = []
    mask_rows = []
    for y in reversed(range(SIZE)):  # a BMP stores its bottom row first
        colour = bytearray()
        mask = bytearray(SIZE // 8)
        for x in range(SIZE):
            r, g, b, a = rgba[(y * SIZE + x) * 4:(y * SIZE + x) * 4 + 4]
            if a < 128:
                colour += b"\0\0\0"  # black under a set mask bit leaves the screen as it is
                mask[x // 8] |= 0x80 >> (x % 8)
            else:
                colour += bytes((b, g, r))
        colour += b"\0" * (-len(colour) % 4)
        mask += b"\0" * (-len(mask) % 4)
        colour_rows.append(bytes(colour))
        mask_rows.append(bytes(mask))
    pixels = b"".join(colour_rows) + b"".join(mask_rows)
    # BITMAPINFOHEADER; the height counts the colour image and the mask.
    info = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 24, 0, len(pixels), 0, 0, 0, 0)
    image = info + pixels
    header = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 24, len(image), 6 + 16)
    return header + entry + image


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    source = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "hostwick_icon.mvg")
    target = sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, "hostwick.ico")
    with open(target, "wb") as out:
        out.write(icon_bytes(rasterise(source)))


if __name__ == "__main__":
    main()
