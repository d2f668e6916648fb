"""Turns the measurements of bench/run into the Markdown table of bench/results.md."""
import datetime
import json
import os
import sys

out, cores, window_json = sys.argv[1], sys.argv[2], sys.argv[3]


def load(name):
    with open(os.path.join(out, name)) as f:
        return {r["command"]: r for r in json.load(f)["results"]}


def ms(r):
    return f'{r["mean"] * 1000:.1f} ± {r["stddev"] * 1000:.1f} ms'


lines = [
    "# Benchmarks",
    "",
    f"Machine: {cores} cores. Date: {datetime.date.today().isoformat()}. "
    "Made by `bench/run` (hyperfine, GNU time); inputs are noisy 24-bit BMPs and a 993-character message.",
    "",
    "## Hide",
    "",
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
lines += [
    "",
    f'Growth from 6000x4000 to 12000x8000: ours {big["ours"]["mean"] / small["ours"]["mean"]:.2f}x, '
    f'cp {big["cp"]["mean"] / small["cp"]["mean"]:.2f}x, cp + sync {big["cp+sync"]["mean"] / small["cp+sync"]["mean"]:.2f}x.',
    "",
    "The cipher image is flushed to disk (fsync) before it replaces the target, so the durable copy "
    "(`cp` then `sync` of the file) is the fair floor; plain `cp` leaves the data in the page cache.",
    "",
    "## Reveal",
    "",
    "| image | mirelith-cli reveal | / 100x100 | steghide extract |",
    "|---|---|---|---|",
]
r = load("reveal.json")
for size in ("100x100", "6000x4000", "12000x8000"):
    steg = ms(load(f"steg-reveal-{size}.json")["steghide"]) if size != "100x100" else "-"
    lines.append(f'| {size} | {ms(r[size])} | {r[size]["mean"] / r["100x100"]["mean"]:.2f} | {steg} |')

lines += ["", "## Peak memory", "", "| run | image | peak RSS | file size | RSS / file |", "|---|---|---|---|---|"]
with open(os.path.join(out, "rss.txt")) as f:
    for line in f:
        name, size, kb, file_bytes = line.split()
        rss = int(kb) * 1024
        lines.append(f"| {name} | {size} | {rss / 2**20:.1f} MiB | {int(file_bytes) / 2**20:.1f} MiB | {rss / int(file_bytes):.3f} |")

if window_json:
    with open(os.path.join(out, window_json)) as f:
        runs = [json.loads(line) for line in f if line.strip()]
    lines += ["", f"## The window (6000x4000, offscreen, median of {len(runs)} runs)", "",
              "| step | median | slowest |", "|---|---|---|"]
    totals = sorted(sum(s for _, s in r["steps"]) for r in runs)
    for i, (step, _) in enumerate(runs[0]["steps"]):
        times = sorted(r["steps"][i][1] for r in runs)
        lines.append(f"| {step} | {times[len(times) // 2] * 1000:.1f} ms | {times[-1] * 1000:.1f} ms |")
    lines.append(f"| all | {totals[len(totals) // 2] * 1000:.1f} ms | {totals[-1] * 1000:.1f} ms |")

print("\n".join(lines))
