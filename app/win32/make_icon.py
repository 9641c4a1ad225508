#!/usr/bin/env python3
"""Build tool: writes the program icon as a Windows .ico file from the same 32 x 32 XPM picture
the Qt window uses, in the sizes Windows asks for (16, 24, 32, 48, 64, 128 and 256 pixels):
32-bit images with an alpha channel, the 256-pixel one as PNG, as Windows Vista and later keep it.
Smaller sizes average the pixels they cover; larger ones repeat them, keeping the picture sharp.

Usage: make_icon.py INPUT.xpm OUTPUT.ico
"""
import re
import struct
import sys
import zlib

SOURCE = 32
SIZES = (16, 24, 32, 48, 64, 128, 256)


def read_xpm(path):
    """The picture as rows of (r, g, b, a) pixels."""
    with open(path, encoding="ascii") as f:
        strings = re.findall(r'"((?:[^"\\]|\\.)*)"', f.read())
    width, height, ncolors, cpp = map(int, strings[0].split()[:4])
    if (width, height, cpp) != (SOURCE, SOURCE, 1):
        sys.exit(f"{path}: expected a {SOURCE}x{SOURCE} picture with one character per pixel")
    colors = {}
    for line in strings[1:1 + ncolors]:
        key, value = line[0], line[1:].split()[-1]
        colors[key] = (0, 0, 0, 0) if value.lower() == "none" else \
            tuple(int(value[i:i + 2], 16) for i in (1, 3, 5)) + (255,)
    return [[colors[ch] for ch in row] for row in strings[1 + ncolors:1 + ncolors + height]]


def resample(pixels, size):
    """The picture at size x size: each target pixel averages the source area it covers (the
    colours weighted by their opacity), which repeats pixels when the picture grows."""
    scale = SOURCE / size
    out = []
    for y in range(size):
        row = []
        y0, y1 = y * scale, (y + 1) * scale
        for x in range(size):
            x0, x1 = x * scale, (x + 1) * scale
            r = g = b = a = weight = 0.0
            for sy in range(int(y0), min(SOURCE, int(-(-y1 // 1)))):
                wy = min(y1, sy + 1) - max(y0, sy)
                for sx in range(int(x0), min(SOURCE, int(-(-x1 // 1)))):
                    w = wy * (min(x1, sx + 1) - max(x0, sx))
                    if w <= 0:
                        continue
                    pr, pg, pb, pa = pixels[sy][sx]
                    r += pr * pa * w
                    g += pg * pa * w
                    b += pb * pa * w
                    a += pa * w
                    weight += w
            alpha = a / weight
            row.append((0, 0, 0, 0) if a == 0 else
                       (round(r / a), round(g / a), round(b / a), round(alpha)))
        out.append(row)
    return out


def bmp_image(pixels, size):
    """A 32-bit icon image: the header (twice the height, for the mask), bottom-up BGRA rows and
    the 1-bit mask (set where the pixel is transparent), its rows padded to 32 bits."""
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0)
    colors = b"".join(bytes((b, g, r, a)) for row in reversed(pixels) for r, g, b, a in row)
    mask = b""
    stride = (size + 31) // 32 * 4
    for row in reversed(pixels):
        bits = 0
        for _, _, _, a in row:
            bits = (bits << 1) | (a == 0)
        bits <<= stride * 8 - size
        mask += bits.to_bytes(stride, "big")
    return header + colors + mask


def png_image(pixels, size):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in pixels)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def ico(pixels):
    images = []
    for size in SIZES:
        scaled = resample(pixels, size)
        images.append((size, png_image(scaled, size) if size >= 256 else bmp_image(scaled, size)))
    offset = 6 + 16 * len(images)
    directory = struct.pack("<HHH", 0, 1, len(images))
    for size, image in images:
        # A width or height of 256 is written as 0.
        directory += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return directory + b"".join(image for _, image in images)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[2], "wb") as f:
        f.write(ico(read_xpm(sys.argv[1])))


if __name__ == "__main__":
    main()
