#!/usr/bin/python3
"""Writes the cover and the expected cipher picture of the known-answer test in
known_answer_test.cpp (tests/data/conceal/), and prints the values its other tests pin: the keyed
permutation's first outputs, the salt's values and the picture's code. It writes fuzz_uncover's
seeds too (fuzz/seeds/uncover/).

Everything is computed apart from libsodium and from the program's code: Argon2id from libargon2
(Debian's python3-argon2), ChaCha20-Poly1305 from OpenSSL (python3-cryptography), HChaCha20 and
the permutation written out here, BLAKE2b and its key derivation form from hashlib, the first two
checked against their published vectors. It reads its own picture back as a check.

Run it by hand, with Debian's Python, when the layout changes; the tests do not need it:
    /usr/bin/python3 tests/conceal/known_answer.py"""
import functools
import hashlib
import operator
import os
import struct

from argon2.low_level import Type, hash_secret_raw
from cryptography.hazmat.primitives.ciphers.aead import ChaCha20Poly1305

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "data", "conceal")

# The fixed inputs, repeated in known_answer_test.cpp.
WIDTH, HEIGHT = 71, 70  # rows of 213 bytes and 3 of padding
PASSPHRASE = "Fünf Uhr, am alten Brunnen".encode("utf-8")
SALT = bytes(range(0x10, 0x20))
NONCE = bytes(range(0xA0, 0xB8))
MESSAGE = b"Mill\x00at six\x80\xc3\xa9\xff"
PASSES, MEMORY_KIB = 1, 8  # Argon2id's least


def direction_byte(k):
    """The k-th byte the writer draws after the salt and the nonce."""
    return (k * 167 + 91) & 0xFF


PERMUTATION_KEY = bytes(range(0x20, 0x40))
PERMUTATION_SIZES = [2, 3, 1000, 3 * WIDTH * HEIGHT, 1 << 32]
PINNED_OUTPUTS = 8

SALT_CONTEXT = b"mirelith concealed salt v1"
DATA_CONTEXT = b"mirelith concealed v1"
KDF_CONTEXT = b"mlcncl01"
SALT_GROUPS, SALT_GROUP_SIZE, HEADER_SLOTS = 16, 255, 224
SALT_VALUES = SALT_GROUPS * SALT_GROUP_SIZE  # 4080
M32 = 0xFFFFFFFF


def le32(v):
    return struct.pack("<I", v)


def bit(data, i):
    return (data[i // 8] >> (i % 8)) & 1


# --- ciphers ---------------------------------------------------------------------------------


def rotl(v, n):
    return ((v << n) & M32) | (v >> (32 - n))


def quarter(s, a, b, c, d):
    s[a] = (s[a] + s[b]) & M32
    s[d] = rotl(s[d] ^ s[a], 16)
    s[c] = (s[c] + s[d]) & M32
    s[b] = rotl(s[b] ^ s[c], 12)
    s[a] = (s[a] + s[b]) & M32
    s[d] = rotl(s[d] ^ s[a], 8)
    s[c] = (s[c] + s[d]) & M32
    s[b] = rotl(s[b] ^ s[c], 7)


def hchacha20(key, nonce16):
    s = list(struct.unpack("<4I", b"expand 32-byte k") + struct.unpack("<8I", key) + struct.unpack("<4I", nonce16))
    for _ in range(10):
        quarter(s, 0, 4, 8, 12)
        quarter(s, 1, 5, 9, 13)
        quarter(s, 2, 6, 10, 14)
        quarter(s, 3, 7, 11, 15)
        quarter(s, 0, 5, 10, 15)
        quarter(s, 1, 6, 11, 12)
        quarter(s, 2, 7, 8, 13)
        quarter(s, 3, 4, 9, 14)
    return struct.pack("<8I", *(s[0:4] + s[12:16]))


def xchacha_seal(key, nonce, plain, ad):
    return ChaCha20Poly1305(hchacha20(key, nonce[:16])).encrypt(bytes(4) + nonce[16:], plain, ad)


def xchacha_open(key, nonce, box, ad):
    return ChaCha20Poly1305(hchacha20(key, nonce[:16])).decrypt(bytes(4) + nonce[16:], box, ad)


def kdf(length, subkey_id, context, master):
    """crypto_kdf_derive_from_key: BLAKE2b keyed with the master key, the id as salt."""
    return hashlib.blake2b(b"", digest_size=length, key=master, salt=struct.pack("<Q", subkey_id) + bytes(8),
                      person=context + bytes(8)).digest()


# draft-irtf-cfrg-xchacha, 2.2.1
assert hchacha20(bytes(range(32)), bytes.fromhex("000000090000004a0000000031415927")).hex() == (
    "82413b4227b27bfed30e42508a877d73a0f9e4d58a74a853c12ec41326d3ecdc")
# libsodium's test/default/kdf.exp: subkey 0 of 64 bytes and subkey 32 of 32 bytes
assert kdf(64, 0, b"KDF test", bytes(range(32))).hex() == (
    "a0c724404728c8bb95e5433eb6a9716171144d61efb23e74b873fcbeda51d807"
    "1b5d70aae12066dfc94ce943f145aa176c055040c3dd73b0a15e36254d450614")
assert kdf(32, 32, b"KDF test", bytes(range(32))).hex() == (
    "154b291f11196737f8b7f491e4ca11764e0227d34f94295408a869f007aa8618")

# --- the keyed permutation -------------------------------------------------------------------


def mix(x, k):
    x ^= k
    x ^= x >> 16
    x = (x * 0x7FEB352D) & M32
    x ^= x >> 15
    x = (x * 0x846CA68B) & M32
    x ^= x >> 16
    return x


class Permutation:
    """A Feistel network on x = high * A + low, the low half a power of two and the high half
    counted modulo B, walked back into [0, size)."""

    def __init__(self, key, size):
        assert 2 <= size <= 1 << 32
        self.size = size
        w = (size - 1).bit_length()
        self.low_bits = max(1, w // 2)
        self.a = 1 << self.low_bits
        self.b = -(-size // self.a)
        self.keys = struct.unpack("<8I", key)

    def below(self, h):
        return (h * self.b) >> 32

    def network(self, x):
        high, low = divmod(x, self.a)
        for i in (0, 2, 4, 6):
            low ^= mix(high, self.keys[i]) & (self.a - 1)
            high = (high + self.below(mix(low, self.keys[i + 1]))) % self.b
        return high * self.a + low

    def inverse_network(self, x):
        high, low = divmod(x, self.a)
        for i in (6, 4, 2, 0):
            high = (high - self.below(mix(low, self.keys[i + 1]))) % self.b
            low ^= mix(high, self.keys[i]) & (self.a - 1)
        return high * self.a + low

    def forward(self, j):
        x = self.network(j)
        while x >= self.size:
            x = self.network(x)
        return x

    def inverse(self, v):
        x = self.inverse_network(v)
        while x >= self.size:
            x = self.inverse_network(x)
        return x


# --- the layout ------------------------------------------------------------------------------


class Layout:
    """Where everything lies in a W x H picture under a passphrase and a salt."""

    def __init__(self, width, height):
        self.width, self.height = width, height
        self.values = 3 * width * height
        key = hashlib.blake2b(SALT_CONTEXT + le32(width) + le32(height), digest_size=32).digest()
        assert self.values > SALT_VALUES + HEADER_SLOTS, "nothing fits"
        salt_permutation = Permutation(key, self.values)
        # salt_values[g * 255 + t]: place t of salt group g
        self.salt_values = [salt_permutation.forward(i) for i in range(SALT_VALUES)]
        self.salt_sorted = sorted(self.salt_values)
        self.data_slots = self.values - SALT_VALUES
        salt_set = set(self.salt_values)
        assert len(salt_set) == SALT_VALUES
        self.others = [v for v in range(self.values) if v not in salt_set]
        assert len(self.others) == self.data_slots

    def salt_group(self, g):
        return self.salt_values[g * SALT_GROUP_SIZE:(g + 1) * SALT_GROUP_SIZE]

    def unrank(self, r):
        """The r-th value, from 0, in increasing order, that is not in the salt region."""
        return self.others[r]

    def capacity(self):
        if self.values <= SALT_VALUES + HEADER_SLOTS:
            return 0
        return max(0, 7 * ((self.data_slots - HEADER_SLOTS) // 127) // 8 - 16)

    def code_bits(self, body_bits):
        for p in range(12, 6, -1):
            if -(-body_bits // p) * ((1 << p) - 1) <= self.data_slots - HEADER_SLOTS:
                return p
        return None

    def keys(self, passphrase, salt):
        master = hash_secret_raw(passphrase, salt, time_cost=PASSES, memory_cost=MEMORY_KIB, parallelism=1,
                                 hash_len=32, type=Type.ID, version=19)
        return kdf(32, 1, KDF_CONTEXT, master), kdf(32, 2, KDF_CONTEXT, master)

    def associated_data(self):
        return DATA_CONTEXT + le32(self.width) + le32(self.height)


class Picture:
    """An uncompressed 24-bit BMP as bytes, its values addressed from the top left."""

    def __init__(self, data):
        self.data = bytearray(data)
        assert self.data[0:2] == b"BM"
        self.offset = struct.unpack_from("<I", self.data, 10)[0]
        self.width, height, planes, depth, compression = struct.unpack_from("<iiHHI", self.data, 18)
        assert depth == 24 and compression == 0
        self.top_down = height < 0
        self.height = abs(height)
        self.stride = (3 * self.width + 3) // 4 * 4

    def position(self, v):
        pixel, c = divmod(v, 3)
        y, x = divmod(pixel, self.width)
        row = y if self.top_down else self.height - 1 - y
        return self.offset + row * self.stride + 3 * x + c

    def get(self, v):
        return self.data[self.position(v)]

    def set(self, v, value):
        self.data[self.position(v)] = value


def make_cover(width=WIDTH, height=HEIGHT, top_down=False, label=b"mirelith conceal cover"):
    """A noisy picture, a tenth of its values at 0 or 255, with a gap after the header, row
    padding and a trailer that are not zeros."""
    stream = bytearray()
    counter = 0
    stride = (3 * width + 3) // 4 * 4
    while len(stream) < stride * height:
        stream += hashlib.blake2b(label + le32(counter)).digest()
        counter += 1
    gap = b"\x47\x41\x50\x00\xff\x80"
    trailer = b"TRAILER\x00\xff"
    offset = 14 + 40 + len(gap)
    rows = bytearray()
    for row in range(height):
        raw = stream[row * stride:(row + 1) * stride]
        for i in range(3 * width):
            r = raw[i]
            rows.append(0 if r < 13 else 255 if r > 242 else r)
        rows += bytes((0xA0 + row + i) & 0xFF for i in range(stride - 3 * width))
    size = offset + len(rows) + len(trailer)
    header = b"BM" + struct.pack("<IHHI", size, 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, -height if top_down else height, 1, 24, 0, len(rows), 2835, 2835,
                       0, 0)
    return header + info + gap + bytes(rows) + trailer


def syndrome_of(picture, values):
    """XOR of (t + 1) over the places t whose value's lowest bit is 1."""
    syndrome = 0
    for t, v in enumerate(values):
        if picture.get(v) & 1:
            syndrome ^= t + 1
    return syndrome


def conceal(cover, passphrase, message, salt, nonce, draw):
    """The cipher picture, and what it took: the changed values in drawing order and the code."""
    picture = Picture(cover)
    layout = Layout(picture.width, picture.height)
    kp, ke = layout.keys(passphrase, salt)
    data_permutation = Permutation(kp, layout.data_slots)

    def data_value(j):
        return layout.unrank(data_permutation.forward(j))

    box = xchacha_seal(ke, nonce, le32(len(message)) + message, layout.associated_data())
    header, body = nonce + box[:4], box[4:]
    body_bits = 8 * len(body)
    p = layout.code_bits(body_bits)
    # A picture whose bound is 0 conceals nothing, not even an empty file.
    assert p is not None and 0 < layout.capacity() and len(message) <= layout.capacity()
    n, groups = (1 << p) - 1, -(-body_bits // p)

    changes = []  # values to move, in the order their directions are drawn
    for g in range(SALT_GROUPS):
        group = layout.salt_group(g)
        d = syndrome_of(picture, group) ^ salt[g]
        if d:
            changes.append(group[d - 1])
    for i in range(HEADER_SLOTS):
        v = data_value(i)
        if picture.get(v) & 1 != bit(header, i):
            changes.append(v)
    for g in range(groups):
        slots = [data_value(HEADER_SLOTS + g * n + t) for t in range(n)]
        syndrome = syndrome_of(picture, slots)
        target = 0
        for q in range(p):
            index = p * g + q
            target |= (bit(body, index) if index < body_bits else (syndrome >> q) & 1) << q
        d = syndrome ^ target
        if d:
            changes.append(slots[d - 1])

    directions = bytes(draw(k) for k in range(-(-len(changes) // 8)))
    for k, v in enumerate(changes):
        value = picture.get(v)
        if value == 0:
            value = 1
        elif value == 255:
            value = 254
        else:
            value += 1 if bit(directions, k) else -1
        picture.set(v, value)
    return bytes(picture.data), changes, p, groups, len(directions)


def uncover(data, passphrase):
    picture = Picture(data)
    layout = Layout(picture.width, picture.height)
    salt = bytes(syndrome_of(picture, layout.salt_group(g)) for g in range(SALT_GROUPS))
    kp, ke = layout.keys(passphrase, bytes(salt))
    data_permutation = Permutation(kp, layout.data_slots)

    def lowest(j):
        return picture.get(layout.unrank(data_permutation.forward(j))) & 1

    header = bytearray(28)
    for i in range(HEADER_SLOTS):
        header[i // 8] |= lowest(i) << (i % 8)
    nonce, length_box = bytes(header[:24]), bytes(header[24:])
    # The length alone: the keystream's block 1 is the ciphertext's first block.
    keystream = xchacha_seal(ke, nonce, bytes(4), b"")[:4]
    length = struct.unpack("<I", bytes(a ^ b for a, b in zip(length_box, keystream)))[0]
    assert 0 < layout.capacity() and length <= layout.capacity()
    body_bits = 8 * (length + 16)
    p = layout.code_bits(body_bits)
    n = (1 << p) - 1
    body = bytearray(length + 16)
    for g in range(-(-body_bits // p)):
        syndrome = 0
        for t in range(n):
            if lowest(HEADER_SLOTS + g * n + t):
                syndrome ^= t + 1
        for q in range(p):
            index = p * g + q
            if index < body_bits:
                body[index // 8] |= ((syndrome >> q) & 1) << (index % 8)
    plain = xchacha_open(ke, nonce, length_box + bytes(body), layout.associated_data())
    assert struct.unpack("<I", plain[:4])[0] == length
    return plain[4:]


def c_array(values, per_line=8):
    items = [f"{v}u" for v in values]
    return ",\n".join(", ".join(items[i:i + per_line]) for i in range(0, len(items), per_line))


def main():
    os.makedirs(OUT, exist_ok=True)
    cover = make_cover()
    concealed, changes, p, groups, drawn = conceal(cover, PASSPHRASE, MESSAGE, SALT, NONCE, direction_byte)
    assert uncover(concealed, PASSPHRASE) == MESSAGE
    changed = [i for i in range(len(cover)) if cover[i] != concealed[i]]
    assert len(changed) == len(changes)
    positions = {Picture(cover).position(v) for v in changes}
    assert set(changed) == positions
    for name, data in (("cover.bmp", cover), ("concealed.bmp", concealed)):
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)

    layout = Layout(WIDTH, HEIGHT)
    saturated = sum(1 for v in changes if cover[Picture(cover).position(v)] in (0, 255))
    print(f"cover {WIDTH}x{HEIGHT}: {layout.values} values, {layout.data_slots} data slots,"
          f" conceals up to {layout.capacity()} bytes")
    print(f"message of {len(MESSAGE)} bytes: p = {p}, {groups} groups, {len(changes)} values changed"
          f" ({saturated} of them at 0 or 255), {drawn} direction bytes drawn")
    print(f"cover.bmp     sha256 {hashlib.sha256(cover).hexdigest()}")
    print(f"concealed.bmp sha256 {hashlib.sha256(concealed).hexdigest()}")
    print()
    print(f"KeyedPermutation key {PERMUTATION_KEY.hex()}, forward(0..{PINNED_OUTPUTS - 1}):")
    for size in PERMUTATION_SIZES:
        permutation = Permutation(PERMUTATION_KEY, size)
        outputs = [permutation.forward(j) for j in range(min(size, PINNED_OUTPUTS))]
        assert all(permutation.inverse(o) == j for j, o in enumerate(outputs))
        if size <= 1000:
            assert sorted(permutation.forward(j) for j in range(size)) == list(range(size))
        print(f"  {size}: {{{', '.join(f'{o}u' for o in outputs)}}}")
    print()
    salt_changes = sum(1 for v in changes if v in set(layout.salt_values))
    print(f"salt region of {WIDTH}x{HEIGHT}: {SALT_VALUES} values, sum {sum(layout.salt_values)},"
          f" xor {functools.reduce(operator.xor, layout.salt_values)}; {salt_changes} of the changes in it")
    for g in (0, SALT_GROUPS - 1):
        print(f"salt group {g}, places 0..{SALT_GROUP_SIZE - 1}:")
        print(c_array(layout.salt_group(g)))

    write_fuzz_seeds(concealed)


def write_fuzz_seeds(concealed):
    """fuzz_uncover's seeds, under the same passphrase: pictures within its pixel limit that open,
    at the bound of a small top-down one (5 bytes: 7500 values, of which 4080 hold the salt) and with
    nothing in a 64 x 64 one, and the known answer."""
    seeds = os.path.join(HERE, "..", "..", "fuzz", "seeds", "uncover")
    os.makedirs(seeds, exist_ok=True)
    small = [("bound_50x50_top_down.bmp", 50, 50, True, None), ("empty_64x64.bmp", 64, 64, False, b"")]
    for k, (name, width, height, top_down, message) in enumerate(small):
        cover = make_cover(width, height, top_down, b"mirelith uncover seed %d" % k)
        if message is None:
            capacity = Layout(width, height).capacity()
            message = bytes((0x00, 0x80, 0xFF)) + b"bound!"[:capacity - 3]
            assert len(message) == capacity
        picture = conceal(cover, PASSPHRASE, message, bytes(range(k, k + 16)), bytes(range(k + 16, k + 40)),
                          lambda i: direction_byte(i + k))[0]
        assert uncover(picture, PASSPHRASE) == message
        with open(os.path.join(seeds, name), "wb") as f:
            f.write(picture)
        print(f"fuzz seed {name}: {len(message)} bytes")
    with open(os.path.join(seeds, "known_answer_71x70.bmp"), "wb") as f:
        f.write(concealed)


if __name__ == "__main__":
    main()
