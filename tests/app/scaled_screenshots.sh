#!/usr/bin/env bash
# Captures the window as openbox shows it on Xvfb at each scale factor, to OUT_DIR/scale-N.png.
# Usage: scaled_screenshots.sh MIRELITH OUT_DIR SCALE...
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
if [[ ${1:-} == --capture ]]; then
    # On the X server that with_openbox.sh started.
    shift
    program=$1 out=$2
    shift 2
    for scale in "$@"; do
        QT_SCALE_FACTOR=$scale "$program" &
        pid=$!
        xdotool search --sync --name 'Mirelith Ver' >/dev/null
        sleep 1 # the first paint
        xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$out/scale-$scale.png"
        kill "$pid"
        wait "$pid" 2>/dev/null || true
        echo "$out/scale-$scale.png"
    done
    exit 0
fi

for tool in xdotool xwd xwdtopnm pnmtopng; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (scripts/deps test installs it)"
        exit 77
    fi
done
program=$1 out=$2
shift 2
mkdir -p "$out"
exec bash "$here/with_openbox.sh" bash "$here/scaled_screenshots.sh" --capture "$program" "$out" "$@"
