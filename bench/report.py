"""Turns the measurements of bench/run into the Markdown tables of bench/results.md.

A section whose measurements this run did not make is kept as the previous results.md has it."""
import datetime
import json
import os
import sys

out, cores, window_json = sys.argv[1], sys.argv[2], sys.argv[3]
previous = sys.argv[4] if len(sys.argv) > 4 else ""


def has(name):
    return os.path.exists(os.path.join(out, name))


def load(name):
    with open(os.path.join(out, name)) as f:
        return {r["command"]: r for r in json.load(f)["results"]}


def ms(r):
    return f'{r["mean"] * 1000:.1f} ± {r["stddev"] * 1000:.1f} ms'


def best(r):
    return min(r["times"])


def hide_section():
    lines = [
        "| image | mirelith-cli hide | cp | cp + sync | steghide embed | ours / cp | ours / (cp + sync) | ours / steghide |",
        "|---|---|---|---|---|---|---|---|",
    ]
    hide = {}
    for size in ("6000x4000", "12000x8000"):
        h = load(f"hide-{size}.json")
        s = load(f"steg-hide-{size}.json")["steghide"]
        hide[size] = h
        lines.append(
            f'| {size} | {ms(h["ours"])} | {ms(h["cp"])} | {ms(h["cp+sync"])} | {ms(s)} | '
            f'{h["ours"]["mean"] / h["cp"]["mean"]:.2f} | {h["ours"]["mean"] / h["cp+sync"]["mean"]:.2f} | '
            f'{h["ours"]["mean"] / s["mean"]:.3f} |'
        )
    small, big = hide["6000x4000"], hide["12000x8000"]
    return lines + [
        "",
        f'Growth from 6000x4000 to 12000x8000: ours {big["ours"]["mean"] / small["ours"]["mean"]:.2f}x, '
        f'cp {big["cp"]["mean"] / small["cp"]["mean"]:.2f}x, cp + sync {big["cp+sync"]["mean"] / small["cp+sync"]["mean"]:.2f}x.',
        "",
        "The cipher image is flushed to disk (fsync) before it replaces the target, so the durable copy "
        "(`cp` then `sync` of the file) is the fair floor; plain `cp` leaves the data in the page cache.",
    ]


def file_system_section():
    lines = [
        "| file system | plain copy + fsync | reflink clone + fsync | hide | hide ÷ copy | hide ÷ clone |",
        "|---|---|---|---|---|---|",
    ]
    for name, title in (("ext4", "ext4"), ("xfs", "XFS"), ("btrfs", "btrfs")):
        if not has(f"fs-{name}.json"):
            lines.append(f"| {title} | skipped | skipped | skipped | – | – |")
            continue
        r = load(f"fs-{name}.json")
        copy, hide = best(r["copy"]), best(r["hide"])
        clone = best(r["clone"]) if "clone" in r else None
        lines.append(
            f"| {title} | {copy * 1000:.1f} ms | {f'{clone * 1000:.1f} ms' if clone else '–'} | {hide * 1000:.1f} ms | "
            f"{hide / copy:.2f} | {f'{hide / clone:.2f}' if clone else '–'} |"
        )
    return lines + [
        "",
        "Best of 5 in one run, on a 1 GiB loop-mounted image of each file system (made by `bench/run fs`, as root): "
        "the 6000x4000 picture (68.7 MiB) and the 993-character message; every run writes a new file. "
        "The copy is `cp --reflink=never` (a real copy of the data; plain `cp` clones on XFS and btrfs) then `sync` of the new file; the clone is `cp --reflink=always` then `sync` "
        "(– where the file system cannot share extents).",
    ]


def reveal_section():
    lines = ["| image | mirelith-cli reveal | / 100x100 | steghide extract |", "|---|---|---|---|"]
    r = load("reveal.json")
    for size in ("100x100", "6000x4000", "12000x8000"):
        steg = ms(load(f"steg-reveal-{size}.json")["steghide"]) if size != "100x100" else "-"
        lines.append(f'| {size} | {ms(r[size])} | {r[size]["mean"] / r["100x100"]["mean"]:.2f} | {steg} |')
    return lines


def cold_reveal_section():
    r = load("reveal-cold.json")
    with open(os.path.join(out, "rss-cold.txt")) as f:
        rss_kb = int(f.read().split()[2])
    cold, warm = r["cold"], r["warm"]
    return [
        "| image | cold | warm | cold ÷ warm (medians) | peak RSS (cold) |",
        "|---|---|---|---|---|",
        f"| 12000x8000 | {ms(cold)} (median {cold['median'] * 1000:.1f}, best {best(cold) * 1000:.1f} ms) | "
        f"{ms(warm)} (median {warm['median'] * 1000:.1f}, best {best(warm) * 1000:.1f} ms) | "
        f'{cold["median"] / warm["median"]:.1f} | {rss_kb / 1024:.1f} MiB |',
        "",
        "Cold: the cipher image's pages are dropped from the page cache (fsync, then "
        "`posix_fadvise(POSIX_FADV_DONTNEED)`, bench/drop_cache.py) before every run; warm: the file was just read. "
        "Made by `bench/run cold`.",
    ]


def memory_section():
    lines = ["| run | image | peak RSS | file size | RSS / file |", "|---|---|---|---|---|"]
    with open(os.path.join(out, "rss.txt")) as f:
        for line in f:
            name, size, kb, file_bytes = line.split()
            rss = int(kb) * 1024
            lines.append(
                f"| {name} | {size} | {rss / 2**20:.1f} MiB | {int(file_bytes) / 2**20:.1f} MiB | {rss / int(file_bytes):.3f} |"
            )
    return lines


def window_section(runs):
    lines = ["| step | median | slowest |", "|---|---|---|"]
    totals = sorted(sum(s for _, s in r["steps"]) for r in runs)
    for i, (step, _) in enumerate(runs[0]["steps"]):
        times = sorted(r["steps"][i][1] for r in runs)
        lines.append(f"| {step} | {times[len(times) // 2] * 1000:.1f} ms | {times[-1] * 1000:.1f} ms |")
    lines.append(f"| all | {totals[len(totals) // 2] * 1000:.1f} ms | {totals[-1] * 1000:.1f} ms |")
    return lines


# Sections of the previous results.md, by title.
kept = {}
order = []
if previous and os.path.exists(previous):
    title = None
    with open(previous) as f:
        for line in f.read().split("\n"):
            if line.startswith("## "):
                title = line[3:]
                kept[title] = []
                order.append(title)
            elif title is not None:
                kept[title].append(line)
for title in kept:
    while kept[title] and not kept[title][-1]:
        kept[title].pop()
    while kept[title] and not kept[title][0]:
        kept[title].pop(0)

made = {}
if has("hide-6000x4000.json") and has("hide-12000x8000.json"):
    made["Hide"] = hide_section()
if any(has(f"fs-{name}.json") for name in ("ext4", "xfs", "btrfs")):
    made["Hide on ext4, XFS and btrfs"] = file_system_section()
if has("reveal.json"):
    made["Reveal"] = reveal_section()
if has("reveal-cold.json") and has("rss-cold.txt"):
    made["Reveal from a cold cache"] = cold_reveal_section()
if has("rss.txt"):
    made["Peak memory"] = memory_section()
if window_json:
    with open(os.path.join(out, window_json)) as f:
        runs = [json.loads(line) for line in f if line.strip()]
    made[f"The window (6000x4000, offscreen, median of {len(runs)} runs)"] = window_section(runs)

if any(t.startswith("The window") for t in made):
    order = [t for t in order if not t.startswith("The window")]
canonical = ["Hide", "Hide on ext4, XFS and btrfs", "Reveal", "Reveal from a cold cache", "Peak memory"]
titles = [t for t in canonical if t in made or t in kept]
titles += [t for t in order if t not in titles] + [t for t in made if t not in titles]
lines = [
    "# Benchmarks",
    "",
    f"Machine: {cores} cores. Date: {datetime.date.today().isoformat()}. "
    "Made by `bench/run` (hyperfine, GNU time); inputs are noisy 24-bit BMPs and a 993-character message.",
]
for title in titles:
    lines += ["", f"## {title}", ""] + made.get(title, kept.get(title, []))
print("\n".join(lines))
