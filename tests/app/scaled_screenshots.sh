#!/usr/bin/env bash
# Captures the window as openbox shows it on Xvfb at each scale factor, to OUT_DIR/scale-N.png;
# then with a picture and a text open, the Passphrase menu (passphrase-menu-scale-N.png) and the
# Hide with Passphrase dialog with both fields typed (passphrase-dialog-scale-N.png).
# Usage: scaled_screenshots.sh MIRELITH OUT_DIR SCALE...
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
if [[ ${1:-} == --capture ]]; then
    # On the X server that with_openbox.sh started.
    shift
    program=$1 out=$2
    shift 2
    # The screen; a menu or dialog of the program shows black in it (its pixels are its own, not
    # the screen's), so each such window is pasted on from a capture of its own.
    capture() {
        local shot=$files/screen.pnm
        xwd -root -silent | xwdtopnm 2>/dev/null >"$shot"
        local id info x y width height
        for id in $(xdotool search --onlyvisible --class mirelith 2>/dev/null); do
            [[ $(xdotool getwindowname "$id") == 'Mirelith Ver'* ]] && continue
            info=$(xwininfo -id "$id")
            x=$(awk '/Absolute upper-left X/ {print $NF}' <<<"$info")
            y=$(awk '/Absolute upper-left Y/ {print $NF}' <<<"$info")
            width=$(awk '/Width:/ {print $NF}' <<<"$info")
            height=$(awk '/Height:/ {print $NF}' <<<"$info")
            ((width > 8 && height > 8)) || continue
            xwd -id "$id" -silent | xwdtopnm 2>/dev/null >"$files/window.pnm"
            pnmpaste "$files/window.pnm" "$x" "$y" "$shot" >"$files/pasted.pnm"
            mv "$files/pasted.pnm" "$shot"
        done
        pnmtopng "$shot" >"$out/$1"
        echo "$out/$1"
    }
    files=$(mktemp -d)
    trap 'rm -rf "$files"' EXIT
    cp "$here/../data/bmpsuite/g/rgb24.bmp" "$files/harbour.bmp"
    printf 'Meet at the old harbour at dawn.\r\nBring the maps.' >"$files/note.txt"
    for scale in "$@"; do
        QT_SCALE_FACTOR=$scale "$program" &
        pid=$!
        xdotool search --sync --name 'Mirelith Ver' >/dev/null
        sleep 1 # the first paint
        capture "scale-$scale.png"
        kill "$pid"
        wait "$pid" 2>/dev/null || true

        QT_SCALE_FACTOR=$scale "$program" "$files/harbour.bmp" "$files/note.txt" &
        pid=$!
        window=$(xdotool search --sync --name 'Mirelith Ver' | head -n 1)
        sleep 1
        xdotool windowactivate --sync "$window" key alt+p
        sleep 1
        capture "passphrase-menu-scale-$scale.png"
        xdotool key h
        xdotool search --sync --name 'Hide with Passphrase' >/dev/null
        sleep 0.5
        xdotool type --delay 20 'correct horse'
        xdotool key Tab
        xdotool type --delay 20 'correct horse'
        sleep 0.5
        capture "passphrase-dialog-scale-$scale.png"
        xdotool key Escape
        kill "$pid"
        wait "$pid" 2>/dev/null || true
    done
    exit 0
fi

for tool in xdotool xwd xwdtopnm pnmtopng pnmpaste; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (scripts/deps test installs it)"
        exit 77
    fi
done
program=$1 out=$2
shift 2
mkdir -p "$out"
exec bash "$here/with_openbox.sh" bash "$here/scaled_screenshots.sh" --capture "$program" "$out" "$@"
