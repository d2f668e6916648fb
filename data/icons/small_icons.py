#!/usr/bin/env python3
"""Draws the 16 and 24 pixel icons pixel by pixel, where a render of the SVG blurs.

Each grid below is the SVG's picture at that size, laid out by hand on whole pixels: the frame,
the sky, the sun, the two mountains, the hill and the column of hidden bits. The frame and the sky
take the SVG's gradients at each row's centre; every other colour is the SVG's own. At these
sizes the bits are made larger than a scaled copy would be, each with a dark rim on the sky, so
that the mark that sets the icon apart still reads.

Usage: small_icons.py [FOLDER]           draws them into FOLDER (default: the hicolor folder here)
       small_icons.py --check [FOLDER]   fails unless the PNGs there are what it draws
"""
import os
import struct
import sys
import zlib

APP_ID = "org.mirelith.Mirelith"


def hex_colour(text, alpha=255):
    return (int(text[1:3], 16), int(text[3:5], 16), int(text[5:7], 16), alpha)


def gradient(stops, y1, y2, y):
    """The SVG's two-stop vertical gradient at y (user units)."""
    t = min(1.0, max(0.0, (y - y1) / (y2 - y1)))
    a, b = hex_colour(stops[0]), hex_colour(stops[1])
    return tuple(round(a[i] + (b[i] - a[i]) * t) for i in range(3)) + (255,)


FRAME = ("#6b7894", "#343d52", 8, 120)
SKY = ("#4fa8f0", "#c8ecff", 16, 112)
FIXED = {
    ".": (0, 0, 0, 0),
    "Y": hex_colour("#ffd23f"),  # sun
    "M": hex_colour("#3b6ea8"),  # mountains
    "G": hex_colour("#2f9e5a"),  # hill
    "P": hex_colour("#ff3d8b"),  # hidden bits
    "R": hex_colour("#343d52"),  # a bit's rim: the frame's dark end
}
# Letters whose colour depends on the row: the frame, its rounded corners at half cover, the sky,
# and the sun's edge, half sun and half sky.
ROW_COLOURS = "FfSy"

GRIDS = {
    16: """
................
.fFFFFFFFFFFFFf.
.FSSSSSSSSRRRRF.
.FSSSSSSSSRPPRF.
.FSSyYySSSRPPRF.
.FSSYYYSSSRRRRF.
.FSSyYySSSRPPRF.
.FSSSSMSSSRPPRF.
.FSSSMMMSSRRRRF.
.FSSMMMMMMRPPRF.
.FSMMMMMMMRPPRF.
.FMMMMMMMMRRRRF.
.FGGGGGMMMMMMMF.
.FGGGGGGGGGGGGF.
.fFFFFFFFFFFFFf.
................
""",
    24: """
........................
..fFFFFFFFFFFFFFFFFFFf..
.fFFFFFFFFFFFFFFFFFFFFf.
.FFSSSSSSSSSSSSSSSSSSFF.
.FFSSSSSSSSSSSSSRRRRRFF.
.FFSSSSSSSSSSSSSRPPPRFF.
.FFSSSyYYySSSSSSRPPPRFF.
.FFSSSYYYYYSSSSSRPPPRFF.
.FFSSSYYYYYSSSSSRRRRRFF.
.FFSSSYYYYYSSSSSRPPPRFF.
.FFSSSyYYySSSSSSRPPPRFF.
.FFSSSSSSMSSSSSSRPPPRFF.
.FFSSSSSMMMSSSSSRRRRRFF.
.FFSSSSMMMMMSSSMRPPPRFF.
.FFSSSMMMMMMMSMMRPPPRFF.
.FFSSMMMMMMMMMMMRPPPRFF.
.FFSMMMMMMMMMMMMRRRRRFF.
.FFMMMMMMMMMMMMMMMMMMFF.
.FFGGGGGGMMMMMMMMMGGGFF.
.FFGGGGGGGGGGGGGGGGGGFF.
.FFGGGGGGGGGGGGGGGGGGFF.
.fFFFFFFFFFFFFFFFFFFFFf.
..fFFFFFFFFFFFFFFFFFFf..
........................
""",
}


def pixel(letter, size, row):
    y = (row + 0.5) * 128 / size
    if letter in FIXED:
        return FIXED[letter]
    if letter == "F":
        return gradient(FRAME[:2], FRAME[2], FRAME[3], y)
    if letter == "f":
        return gradient(FRAME[:2], FRAME[2], FRAME[3], y)[:3] + (128,)
    if letter == "S":
        return gradient(SKY[:2], SKY[2], SKY[3], y)
    if letter == "y":
        sun, sky = FIXED["Y"], gradient(SKY[:2], SKY[2], SKY[3], y)
        return tuple((sun[i] + sky[i]) // 2 for i in range(3)) + (255,)
    raise ValueError(f"no colour for {letter!r}")


def rows_of(size):
    rows = GRIDS[size].strip("\n").split("\n")
    if len(rows) != size or any(len(r) != size for r in rows):
        raise ValueError(f"the {size} px grid is not {size} × {size}")
    return [[pixel(letter, size, y) for letter in row] for y, row in enumerate(rows)]


def scanlines(pixels):
    """The PNG's image data before compression: each row unfiltered, RGBA."""
    return b"".join(b"\0" + bytes(channel for p in row for channel in p) for row in pixels)


def png(pixels):
    """RGBA, 8 bits a channel, no ancillary chunks: the same bytes on every run."""
    height, width = len(pixels), len(pixels[0])
    raw = scanlines(pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def image_data(path):
    """A PNG's header and its decompressed image data, whichever zlib compressed it."""
    with open(path, "rb") as file:
        data = file.read()
    header, idat, at = None, b"", 8
    while at < len(data):
        (length,) = struct.unpack(">I", data[at : at + 4])
        kind, body = data[at + 4 : at + 8], data[at + 8 : at + 8 + length]
        if kind == b"IHDR":
            header = body
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    return header, zlib.decompress(idat)


def path_for(folder, size):
    return os.path.join(folder, f"{size}x{size}", "apps", f"{APP_ID}.png")


def main():
    check = sys.argv[1:2] == ["--check"]
    args = sys.argv[2:] if check else sys.argv[1:]
    folder = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "hicolor")
    status = 0
    for size in sorted(GRIDS):
        path = path_for(folder, size)
        pixels = rows_of(size)
        if check:
            # The pixels, not the bytes: another zlib may compress the same pixels otherwise.
            if image_data(path) != (struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0), scanlines(pixels)):
                print(f"{path}: not what small_icons.py draws (run it to draw it again)", file=sys.stderr)
                status = 1
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(png(pixels))
        print(path)
    return status


if __name__ == "__main__":
    sys.exit(main())
