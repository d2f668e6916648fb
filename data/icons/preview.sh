#!/usr/bin/env bash
# Writes preview.png: every size at 1:1, then 16, 24, 32 and 48 px enlarged to whole pixels, on a
# light and on a dark background. Needs netpbm.
# Usage: preview.sh [OUT.png]   (default: preview.png beside this script)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
out=${1:-$here/preview.png}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
icon() { echo "$here/hicolor/${1}x${1}/apps/org.mirelith.Mirelith.png"; }

rows=()
for background in '#f0f0f0' '#252528'; do
    tiles=()
    add() { # PPM FILE: a tile of it, 12 pixels of background around it
        local n=${#tiles[@]} size
        size=$(pnmfile "$1" | awk '{print $4, $6}')
        read -r w h <<<"$size"
        ppmmake "$background" $((w + 24)) 280 >"$work/bg.ppm"
        pnmpaste "$1" 12 $((268 - h)) "$work/bg.ppm" >"$work/tile-$n.ppm"
        tiles+=("$work/tile-$n.ppm")
    }
    for size in 16 24 32 48 64 128 256; do
        pngtopnm -mix -background="$background" "$(icon $size)" >"$work/one.ppm"
        add "$work/one.ppm"
    done
    for size in 16 24 32 48; do
        pngtopnm -mix -background="$background" "$(icon $size)" | pamscale -nomix $((144 / size)) >"$work/big.ppm"
        add "$work/big.ppm"
    done
    pnmcat -lr "${tiles[@]}" >"$work/row-${#rows[@]}.ppm"
    rows+=("$work/row-${#rows[@]}.ppm")
done
pnmcat -tb "${rows[@]}" | pnmtopng -compression 9 >"$out"
echo "$out"
