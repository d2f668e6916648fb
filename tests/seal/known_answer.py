#!/usr/bin/env python3
"""Prints the sealed text of the known-answer test in sealing_test.cpp, computed apart from
libsodium: Argon2id and ChaCha20-Poly1305 from OpenSSL (through the Python cryptography
package, 44 or later), HChaCha20 written out here and checked against its published vector.

Run it by hand when the sealed form changes; the tests do not need it."""
import base64
import struct

from cryptography.hazmat.primitives.ciphers.aead import ChaCha20Poly1305
from cryptography.hazmat.primitives.kdf.argon2 import Argon2id

TAG = b"mls1:"
PASSPHRASE = b"correct horse battery staple"
SALT = bytes(range(16))
NONCE = bytes(range(0x40, 0x58))
PASSES, MEMORY_LOG2_KIB = 1, 5
PLAIN = b"Meet at the old mill at six.\r\n\x00\x7f\x80\xff"


def rotl(v, n):
    return ((v << n) & 0xFFFFFFFF) | (v >> (32 - n))


def quarter(s, a, b, c, d):
    s[a] = (s[a] + s[b]) & 0xFFFFFFFF; s[d] = rotl(s[d] ^ s[a], 16)
    s[c] = (s[c] + s[d]) & 0xFFFFFFFF; s[b] = rotl(s[b] ^ s[c], 12)
    s[a] = (s[a] + s[b]) & 0xFFFFFFFF; s[d] = rotl(s[d] ^ s[a], 8)
    s[c] = (s[c] + s[d]) & 0xFFFFFFFF; s[b] = rotl(s[b] ^ s[c], 7)


def hchacha20(key, nonce16):
    s = list(struct.unpack("<4I", b"expand 32-byte k") + struct.unpack("<8I", key) + struct.unpack("<4I", nonce16))
    for _ in range(10):
        quarter(s, 0, 4, 8, 12); quarter(s, 1, 5, 9, 13); quarter(s, 2, 6, 10, 14); quarter(s, 3, 7, 11, 15)
        quarter(s, 0, 5, 10, 15); quarter(s, 1, 6, 11, 12); quarter(s, 2, 7, 8, 13); quarter(s, 3, 4, 9, 14)
    return struct.pack("<8I", *(s[0:4] + s[12:16]))


# draft-irtf-cfrg-xchacha, 2.2.1
assert hchacha20(bytes(range(32)), bytes.fromhex("000000090000004a0000000031415927")).hex() == (
    "82413b4227b27bfed30e42508a877d73a0f9e4d58a74a853c12ec41326d3ecdc")

key = Argon2id(salt=SALT, length=32, iterations=PASSES, lanes=1, memory_cost=1 << MEMORY_LOG2_KIB).derive(PASSPHRASE)
limits = bytes([PASSES, MEMORY_LOG2_KIB])
box = ChaCha20Poly1305(hchacha20(key, NONCE[:16])).encrypt(bytes(4) + NONCE[16:], PLAIN, TAG + limits)
print((TAG + base64.b64encode(SALT + limits + NONCE + box).rstrip(b"=")).decode())
