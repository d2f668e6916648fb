"""Cover against carrier for each detector and layout: the area under the ROC curve.

usage: bench.py --cli PATH --cache DIR [--repeats N] [--jobs N] [--report FILE] [--self-check]"""
import argparse
import collections
import datetime
import json
import math
import multiprocessing
import os
import platform
import sys
import zlib

import numpy as np

import bmp
import covers
import detectors
import embed

SEED = 19
DESIGNED_TEXT = 993  # the most `hide` takes
SEALED_BYTES = 683  # the most `hide --passphrase-file` seals
FLOORS = (5, 6, 7, 8)
RATES = (0.25, 1.0)  # controls, in bits per colour value


def payloads(size):
    n = 3 * size * size
    return [("1 KiB", 1024), ("4 KiB", 4096), ("bound", embed.bound(n))] if size >= 512 else [
        ("1 KiB", 1024), ("bound", embed.bound(n))]


def configs(size, concealer):
    """(key, what it makes): key = (layout, payload label, bytes or rate)."""
    out = [(("designed", f"{DESIGNED_TEXT} chars", DESIGNED_TEXT), "designed"),
           (("designed, sealed", f"{SEALED_BYTES} B sealed", SEALED_BYTES), "sealed")]
    for label, length in payloads(size):
        if concealer:
            out.append((("concealed (mirelith-cli)", label, length), "conceal"))
        out.append((("concealed model", label, length), "model"))
        out.append((("LSB replacement, same bits", label, length), "lsbr-same"))
    n = 3 * size * size
    out.append((("+-1 uncoded, same bits", "bound", embed.bound(n)), "pm1-same"))
    for f in FLOORS:
        if f != embed.LEAST_P:
            out.append((("concealed model, p >= %d" % f, "bound(p=%d)" % f, embed.bound(n, f)), f"floor{f}"))
    for r in RATES:
        out.append((("LSB replacement", f"{r:g} bit/value", r), "lsbr-rate"))
        out.append((("+-1 uncoded", f"{r:g} bit/value", r), "pm1-rate"))
    return out


def rng_for(*keys):
    return np.random.default_rng([SEED] + [int(k) for k in keys])


def work(job):
    index, path, size, cli_path, cache, repeats, concealer = job
    cover = bmp.read(path)
    n = cover.size
    cli = embed.Cli(cli_path, os.path.join(cache, "work", str(os.getpid())))
    result = {"path": path, "size": size, "cover": detectors.scores(cover), "carriers": {}, "changes": {}}
    for key, kind in configs(size, concealer):
        layout, label, amount = key
        name = f"{layout}|{label}"
        ci = zlib.crc32(name.encode())  # the same draws whichever layouts run
        rows, changes = [], []
        for rep in range(repeats):
            rng = rng_for(index, ci, rep)
            tag = f"{index}-{ci}-{rep}"
            if kind == "designed":
                text = bytes(rng.integers(32, 127, DESIGNED_TEXT).astype(np.uint8))
                carrier = cli.carrier(path, tag, text, "hide")
            elif kind == "sealed":
                data = bytes(rng.integers(0, 256, SEALED_BYTES).astype(np.uint8))
                carrier = cli.carrier(path, tag, data, "hide", passphrase=rng.bytes(12).hex().encode())
            elif kind == "conceal":
                data = bytes(rng.integers(0, 256, amount).astype(np.uint8))
                carrier = cli.carrier(path, tag, data, "conceal", passphrase=rng.bytes(12).hex().encode())
            elif kind == "model":
                carrier, _ = embed.conceal_model(cover, amount, rng)
            elif kind.startswith("floor"):
                carrier, _ = embed.conceal_model(cover, amount, rng, int(kind[5:]))
            elif kind == "lsbr-same":
                carrier = embed.lsb_replace(cover, embed.payload_bits(amount), rng)
            elif kind == "pm1-same":
                carrier = embed.lsb_match(cover, embed.payload_bits(amount), rng)
            elif kind == "lsbr-rate":
                carrier = embed.lsb_replace(cover, int(amount * n), rng)
            else:
                carrier = embed.lsb_match(cover, int(amount * n), rng)
            diff = carrier.astype(np.int16) - cover
            if np.abs(diff).max() > 1:
                raise RuntimeError(f"{name}: a value moved by more than 1 in {path}")
            changes.append(int(np.count_nonzero(diff)))
            rows.append(detectors.scores(carrier))
        result["carriers"][name] = rows
        result["changes"][name] = changes
    return result


def auc(cover_scores, carrier_scores):
    """P(carrier scores above cover) + P(tie) / 2 (Mann-Whitney), and Hanley-McNeil's standard error."""
    a, b = np.asarray(carrier_scores, float), np.asarray(cover_scores, float)
    allv = np.concatenate([a, b])
    order = allv.argsort(kind="mergesort")
    ranks = np.empty(allv.size)
    sorted_v = allv[order]
    i = 0
    while i < allv.size:
        j = i
        while j + 1 < allv.size and sorted_v[j + 1] == sorted_v[i]:
            j += 1
        ranks[order[i : j + 1]] = (i + j) / 2 + 1
        i = j + 1
    m, n = a.size, b.size
    value = (ranks[:m].sum() - m * (m + 1) / 2) / (m * n)
    q1, q2 = value / (2 - value), 2 * value * value / (1 + value)
    se = math.sqrt(max(0.0, value * (1 - value) + (m - 1) * (q1 - value * value) + (n - 1) * (q2 - value * value)) / (m * n))
    return value, se


def self_check(cache):
    """Each estimator reads a cover low and a fully replaced picture high; the model changes
    (1 - 2^-p) / p values per body bit."""
    tile = covers.make(os.path.join(cache, "covers"))[0][0]
    cover = bmp.read(tile)
    rng = np.random.default_rng(1)
    full = embed.lsb_replace(cover, cover.size, rng)
    half = embed.lsb_replace(cover, cover.size // 2, rng)
    ok = True
    # A message written in order from the left edge, as the designed format writes it.
    ordered = cover.copy()
    ordered[:, :16] = embed.lsb_replace(cover[:, :16].copy(), ordered[:, :16].size, rng)
    for name, f in detectors.DETECTORS.items():
        c, h, s = f(cover), f(half), f(ordered if name.startswith("chi-square, strips") else full)
        good = s > c and (h > c or name.startswith("chi-square, strips"))
        ok &= good
        print(f"{'ok ' if good else 'BAD'} {name}: cover {c:.3f}, half replaced {h:.3f}, "
              f"{'first 16 columns' if name.startswith('chi-square, strips') else 'all'} replaced {s:.3f}")
    for name in ("RS", "SPA", "WS"):
        h = detectors.DETECTORS[name](half)
        good = abs(h - 0.5) < 0.1
        ok &= good
        print(f"{'ok ' if good else 'BAD'} {name} reads 0.5 as {h:.3f}")
    pm = embed.lsb_match(cover, cover.size, rng)
    for name in ("HCF-COM, channels", "HCF-COM, adjacency"):
        c, s = detectors.DETECTORS[name](cover), detectors.DETECTORS[name](pm)
        print(f"{'ok ' if s > c else 'BAD'} {name}: cover {c:.3f}, +-1 everywhere {s:.3f}")
        ok &= s > c
    length = embed.bound(cover.size)
    p = embed.code_parameter(cover.size, length)
    _, changed = embed.conceal_model(cover, length, rng)
    body = changed - (embed.SALT_BITS + embed.HEADER_BITS) / 2
    per_bit, expected = body / (8 * (length + 16)), (1 - 2.0 ** -p) / p
    good = abs(per_bit - expected) < 0.15 * expected
    ok &= good
    print(f"{'ok ' if good else 'BAD'} model at the bound: p = {p}, {per_bit:.4f} changes per body bit (expected {expected:.4f})")
    return ok


def flatness_rows():
    rows = []
    tiles = covers.make(CACHE_COVERS)
    shares = [covers.equal_left_share(bmp.read(p)) for p, _, _ in tiles]
    worst = tiles[int(np.argmax(shares))][0]
    rows.append(("cover tiles (block-averaged by 4)", len(shares), min(shares), max(shares), os.path.basename(worst)))
    full = [(covers.equal_left_share(covers.load_rgb(p)), os.path.basename(p)) for _, p, _ in covers.SOURCES]
    rows.append(("the same photographs, full size", len(full), min(full)[0], max(full)[0], max(full)[1]))
    small = [(covers.equal_left_share(covers.load_rgb(p)), os.path.basename(p)) for _, p, _ in covers.SMALL_PHOTOS]
    rows.append(("small photographs (python3-skimage), full size", len(small), min(small)[0], max(small)[0], max(small)[1]))
    flats = [(name, covers.equal_left_share(img)) for name, img in covers.flat_pictures()]
    return rows, flats


CACHE_COVERS = ""


def main():
    global CACHE_COVERS
    ap = argparse.ArgumentParser()
    ap.add_argument("--cli", required=True)
    ap.add_argument("--cache", required=True)
    ap.add_argument("--repeats", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=min(6, os.cpu_count() or 1))
    ap.add_argument("--report")
    ap.add_argument("--command", default="")
    ap.add_argument("--self-check", action="store_true")
    args = ap.parse_args()
    CACHE_COVERS = os.path.join(args.cache, "covers")
    if args.self_check:
        sys.exit(0 if self_check(args.cache) else 1)
    tiles = covers.make(CACHE_COVERS)
    concealer = embed.Cli(args.cli, args.cache).has("conceal")
    jobs = [(i, p, s, args.cli, args.cache, args.repeats, concealer) for i, (p, s, _) in enumerate(tiles)]
    with multiprocessing.Pool(args.jobs) as pool:
        results = []
        for k, r in enumerate(pool.imap_unordered(work, jobs, chunksize=1)):
            results.append(r)
            print(f"\r{k + 1}/{len(jobs)} tiles", end="", file=sys.stderr, flush=True)
    print(file=sys.stderr)
    results.sort(key=lambda r: r["path"])
    with open(os.path.join(args.cache, "scores.json"), "w") as f:
        json.dump(results, f)
    text = report(results, concealer, args)
    if args.report:
        with open(args.report, "w") as f:
            f.write(text)
    else:
        print(text)


def report(results, concealer, args):
    names = list(detectors.DETECTORS)
    short = ["χ² whole", "χ² strips", "RS", "SPA", "WS", "HCF ch.", "HCF adj."]
    by_size = collections.defaultdict(list)
    for r in results:
        by_size[r["size"]].append(r)
    out = []
    date = datetime.date.today().isoformat()
    out.append("# Steganalysis bench\n")
    out.append(f"{date}, made by `{args.command or 'bench/detect/run'}` ({args.repeats} carrier(s) per cover and layout, "
               f"{os.cpu_count()} CPUs, Python {platform.python_version()}, numpy {np.__version__}). "
               "AUC: area under the ROC curve of each detector's score, covers against carriers "
               "(0.5: no better than a coin; 1: every carrier scores above every cover). "
               "Detectors, covers and layouts are described below the tables.\n")
    if not concealer:
        out.append("mirelith-cli has no `conceal` yet: the concealed layout is measured through its model only.\n")
    worst_se = 0.0
    for size in sorted(by_size):
        rs = by_size[size]
        n_values = 3 * size * size
        out.append(f"## {size}x{size} tiles: {len(rs)} covers, bound {embed.bound(n_values)} bytes\n")
        out.append("| layout | payload | changed values | " + " | ".join(short) + " |")
        out.append("|---|---|---|" + "---|" * len(short))
        for key, _ in configs(size, concealer):
            name = f"{key[0]}|{key[1]}"
            changed = np.mean([c for r in rs for c in r["changes"][name]]) / n_values
            cells = []
            for d in names:
                value, se = auc([r["cover"][d] for r in rs], [row[d] for r in rs for row in r["carriers"][name]])
                worst_se = max(worst_se, se)
                cells.append(f"**{value:.2f}**" if value > 0.6 else f"{value:.2f}")
            out.append(f"| {key[0]} | {key[1]} | {100 * changed:.2f}% | " + " | ".join(cells) + " |")
        out.append("")
    out.append(f"AUC over 0.6 in bold. Largest standard error of an AUC above (Hanley and McNeil): {worst_se:.3f}.\n")
    out.append(changes_section(by_size, concealer))
    out.append(floors_section(by_size))
    rows, flats = flatness_rows()
    out.append("## Flat pictures\n")
    out.append("Share of pixels equal to their left neighbour in all three channels, over up to 256 evenly spaced rows.\n")
    out.append("| pictures | count | lowest | highest | highest in |")
    out.append("|---|---|---|---|---|")
    for name, count, lo, hi, where in rows:
        out.append(f"| {name} | {count} | {lo:.3f} | {hi:.3f} | {where} |")
    out.append("")
    out.append("| flat picture | share |")
    out.append("|---|---|")
    for name, share in flats:
        out.append(f"| {name} | {share:.3f} |")
    out.append("")
    return "\n".join(out) + "\n"


def changes_section(by_size, concealer):
    out = ["## Changes per hidden bit\n",
           "Values changed per bit of the file (the 352 salt and header bits and the 16-byte tag are "
           "overhead, counted in the changes but not in the bits); the body alone changes (1 - 2^-p) / p "
           "per bit.\n",
           "| tiles | payload | p | (1 - 2^-p) / p | model | mirelith-cli conceal |", "|---|---|---|---|---|---|"]
    for size in sorted(by_size):
        rs = by_size[size]
        n_values = 3 * size * size
        for label, length in payloads(size):
            p = embed.code_parameter(n_values, length)
            model = np.mean([c for r in rs for c in r["changes"][f"concealed model|{label}"]]) / (8 * length)
            real = "–"
            if concealer:
                real = f'{np.mean([c for r in rs for c in r["changes"][f"concealed (mirelith-cli)|{label}"]]) / (8 * length):.4f}'
            out.append(f"| {size}x{size} | {label} ({length} B) | {p} | {(1 - 2.0 ** -p) / p:.4f} | {model:.4f} | {real} |")
    out.append("")
    return "\n".join(out)


def floors_section(by_size):
    out = ["## Code parameter floor\n",
           "Bytes a 1000x1000 picture conceals when p may not go below each floor, and the largest "
           "AUC of any detector for the model at that floor's bound (both tile sizes).\n",
           "| floor | 1000x1000 bound | 256x256 bound | changed values at the bound | largest AUC, 256 | largest AUC, 512 |",
           "|---|---|---|---|---|---|"]
    for f in FLOORS:
        cells = []
        for size in sorted(by_size):
            rs = by_size[size]
            name = (f"concealed model|bound" if f == embed.LEAST_P else f"concealed model, p >= {f}|bound(p={f})")
            worst = max(auc([r["cover"][d] for r in rs], [row[d] for r in rs for row in r["carriers"][name]])[0]
                        for d in detectors.DETECTORS)
            cells.append(f"{worst:.2f}")
        rs = by_size[min(by_size)]
        name = (f"concealed model|bound" if f == embed.LEAST_P else f"concealed model, p >= {f}|bound(p={f})")
        rate = np.mean([c for r in rs for c in r["changes"][name]]) / (3 * min(by_size) ** 2)
        out.append(f"| {f} | {embed.bound(3_000_000, f)} B | {embed.bound(3 * 256 * 256, f)} B | {100 * rate:.2f}% | " + " | ".join(cells) + " |")
    out.append("")
    return "\n".join(out)


if __name__ == "__main__":
    main()
