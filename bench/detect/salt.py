"""The concealed layout's salt region: the 4080 values that anyone can compute from a picture's
width and height alone, and the targeted test that looks only at them.

The places are P(K0, N)(0..4079), K0 = BLAKE2b-256 of "mirelith concealed salt v1" || le32 W ||
le32 H, P the mixed-radix Feistel permutation of [0, N), N = 3WH; written here again in numpy, apart
from the program's code."""
import functools
import hashlib
import struct

import numpy as np

GROUPS, GROUP_SIZE = 16, 255
VALUES = GROUPS * GROUP_SIZE  # 4080
CONTEXT = b"mirelith concealed salt v1"
M32 = np.uint64(0xFFFFFFFF)


def _mix(x, k):
    x = x ^ np.uint64(k)
    x ^= x >> np.uint64(16)
    x = (x * np.uint64(0x7FEB352D)) & M32
    x ^= x >> np.uint64(15)
    x = (x * np.uint64(0x846CA68B)) & M32
    x ^= x >> np.uint64(16)
    return x


def permutation(key, size, count):
    """P(key, size)(0..count-1) as an array."""
    w = int(size - 1).bit_length()
    low_bits = max(1, w // 2)
    a = 1 << low_bits
    b = np.uint64(-(-size // a))
    keys = struct.unpack("<8I", key)

    def network(x):
        high, low = x >> np.uint64(low_bits), x & np.uint64(a - 1)
        for i in (0, 2, 4, 6):
            low ^= _mix(high, keys[i]) & np.uint64(a - 1)
            high = (high + ((_mix(low, keys[i + 1]) * b) >> np.uint64(32))) % b
        return high * np.uint64(a) + low

    x = network(np.arange(count, dtype=np.uint64))
    out = x >= np.uint64(size)
    while out.any():  # cycle walking: the domain A * B exceeds size by less than A
        x[out] = network(x[out])
        out = x >= np.uint64(size)
    return x.astype(np.int64)


@functools.lru_cache(maxsize=None)
def places(width, height):
    """Value indices of the salt region, group by group (place t of group g at g * 255 + t); a
    value index is 3 (y W + x) + c from the top left, c in the file's order (blue, green, red)."""
    key = hashlib.blake2b(CONTEXT + struct.pack("<II", width, height), digest_size=32).digest()
    return permutation(key, 3 * width * height, VALUES)


@functools.lru_cache(maxsize=None)
def _interior(width, height, places_of, count):
    """(y, x, c) of the first `count` places of a `places_of` = (W', H') picture read in a W x H
    one, less those on the border, where the 4-neighbourhood is incomplete."""
    v = places(*places_of)[:count]
    pixel, c = v // 3, v % 3
    y, x = pixel // width, pixel % width
    keep = (y > 0) & (y < height - 1) & (x > 0) & (x < width - 1)
    return y[keep], x[keep], c[keep]


def _residuals(img):
    """Per interior value: whether its 4 neighbours are equal, and |value - their mean|."""
    a = img.astype(np.int32)
    n = [a[:-2, 1:-1], a[2:, 1:-1], a[1:-1, :-2], a[1:-1, 2:]]
    flat = (n[0] == n[1]) & (n[1] == n[2]) & (n[2] == n[3])
    return flat, np.abs(a[1:-1, 1:-1] - (n[0] + n[1] + n[2] + n[3]) / 4.0)


def _at(img, places_of, count):
    h, w, _ = img.shape
    y, x, c = _interior(w, h, places_of, count)
    flat, r = _residuals(img)
    return flat[y - 1, x - 1, c], r[y - 1, x - 1, c], r


def iso_count(img, places_of, count=VALUES):
    """How many of the places sit exactly 1 off a flat 4-neighbourhood: where a +-1 shows most."""
    flat, r, _ = _at(img, places_of, count)
    return float(np.count_nonzero(flat & (r == 1.0)))


def residual_excess(img, places_of, count=VALUES):
    """Mean |residual| at the places less the picture's."""
    _, r, everywhere = _at(img, places_of, count)
    return float(r.mean() - everywhere.mean())


def own(img):
    h, w, _ = img.shape
    return (w, h)


def control(img):
    """Another size's salt places, all inside this picture: those of a picture one row shorter."""
    h, w, _ = img.shape
    return (w, h - 1)


@functools.lru_cache(maxsize=None)
def others(width, height):
    """The values outside the salt region, in increasing order: the data slots' candidates."""
    return np.setdiff1d(np.arange(3 * width * height), places(width, height))


OLD_BITS = 128  # the salt was once raw bits at the region's first 128 places

# The targeted test at the salt region, and the same at another size's places as its control; then
# the test as it was aimed at the old salt, at the first 128 places alone.
DETECTORS = {
    "salt places, iso+-1": lambda img: iso_count(img, own(img)),
    "salt places, |r|": lambda img: residual_excess(img, own(img)),
    "control places, iso+-1": lambda img: iso_count(img, control(img)),
    "control places, |r|": lambda img: residual_excess(img, control(img)),
    "first 128 salt places, iso+-1": lambda img: iso_count(img, own(img), OLD_BITS),
    "first 128 salt places, |r|": lambda img: residual_excess(img, own(img), OLD_BITS),
}
