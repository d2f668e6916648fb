#!/usr/bin/env bash
# Measures what sealing costs: one seal and one unseal (time and peak memory), and hide and reveal
# of a small image with and without a passphrase. The time of one unseal is the time of one guess
# at the passphrase on this machine. Writes bench/seal.md.
# Usage: bench/seal.sh
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out="$root/bench/out/seal"
source "$root/bench/build.sh"
build_bench "$(nproc)"

mkdir -p "$out"
cd "$out"
[[ -f img.bmp ]] || "$build/bench/make_image" 100 100 img.bmp
printf 'correct horse battery staple\n' >pass.txt
python3 -c "import sys; sys.stdout.buffer.write(bytes(255 - i % 256 for i in range(683)))" >longest.bin
"$cli" seal longest.bin --passphrase-file pass.txt >sealed.txt
"$cli" hide img.bmp longest.bin --passphrase-file pass.txt --output sealed.bmp >/dev/null
head -c 683 longest.bin | tr '\000-\377' 'a' >plain.txt
"$cli" hide img.bmp plain.txt --output plain.bmp >/dev/null

names=("seal (683 bytes)" "unseal (993 characters)" "hide, sealed" "reveal, sealed" "hide, not sealed" "reveal, not sealed")
commands=(
    "$cli seal longest.bin --passphrase-file pass.txt"
    "$cli unseal sealed.txt --passphrase-file pass.txt"
    "$cli hide img.bmp longest.bin --passphrase-file pass.txt --output o1.bmp"
    "$cli reveal sealed.bmp --passphrase-file pass.txt"
    "$cli hide img.bmp plain.txt --output o2.bmp"
    "$cli reveal plain.bmp"
)

report="$root/bench/seal.md"
{
    echo "# What sealing costs"
    echo
    echo "$(date -u +%Y-%m-%d), $(nproc) CPUs ($(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -1)), libsodium $(dpkg-query -W -f='${Version}' libsodium23 2>/dev/null || echo '?')."
    echo "Argon2id with 3 passes over 256 MiB, one lane; each figure is a whole mirelith-cli run."
    echo "Time: mean ± standard deviation of 10 runs after 2 warm-ups (hyperfine). Memory: peak RSS of one run (GNU time)."
    echo
    echo "| run | time | peak memory |"
    echo "|---|---|---|"
    for i in "${!names[@]}"; do
        hyperfine -N --style none --warmup 2 --runs 10 --export-json run.json "${commands[$i]}" >/dev/null
        time=$(python3 -c "import json; r=json.load(open('run.json'))['results'][0]; print(f\"{r['mean']*1000:.0f} ms ± {r['stddev']*1000:.0f} ms\")")
        # shellcheck disable=SC2086
        rss=$(/usr/bin/time -f '%M' ${commands[$i]} 2>&1 >/dev/null | tail -1)
        echo "| ${names[$i]} | $time | $((rss / 1024)) MiB |"
    done
} >"$report"
cat "$report"
