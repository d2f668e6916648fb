"""Cover against carrier for each detector and layout: the area under the ROC curve.

usage: bench.py --cli PATH --cache DIR [--repeats N] [--jobs N] [--report FILE] [--report-only]
                [--self-check]"""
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
import salt

SEED = 19
DESIGNED_TEXT = 993  # the most `hide` takes
SEALED_BYTES = 683  # the most `hide --passphrase-file` seals
FLOORS = (5, 6, 7, 8)
RATES = (0.25, 1.0)  # controls, in bits per colour value
DETECTORS = {**detectors.DETECTORS, **salt.DETECTORS}
# The main tables' columns: all but the test aimed at the old salt, which only the salt section shows.
COLUMNS = [d for d in DETECTORS if not d.startswith("first 128")]
# What the targeted test at the old salt (128 raw bits at public places) gave on 145 256x256 tiles:
# the red team's run, main at b425ebc, before the salt became syndromes.
OLD_SALT_AUC = {"bound (1335 B)": (0.721, 0.70), "0 B": (0.748, 0.70)}


def scores(img):
    return {name: f(img) for name, f in DETECTORS.items()}


def payloads(size):
    n = 3 * size * size
    return [("1 KiB", 1024), ("4 KiB", 4096), ("bound", embed.bound(n))] if size >= 512 else [
        ("1 KiB", 1024), ("bound", embed.bound(n))]


def configs(size, concealer):
    """(key, what it makes): key = (layout, payload label, bytes or rate)."""
    n = 3 * size * size
    out = [(("designed", f"{DESIGNED_TEXT} chars", DESIGNED_TEXT), "designed"),
           (("designed, sealed", f"{SEALED_BYTES} B sealed", SEALED_BYTES), "sealed")]
    # An empty file: the salt and the header alone, where the salt region weighs most.
    if concealer:
        out.append((("concealed (mirelith-cli)", "0 B", 0), "conceal"))
    out.append((("concealed model", "0 B", 0), "model"))
    out.append((("concealed model, old salt", "0 B", 0), "old-salt"))
    out.append((("concealed model, old salt", "bound", embed.bound(n)), "old-salt"))
    for label, length in payloads(size):
        if concealer:
            out.append((("concealed (mirelith-cli)", label, length), "conceal"))
        out.append((("concealed model", label, length), "model"))
        out.append((("LSB replacement, same bits", label, length), "lsbr-same"))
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
    region = salt.places(cover.shape[1], cover.shape[0])
    result = {"path": path, "size": size, "cover": scores(cover), "carriers": {}, "changes": {}, "salt": {}}
    if concealer and cli.conceals_up_to(path) != embed.bound(n):
        raise RuntimeError(f"mirelith-cli info gives {cli.conceals_up_to(path)} as the bound of {path}, "
                           f"the format {embed.bound(n)}")
    for key, kind in configs(size, concealer):
        layout, label, amount = key
        name = f"{layout}|{label}"
        ci = zlib.crc32(name.encode())  # the same draws whichever layouts run
        rows, changes, at_salt = [], [], []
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
                carrier = cli.carrier(path, tag, data, "conceal", passphrase=rng.bytes(12).hex().encode(), check=rep == 0)
            elif kind == "model":
                carrier, _ = embed.conceal_model(cover, amount, rng)
            elif kind == "old-salt":
                carrier, _ = embed.conceal_model(cover, amount, rng, old_salt=True)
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
            in_groups = diff.reshape(-1)[region].reshape(salt.GROUPS, salt.GROUP_SIZE) != 0
            if kind == "conceal" and in_groups.sum(axis=1).max() > 1:
                raise RuntimeError(f"mirelith-cli conceal changed more than one value of a salt group in {path}: "
                                   "the salt places here are not the program's")
            at_salt.append(int(in_groups.sum()))
            rows.append(scores(carrier))
        result["carriers"][name] = rows
        result["changes"][name] = changes
        result["salt"][name] = at_salt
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


def self_check(cache, cli_path):
    """Each estimator reads a cover low and a fully replaced picture high; the model changes
    (1 - 2^-p) / p values per body bit; the salt places are where mirelith-cli conceal changes one
    value a group, and the test there sees +-1 at them."""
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
        c, h, s = f(cover), f(half), f(ordered if "strips" in name else full)
        good = s > c and (h > c or "strips" in name)
        ok &= good
        print(f"{'ok ' if good else 'BAD'} {name}: cover {c:.3f}, half replaced {h:.3f}, "
              f"{'first 16 columns' if 'strips' in name else 'all'} replaced {s:.3f}")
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
    ok &= salt_self_check(cache, cli_path, tile, cover, rng)
    length = embed.bound(cover.size)
    p = embed.code_parameter(cover.size, length)
    _, changed = embed.conceal_model(cover, length, rng)
    # The salt changes one value in each group whose syndrome differs, the header half its bits.
    body = changed - salt.GROUPS * 255 / 256 - embed.HEADER_BITS / 2
    per_bit, expected = body / (8 * (length + 16)), (1 - 2.0 ** -p) / p
    good = abs(per_bit - expected) < 0.15 * expected
    ok &= good
    print(f"{'ok ' if good else 'BAD'} model at the bound: p = {p}, {per_bit:.4f} changes per body bit (expected {expected:.4f})")
    return ok


def salt_self_check(cache, cli_path, tile, cover, rng):
    ok = True
    h, w, _ = cover.shape
    cli = embed.Cli(cli_path, os.path.join(cache, "work", "self-check"))
    if cli.has("conceal"):
        carrier = cli.carrier(tile, "salt", b"", "conceal", passphrase=b"self check", check=True)
        diff = (carrier != cover).reshape(-1)
        per_group = diff[salt.places(w, h)].reshape(salt.GROUPS, salt.GROUP_SIZE).sum(axis=1)
        good = per_group.max() <= 1 and per_group.sum() >= salt.GROUPS - 2
        ok &= good
        print(f"{'ok ' if good else 'BAD'} mirelith-cli conceal of an empty file: {per_group.sum()} of its "
              f"{diff.sum()} changes at the salt places, at most {per_group.max()} a group")
    for label, places in (("salt", salt.places(w, h)), ("control", salt.places(w, h - 1))):
        flat = cover.reshape(-1).copy()
        embed.plus_minus_one(flat, places, rng)
        moved = flat.reshape(cover.shape)
        names = [f"{label} places, iso+-1", f"{label} places, |r|"]
        if label == "salt":
            names += ["first 128 salt places, iso+-1", "first 128 salt places, |r|"]
        for name in names:
            c, s = DETECTORS[name](cover), DETECTORS[name](moved)
            good = s > c
            ok &= good
            print(f"{'ok ' if good else 'BAD'} {name}: cover {c:.3f}, every {label} place +-1 {s:.3f}")
    return ok


def flatness():
    """(rows of photographs: name, count, lowest, highest, where), [(flat picture, share, must flag)]."""
    tiles = covers.make(CACHE_COVERS)
    shares = [(covers.equal_left_share(bmp.read(p)), os.path.basename(p)) for p, _, _ in tiles]
    full = [(covers.equal_left_share(covers.load_rgb(p)), os.path.basename(p)) for _, p, _ in covers.SOURCES]
    small = [(covers.equal_left_share(covers.load_rgb(p)), os.path.basename(p)) for _, p, _ in covers.SMALL_PHOTOS]
    rows = [(name, len(v), min(v)[0], max(v)[0], max(v)[1]) for name, v in (
        ("cover tiles (block-averaged by 4)", shares),
        ("the same photographs at full size, as decoded", full),
        ("small photographs (python3-skimage) at full size", small))]
    flats = [(name, covers.equal_left_share(img), must) for name, img, must in covers.flat_pictures()]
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
    ap.add_argument("--revision", default="", help="the commit the binary was built from")
    ap.add_argument("--self-check", action="store_true")
    ap.add_argument("--report-only", action="store_true", help="rewrite the report from the last run with --repeats N")
    args = ap.parse_args()
    CACHE_COVERS = os.path.join(args.cache, "covers")
    if args.self_check:
        sys.exit(0 if self_check(args.cache, args.cli) else 1)
    scores_path = os.path.join(args.cache, f"scores-{args.repeats}.json")  # quick and full runs apart
    if args.report_only:
        with open(scores_path) as f:
            saved = json.load(f)
        results, concealer, args.repeats = saved["results"], saved["concealer"], saved["repeats"]
        args.command, args.revision = saved["command"], saved.get("revision", "")
    else:
        tiles = covers.make(CACHE_COVERS)
        concealer = embed.Cli(args.cli, args.cache).has("conceal")
        jobs = [(i, p, s, args.cli, args.cache, args.repeats, concealer) for i, (p, s, _) in enumerate(tiles)]
        with multiprocessing.Pool(args.jobs) as pool:
            results = []
            for k, r in enumerate(pool.imap_unordered(work, jobs, chunksize=1)):
                results.append(r)
                if sys.stderr.isatty():
                    print(f"\r{k + 1}/{len(jobs)} tiles", end="", file=sys.stderr, flush=True)
        if sys.stderr.isatty():
            print(file=sys.stderr)
        results.sort(key=lambda r: r["path"])
        with open(scores_path, "w") as f:
            json.dump({"results": results, "concealer": concealer, "repeats": args.repeats,
                       "command": args.command, "revision": args.revision}, f)
    text = report(results, concealer, args)
    if args.report:
        with open(args.report, "w") as f:
            f.write(text)
    else:
        print(text)


SHORT = {"chi-square, whole": "χ² whole", "chi-square, strips (max)": "χ² strips", "RS": "RS", "SPA": "SPA",
         "WS": "WS", "WS, strips (max)": "WS strips", "HCF-COM, channels": "HCF ch.", "HCF-COM, adjacency": "HCF adj.",
         "salt places, iso+-1": "salt places iso±1", "salt places, |r|": "salt places \\|r\\|",
         "control places, iso+-1": "control iso±1", "control places, |r|": "control \\|r\\|",
         "first 128 salt places, iso+-1": "first 128 iso±1", "first 128 salt places, |r|": "first 128 \\|r\\|"}


def table_auc(rs, name, d):
    return auc([r["cover"][d] for r in rs], [row[d] for r in rs for row in r["carriers"][name]])


def report(results, concealer, args):
    names = COLUMNS
    by_size = collections.defaultdict(list)
    for r in results:
        by_size[r["size"]].append(r)
    date = datetime.date.today().isoformat()
    out = ["# Steganalysis bench\n",
           f"{date}, made by `{args.command or 'bench/detect/run'}`"
           + (f" on {args.revision}" if args.revision else "") + f": {sum(map(len, by_size.values()))} covers, "
           f"{args.repeats} carrier(s) per cover and layout, {os.cpu_count()} CPUs, Python {platform.python_version()}, "
           f"numpy {np.__version__}. Each cell is the area under the ROC curve (AUC) of one detector's score, covers "
           "against carriers: 0.5 is a coin, 1 means every carrier scores above every cover. Over 0.6 in bold.\n"]
    if not concealer:
        out.append("This mirelith-cli has no `conceal` yet: the concealed layout is measured through its model.\n")
    floor_text, floor_rows = floors(by_size)
    flat_rows, flats = flatness()
    out.append("Proposed, from these figures:\n")
    out.append("- **Capacity bound**: " + floor_text)
    out.append("- **Flat-picture warning**: " + threshold_text(flat_rows, flats) + "\n")
    worst_se = 0.0
    for size in sorted(by_size):
        rs = by_size[size]
        n_values = 3 * size * size
        out.append(f"## {size}x{size} tiles: {len(rs)} covers, concealed bound {embed.bound(n_values)} bytes\n")
        out.append("| layout | payload | values changed | " + " | ".join(SHORT[d] for d in names) + " |")
        out.append("|---|---|---|" + "---|" * len(names))
        for key, _ in configs(size, concealer):
            name = f"{key[0]}|{key[1]}"
            changed = np.mean([c for r in rs for c in r["changes"][name]]) / n_values
            cells = []
            for d in names:
                value, se = table_auc(rs, name, d)
                worst_se = max(worst_se, se)
                cells.append(f"**{value:.2f}**" if round(value, 2) > 0.6 else f"{value:.2f}")
            out.append(f"| {key[0]} | {key[1]} | {100 * changed:.2f}% | " + " | ".join(cells) + " |")
        out.append("")
    out.append(f"Largest standard error of an AUC above (Hanley and McNeil): {worst_se:.3f}; "
               "the 512x512 rows rest on few covers.\n")
    out.append(salt_section(by_size, concealer))
    out.append(changes_section(by_size, concealer))
    out.extend(floor_rows)
    out.append("## Flat pictures\n")
    out.append("Share of pixels equal to their left neighbour in all three channels, over up to 256 evenly "
               "spaced rows.\n")
    out.append("| photographs | count | lowest | highest | highest in |")
    out.append("|---|---|---|---|---|")
    for name, count, lo, hi, where in flat_rows:
        out.append(f"| {name} | {count} | {lo:.3f} | {hi:.3f} | {where} |")
    out.append("")
    out.append("| other picture | share | must be warned of |")
    out.append("|---|---|---|")
    for name, share, must in flats:
        out.append(f"| {name} | {share:.3f} | {'yes' if must else 'no'} |")
    out.append("")
    out.append(METHOD)
    out.append(sources_table(results))
    return "\n".join(out) + "\n"


METHOD = """## How it was measured

- **Covers**: colour photographs from Debian packages (table below), turned into RGB, block-averaged by 4
  (each value the rounded mean of a 4x4 block, which washes out JPEG's 8x8 blocks and leaves sensor noise in
  the lowest bits) and cut into a centred grid of 256x256 and of 512x512 tiles, written as 24-bit BMPs under
  `build-bench/detect/covers/`. The python3-skimage photographs other than the retina are too small for a
  256x256 tile after that; they are measured for flatness only.
- **Layouts**: *designed*: `mirelith-cli hide TILE TEXT --output OUT` with 993 random printable characters,
  the most it takes on any picture (hide upper-cases them); *designed, sealed*: `hide --passphrase-file F`
  with 683 random bytes, the most it seals (a 993-character line); *concealed (mirelith-cli)*:
  `mirelith-cli conceal TILE FILE --passphrase-file F --output OUT` with random bytes, when the binary has
  it; *concealed model*: numpy's model of the concealed layout's changes: the salt as the syndromes of the
  16 groups of 255 values at the salt places, then 224 header bits and the Hamming-coded body at distinct
  random positions among the other values, p the largest in [7, 12] that fits (or [floor, 12]), +-1 where a
  bit or syndrome differs (0 up, 255 down); *concealed model, old salt*: the same with the salt as 128 raw
  bits at the salt region's first 128 places, as the layout had it before; *LSB replacement, same bits*: the
  model's 128 salt, 224 header and body bits
  count written by replacing lowest bits at random positions (the positive control: the same payload, the
  embedding the concealed layout refuses); *+-1 uncoded, same bits*: the same bits by +-1 without coding
  (what the Hamming code saves); fixed-rate controls at 0.25 and 1 bit per value. Payloads: 0 B (the
  concealed layouts only), 1 KiB, 4 KiB (512x512 only: it does not fit 256x256) and the bound,
  floor(7 floor((3WH - 4304) / 127) / 8) - 16 bytes.
- **Detectors** (`bench/detect/detectors.py`, numpy, from the papers; higher score = more likely a carrier):
  chi-square attack (Westfeld and Pfitzmann 1999), its p as log(p / (1 - p)) so that ranks do not tie,
  over the whole picture and the largest over strips of 4 columns and of 4 rows; RS (Fridrich, Goljan and Du
  2001), groups of 4 along rows, mask 0110, pooled over channels; sample pairs (Dumitrescu, Wu and Wang
  2003), horizontal and vertical pairs; weighted stego (Ker and Böhme 2008: their predictor, weights
  1 / (5 + local variance), no bias correction), whole and the largest over strips of 8 columns and rows
  (the strip scan is ours, not a classic attack); calibrated HCF centre of mass (Ker 2005) per channel and
  on the adjacency histogram of horizontal pairs, each divided by the same of the 2x2-averaged picture.
  The first six look for the pairs-of-values signature of replacing the lowest bit, the HCF two for +-1.
  The last four are the targeted test at the salt region (`bench/detect/salt.py`; the section above): the
  places computed from W and H as a reader would, and checked against mirelith-cli, whose conceal must change
  at most one value of each group there (each run's first carrier per cover and `--self-check`).
- **AUC**: Mann-Whitney over all covers and all carriers of one layout and payload; ties count half.
- **Run**: `bench/detect/run` (three carriers per cover and layout, writes this file), `bench/detect/run
  --quick` (one carrier each, writes `bench/out/detect.md`; 2 minutes here, the full run 4.5), `bench/detect/run
  --self-check` (each detector on one cover, half and fully replaced). They install what is missing with
  `scripts/deps bench`, build `mirelith-cli` in `build-bench/` and run Debian's `/usr/bin/python3`. Benches
  never run as tests.
- **Limits**: these are the classic, targeted detectors; trained detectors on rich models see +-1 at far
  lower rates than the HCF does here. A cover compared with its original shows every change.
"""


def sources_table(results):
    count = collections.Counter((os.path.basename(r["path"]).rsplit("-", 3)[0], r["size"]) for r in results)
    out = ["## Covers\n", "| package | file | licence | 256x256 tiles | 512x512 tiles |", "|---|---|---|---|---|"]
    for package, path, licence in covers.SOURCES:
        stem = os.path.splitext(os.path.basename(path))[0]
        out.append(f"| {package} | {path} | {licence} | {count[(stem, 256)]} | {count[(stem, 512)]} |")
    for package, path, licence in covers.SMALL_PHOTOS:
        out.append(f"| {package} | {path} | {licence} | flatness only | |")
    out.append("")
    return "\n".join(out)


def threshold_text(rows, flats):
    photo = max(hi for _, _, _, hi, _ in rows)
    must = min(share for _, share, m in flats if m)
    if photo >= must:
        return (f"No threshold on the equal-neighbour share separates them: a photograph reaches {photo:.3f}, "
                f"a flat picture only {must:.3f}.")
    t = round((photo + must) / 2 / 0.05) * 0.05
    if not photo < t <= must:
        t = (photo + must) / 2
    others = [name for name, share, m in flats if not m and share >= t]
    text = (f"warn when at least {t:.2f} of the sampled pixels equal their left neighbour: no photograph "
            f"here reaches it (highest {photo:.3f}), every flat picture does (lowest {must:.3f})")
    return text + (f"; of the other pictures, {', '.join(others)} also crosses it." if others else ".")


def floors(by_size):
    """The proposal for the least code parameter, and the table behind it."""
    rows = ["## Least code parameter\n",
            "The concealed model at the bound each floor gives (p = the floor), and what a 1000x1000 picture "
            "then conceals; the issue asks for at least 16 KiB there.\n",
            "| floor | 1000x1000 conceals | 256x256 | values changed (256x256) | largest AUC, 256x256 | largest AUC, 512x512 |",
            "|---|---|---|---|---|---|"]
    facts = {}
    for f in FLOORS:
        name = "concealed model|bound" if f == embed.LEAST_P else f"concealed model, p >= {f}|bound(p={f})"
        worst = {size: max(table_auc(rs, name, d)[0] for d in COLUMNS) for size, rs in by_size.items()}
        rs = by_size[min(by_size)]
        rate = np.mean([c for r in rs for c in r["changes"][name]]) / (3 * min(by_size) ** 2)
        facts[f] = (embed.bound(3_000_000, f), rate, max(worst.values()))
        rows.append(f"| p >= {f} | {facts[f][0]} B | {embed.bound(3 * 256 * 256, f)} B | {100 * rate:.2f}% | "
                    + " | ".join(f"{worst[size]:.2f}" for size in sorted(worst)) + " |")
    rows.append("")
    fits = [f for f in FLOORS if facts[f][0] >= 16 * 1024]
    unseen = [f for f in fits if facts[f][2] <= 0.6]
    if not unseen:
        return "No floor keeps every detector at or below 0.6 with 16 KiB in 1000x1000.", rows
    best = max(unseen)  # the fewest changes that still let 16 KiB in
    text = (f"keep p >= {best}: the highest floor that lets 16 KiB into 1000x1000 ({facts[best][0]} bytes), "
            f"changing {100 * facts[best][1]:.2f}% of the values at the bound, and no detector above "
            f"{facts[best][2]:.2f}.")
    lower = [f for f in unseen if f < best]
    if lower:
        text += (" Lower floors stay at or below 0.6 with these detectors too (p >= "
                 + ", ".join(f"{f}: {facts[f][2]:.2f} with {facts[f][1] / facts[best][1]:.1f}x the changes" for f in lower)
                 + "), but every change is one more for a stronger detector to find.")
    higher = [f for f in FLOORS if f > best]
    if higher:
        text += " " + "; ".join(f"p >= {f} gives only {facts[f][0]} bytes" for f in higher) + "."
    return text, rows


SALT_COLUMNS = ("salt places, iso+-1", "salt places, |r|", "control places, iso+-1", "control places, |r|",
                "first 128 salt places, iso+-1", "first 128 salt places, |r|")


def salt_section(by_size, concealer):
    """The targeted test at the salt region: the old layout's figures beside this run's."""
    before = OLD_SALT_AUC
    out = ["## The salt region\n",
           f"The salt's 16 bytes are the syndromes of {salt.GROUPS} groups of {salt.GROUP_SIZE} values whose places "
           f"anyone can compute from the picture's width and height: P(K0, N)(0..{salt.VALUES - 1}), "
           "about 16 changes among those 4080 values. The targeted test looks at them alone: *iso±1* counts the "
           "places whose value sits exactly 1 off a flat 4-neighbourhood (its four neighbours equal), *\\|r\\|* is "
           "the mean |value - mean of its 4 neighbours| there less the picture's. The *control* columns are the same "
           "test at the places of a picture one row shorter, which nothing here favours.\n",
           "Before, the salt was 128 raw bits at the region's first places, about 64 changes whatever the file's "
           "size. On 145 256x256 tiles of the same photographs (main at b425ebc), this test at those 128 places "
           f"gave AUC {before['bound (1335 B)'][0]:.2f} at the bound (1335 B) and {before['0 B'][0]:.2f} with an "
           f"empty file for iso±1, {before['0 B'][1]:.2f} for \\|r\\|, and 0.50 to 0.53 at the control places. "
           "The *first 128* columns repeat that test here, and *concealed model, old salt* writes the old salt at "
           "those places in this bench's covers. Now:\n",
           "| tiles | layout | payload | salt values changed | " + " | ".join(SHORT[d] for d in SALT_COLUMNS) + " |",
           "|---|---|---|---|" + "---|" * len(SALT_COLUMNS)]
    real = []
    for size in sorted(by_size):
        rs = by_size[size]
        for key, _ in configs(size, concealer):
            if key[0] not in ("concealed (mirelith-cli)", "concealed model, old salt") and key[1:] != ("0 B", 0):
                continue
            name = f"{key[0]}|{key[1]}"
            changed = np.mean([c for r in rs for c in r["salt"][name]])
            cells = []
            for d in SALT_COLUMNS:
                value = table_auc(rs, name, d)[0]
                if key[0] == "concealed (mirelith-cli)" and not d.startswith("control"):
                    real.append(value)
                cells.append(f"**{value:.2f}**" if round(value, 2) > 0.6 else f"{value:.2f}")
            out.append(f"| {size}x{size} | {key[0]} | {key[1]} | {changed:.1f} | " + " | ".join(cells) + " |")
    out.append("")
    if real:
        out.append(f"For mirelith-cli conceal the test's AUCs at the salt places (all 4080 or the first 128) run from {min(real):.2f} to "
                   f"{max(real):.2f}, whatever the file's size (0.5 is a coin; standard errors as above).\n")
    return "\n".join(out)


def changes_section(by_size, concealer):
    out = ["## Changes per hidden bit\n",
           "Values changed per bit of the file (the salt's 16 groups, the 224 header bits and the 16-byte tag "
           "are overhead, counted in the changes but not in the bits); the body alone changes (1 - 2^-p) / p "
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


if __name__ == "__main__":
    main()
