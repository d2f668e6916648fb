"""Reads and writes uncompressed 24-bit BMPs as (height, width, 3) uint8 arrays: top row first,
channels in the file's order (blue, green, red)."""
import struct

import numpy as np


def write(path, bgr):
    h, w, _ = bgr.shape
    stride = (3 * w + 3) // 4 * 4
    rows = np.zeros((h, stride), np.uint8)
    rows[:, : 3 * w] = bgr.reshape(h, 3 * w)
    pixels = rows[::-1].tobytes()  # bottom-up, as most writers leave them
    header = b"BM" + struct.pack("<IHHI", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + pixels)


def read(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] != b"BM":
        raise ValueError(f"{path}: not a BMP")
    offset = struct.unpack_from("<I", data, 10)[0]
    w, h, _, bpp, compression = struct.unpack_from("<iiHHI", data, 18)
    if bpp != 24 or compression != 0:
        raise ValueError(f"{path}: not an uncompressed 24-bit BMP")
    stride = (3 * w + 3) // 4 * 4
    rows = np.frombuffer(data, np.uint8, stride * abs(h), offset).reshape(abs(h), stride)
    bgr = rows[:, : 3 * w].reshape(abs(h), w, 3)
    return np.ascontiguousarray(bgr[::-1] if h > 0 else bgr)
