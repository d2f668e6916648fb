#!/usr/bin/env bash
# Measures what concealing costs against a durable copy of the picture: one conceal and one
# uncover of 6000x4000 and 1000x1000 at 1 KiB and at the capacity bound (time and peak memory),
# the key derivation alone (an uncover of a clean 64x64 picture does nothing else), and how many
# values change per hidden bit. Writes bench/conceal.md.
# Usage: bench/conceal.sh
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out="$root/bench/out/conceal"
source "$root/bench/build.sh"
build_bench "$(nproc)"

mkdir -p "$out"
cd "$out"
printf 'correct horse battery staple\n' >pass.txt
for size in 64x64 1000x1000 6000x4000; do
    [[ -f img-$size.bmp ]] || "$build/bench/make_image" "${size%x*}" "${size#*x}" "img-$size.bmp"
done

bound() { "$cli" info "$1" | sed -n 's/^conceal: conceals up to \([0-9]*\) bytes.*/\1/p'; }
# Best of five wall-clock seconds of a command, with its peak memory (KiB) from the last run.
measure() {
    local best="" t rss
    for _ in 1 2 3 4 5; do
        # The exit status is not the measure: an uncover that finds nothing still derives the key.
        /usr/bin/time -o time.txt -f '%e %M' "$@" >/dev/null 2>&1 || true
        read -r t rss < <(tail -1 time.txt)
        if [[ -z $best ]] || python3 -c "import sys; sys.exit(0 if $t < $best else 1)"; then best=$t; fi
    done
    echo "$best $rss"
}
durable_copy() { cp --reflink=never "$1" copy.bmp && sync copy.bmp && rm -f copy.bmp; }
export -f durable_copy

report="$root/bench/conceal.md"
{
    echo "# What concealing costs"
    echo
    echo "$(date -u +%Y-%m-%d), $(nproc) CPUs ($(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -1)), $(df -T . | awk 'NR==2 {print $2}') under bench/out."
    echo "Each figure is a whole mirelith-cli run: best of 5 wall-clock times, peak RSS of the last (GNU time)."
    echo "A durable copy is \`cp --reflink=never\` and \`sync\` of the file. The key derivation is Argon2id,"
    echo "3 passes over 256 MiB: an uncover of a clean 64x64 picture, which derives the key and stops."
    echo
    read -r derive derive_rss < <(measure "$cli" uncover img-64x64.bmp --passphrase-file pass.txt)
    echo "Key derivation alone: ${derive} s, $((derive_rss / 1024)) MiB."
    echo
    echo "| picture | payload | durable copy | conceal | uncover | conceal memory | uncover memory | changed values | changes per hidden bit |"
    echo "|---|---|---|---|---|---|---|---|---|"
    for size in 1000x1000 6000x4000; do
        image=img-$size.bmp
        read -r copy _ < <(measure bash -c "durable_copy $image")
        most=$(bound "$image")
        for payload in 1024 "$most"; do
            head -c "$payload" /dev/urandom >payload.bin
            read -r c c_rss < <(measure "$cli" conceal "$image" payload.bin --passphrase-file pass.txt --output out.bmp)
            read -r u u_rss < <(measure "$cli" uncover out.bmp --passphrase-file pass.txt)
            "$cli" uncover out.bmp --passphrase-file pass.txt | cmp -s - payload.bin || { echo "uncover differs" >&2; exit 1; }
            changed=$( (cmp -l "$image" out.bmp || true) | wc -l)
            per_bit=$(python3 -c "print(f'{$changed / ($payload * 8):.3f}')")
            label=$payload
            [[ $payload == "$most" ]] && label="$payload (the bound)"
            echo "| $size | $label | ${copy} s | ${c} s | ${u} s | $((c_rss / 1024)) MiB | $((u_rss / 1024)) MiB | $changed | $per_bit |"
        done
    done
} >"$report"
cat "$report"
