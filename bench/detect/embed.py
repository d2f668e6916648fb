"""Embedders measured against the covers: a numpy model of the concealed layout's changes, the
plain controls (lowest-bit replacement and +-1 at random positions), and mirelith-cli itself."""
import math
import os
import subprocess

import numpy as np

import bmp
import salt

SALT_BITS = 128  # the salt's bytes, carried as the syndromes of the salt region's 16 groups
HEADER_BITS = 224
LEAST_P, MOST_P = 7, 12


def values(img):
    return 3 * img.shape[0] * img.shape[1]


def bound(n_values, least_p=LEAST_P):
    """Longest concealed file whose groups fit with the code parameter `least_p`."""
    if n_values <= salt.VALUES + HEADER_BITS:
        return 0
    groups = (n_values - salt.VALUES - HEADER_BITS) // ((1 << least_p) - 1)
    return max(0, least_p * groups // 8 - 16)


def code_parameter(n_values, length, least_p=LEAST_P):
    """The largest p in [least_p, 12] whose groups hold the body, or None: too long."""
    body = 8 * (length + 16)
    room = n_values - salt.VALUES - HEADER_BITS
    for p in range(MOST_P, least_p - 1, -1):
        if math.ceil(body / p) * ((1 << p) - 1) <= room:
            return p
    return None


def plus_minus_one(flat, where, rng):
    """Adds or subtracts 1 at `where` (0 goes up, 255 down, the rest either way at random)."""
    v = flat[where].astype(np.int16)
    step = np.where(rng.random(where.size) < 0.5, -1, 1)
    step[v == 0] = 1
    step[v == 255] = -1
    flat[where] = (v + step).astype(np.uint8)


def syndromes(lsb):
    """Per row of lowest bits: the XOR of (t + 1) over the t whose bit is 1."""
    return np.bitwise_xor.reduce(lsb.astype(np.int64) * np.arange(1, lsb.shape[1] + 1), axis=1)


def conceal_model(img, length, rng, least_p=LEAST_P, old_salt=False):
    """The concealed layout's changes on `img` for a file of `length` bytes: the salt as the
    syndromes of the 16 public groups of 255 values (or, with `old_salt`, as the layout had it
    before, 128 raw bits at the region's first 128 places), the header bits at random data slots,
    the body Hamming-coded over groups of 2^p - 1 random data slots, each differing syndrome
    mended by +-1 on one value. Returns (carrier, values changed)."""
    h, w, _ = img.shape
    flat = img.reshape(-1).copy()
    n = flat.size
    p = code_parameter(n, length, least_p)
    if p is None:
        raise ValueError(f"{length} bytes do not fit {w}x{h} with p >= {least_p}")
    region = salt.places(w, h)
    if old_salt:
        raw = region[:SALT_BITS]
        changed = [raw[(flat[raw] & 1) != rng.integers(0, 2, raw.size)]]
    else:
        groups = region.reshape(salt.GROUPS, salt.GROUP_SIZE)
        d = syndromes(flat[groups] & 1) ^ rng.integers(0, 256, salt.GROUPS)
        rows = np.nonzero(d)[0]
        changed = [groups[rows, d[rows] - 1]]
    body_bits = 8 * (length + 16)
    group = (1 << p) - 1
    count = math.ceil(body_bits / p)
    slots = salt.others(w, h)[rng.choice(n - salt.VALUES, HEADER_BITS + count * group, replace=False)]
    head = slots[:HEADER_BITS]
    # Ciphertext bits look random: each differs from the value's lowest bit half the time.
    changed.append(head[(flat[head] & 1) != rng.integers(0, 2, head.size)])
    body = slots[head.size :].reshape(count, group)
    syndrome = syndromes(flat[body] & 1)
    target = rng.integers(0, 1 << p, count)
    pad = count * p - body_bits  # the last group's top bits are padding: left as they come
    if pad:
        keep = (1 << (p - pad)) - 1
        target[-1] = (target[-1] & keep) | (syndrome[-1] & ~keep)
    d = syndrome ^ target
    rows = np.nonzero(d)[0]
    changed.append(body[rows, d[rows] - 1])
    where = np.concatenate(changed)
    plus_minus_one(flat, where, rng)
    return flat.reshape(img.shape), where.size


def lsb_replace(img, bits, rng):
    """Replaces the lowest bit of `bits` values at random positions with random bits."""
    flat = img.reshape(-1).copy()
    where = rng.choice(flat.size, bits, replace=False)
    flat[where] = (flat[where] & 0xFE) | rng.integers(0, 2, bits).astype(np.uint8)
    return flat.reshape(img.shape)


def lsb_match(img, bits, rng):
    """+-1 embedding without coding: `bits` random positions, +-1 where the bit differs."""
    flat = img.reshape(-1).copy()
    where = rng.choice(flat.size, bits, replace=False)
    differs = where[(flat[where] & 1) != rng.integers(0, 2, bits)]
    plus_minus_one(flat, differs, rng)
    return flat.reshape(img.shape)


def payload_bits(length):
    """Bits the concealed layout writes for a file of `length` bytes."""
    return SALT_BITS + HEADER_BITS + 8 * (length + 16)


class Cli:
    """mirelith-cli as a program: each call writes its carrier into `work` and reads it back."""

    def __init__(self, path, work):
        self.path, self.work = path, work
        os.makedirs(work, exist_ok=True)

    def has(self, command):
        out = subprocess.run([self.path, "--help"], capture_output=True, text=True).stdout
        return any(line.startswith(f"  {command} ") for line in out.splitlines())

    def _run(self, args):
        r = subprocess.run([self.path] + args, capture_output=True)
        if r.returncode != 0:
            raise RuntimeError(f"mirelith-cli {' '.join(args)}: {r.stderr.decode(errors='replace').strip()}")

    def carrier(self, cover_path, tag, data, command, passphrase=None, check=False):
        """The carrier `command` makes of the cover; with `check`, uncover must give `data` back."""
        base = os.path.join(self.work, tag)
        payload, out, pass_file = base + ".in", base + ".bmp", base + ".pass"
        with open(payload, "wb") as f:
            f.write(data)
        args = [command, cover_path, payload, "--output", out]
        if passphrase is not None:
            with open(pass_file, "wb") as f:
                f.write(passphrase + b"\n")
            args += ["--passphrase-file", pass_file]
        try:
            self._run(args)
            if check:
                r = subprocess.run([self.path, "uncover", out, "--passphrase-file", pass_file], capture_output=True)
                if r.returncode != 0 or r.stdout != data:
                    raise RuntimeError(f"mirelith-cli uncover did not give back what conceal hid in {out}")
            return bmp.read(out)
        finally:
            for leftover in (payload, out, pass_file):
                if os.path.exists(leftover):
                    os.remove(leftover)

    def conceals_up_to(self, image_path):
        """The bound `info` gives, or None."""
        out = subprocess.run([self.path, "info", image_path], capture_output=True, text=True).stdout
        for line in out.splitlines():
            if "conceals up to" in line:
                return int(line.split("conceals up to")[1].split()[0])
        return None
