#!/usr/bin/env python3
"""Build tool: writes the program icon as a Windows .ico file (32 x 32 pixels, 16 colours)
from the same XPM picture the Qt window uses.

Usage: make_icon.py INPUT.xpm OUTPUT.ico
"""
import re
import struct
import sys

SIZE = 32


def read_xpm(path):
    """The rows of the picture and its colour table (character -> (r, g, b) or None)."""
    with open(path, encoding="ascii") as f:
        strings = re.findall(r'"((?:[^"\\]|\\.)*)"', f.read())
    width, height, ncolors, cpp = map(int, strings[0].split()[:4])
    if (width, height, cpp) != (SIZE, SIZE, 1):
        sys.exit(f"{path}: expected a {SIZE}x{SIZE} picture with one character per pixel")
    colors = {}
    for line in strings[1:1 + ncolors]:
        key, value = line[0], line[1:].split()[-1]
        colors[key] = None if value.lower() == "none" else tuple(int(value[i:i + 2], 16) for i in (1, 3, 5))
    return strings[1 + ncolors:1 + ncolors + height], colors


def ico(rows, colors):
    palette = sorted({c for c in colors.values() if c is not None})
    if len(palette) > 16:
        sys.exit("more than 16 colours")
    palette += [(0, 0, 0)] * (16 - len(palette))
    index = {key: palette.index(c) if c is not None else 0 for key, c in colors.items()}
    # Bottom-up rows: 4 bits per pixel for the colours, 1 bit per pixel for the transparency mask.
    pixels = b""
    mask = b""
    for row in reversed(rows):
        pixels += bytes((index[row[x]] << 4) | index[row[x + 1]] for x in range(0, SIZE, 2))
        bits = 0
        for ch in row:
            bits = (bits << 1) | (colors[ch] is None)
        mask += struct.pack(">I", bits)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, 4, 0, len(pixels) + len(mask), 0, 0, 16, 0)
    image = header + b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette) + pixels + mask
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", SIZE, SIZE, 16, 0, 1, 4, len(image), 22)
    return directory + image


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    rows, colors = read_xpm(sys.argv[1])
    with open(sys.argv[2], "wb") as f:
        f.write(ico(rows, colors))


if __name__ == "__main__":
    main()
