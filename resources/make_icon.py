#!/usr/bin/env python3
"""Draws hostwick.ico from hostwick_icon.mvg: one 128 x 128 image, stored as a PNG.

ImageMagick rasterises the drawing; the icon file is written here so that the image is as small
as it can be without losing a pixel: with at most 256 colours (the drawing has about 150, its
anti-aliased edges included) a PNG of palette indices whose transparency table holds each
colour's alpha, else one of RGBA pixels. Windows reads PNG images in icons since Vista; a BMP
image of the same size took 51 KB. Usage: make_icon.py [SOURCE.mvg [TARGET.ico]]
"""

import os
import struct
import subprocess
import sys
import zlib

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


def chunk(kind, data):
    return (struct.pack(">I", len(data)) + kind + data +
            struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))


def png_bytes(rgba):
    """A PNG of the pixels: palette indices where 256 colours hold them, else RGBA."""
    pixels = [rgba[i:i + 4] for i in range(0, len(rgba), 4)]
    colours = sorted(set(pixels), key=lambda colour: colour[3])  # the opaque ones last
    extra = b""
    if len(colours) <= 256:
        index = {colour: i for i, colour in enumerate(colours)}
        rows = [bytes(index[p] for p in pixels[y * SIZE:(y + 1) * SIZE]) for y in range(SIZE)]
        colour_type = 3
        alphas = bytes(colour[3] for colour in colours).rstrip(b"\xff")  # absent entries: 255
        extra = chunk(b"PLTE", b"".join(colour[:3] for colour in colours))
        if alphas:
            extra += chunk(b"tRNS", alphas)
    else:
        rows = [rgba[y * SIZE * 4:(y + 1) * SIZE * 4] for y in range(SIZE)]
        colour_type = 6
    # Each row with filter type 0 (none): what the palette's indices compress best with.
    data = zlib.compress(b"".join(b"\0" + row for row in rows), 9)
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, colour_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + extra + chunk(b"IDAT", data) +
            chunk(b"IEND", b""))


def icon_bytes(rgba):
    """An ICO file holding the one PNG image; its entry says 32 bits, what Windows decodes it to."""
    image = png_bytes(rgba)
    header = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image), 6 + 16)
    return header + entry + image


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    source = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "hostwick_icon.mvg")
    target = sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, "hostwick.ico")
    with open(target, "wb") as out:
        out.write(icon_bytes(rasterise(source)))


if __name__ == "__main__":
    main()
