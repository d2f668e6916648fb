#!/usr/bin/env bash
# Runs a test program as a Wayland client of weston's headless backend (pixman renderer, screenshots
# allowed), with Qt's Wayland plug-in. Exits 77 (skipped) where weston or the plug-in is missing.
# Afterwards, checks that the window asked the compositor for one size only (the client's protocol
# log): xdg-shell's minimum and maximum sizes alike.
# Usage: with_weston.sh QT_WAYLAND_PLUGIN PROGRAM [ARGS...]
set -u

plugin=$1
shift
for tool in weston weston-screenshooter; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (scripts/deps test installs weston)"
        exit 77
    fi
done
if [[ ! -e $plugin ]]; then
    echo "SKIP: Qt's Wayland plug-in $plugin is not installed (scripts/deps test installs qt6-wayland)"
    exit 77
fi

runtime=$(mktemp -d)
chmod 700 "$runtime"
weston_pid=
cleanup() {
    [[ -n $weston_pid ]] && kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null
    rm -rf "$runtime"
}
trap cleanup EXIT

# No fading in of the screen or of a window: a screenshot shows what is mapped. --debug lets
# weston-screenshooter take screenshots.
printf '[shell]\nstartup-animation=none\nanimation=none\nclose-animation=none\n' >"$runtime/weston.ini"
XDG_RUNTIME_DIR=$runtime weston --config="$runtime/weston.ini" --backend=headless-backend.so --use-pixman \
    --width=1280 --height=900 --socket=wayland-test --idle-time=0 --debug >"$runtime/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 200); do
    [[ -S $runtime/wayland-test ]] && break
    kill -0 "$weston_pid" 2>/dev/null || break
    sleep 0.05
done
if [[ ! -S $runtime/wayland-test ]]; then
    echo "SKIP: weston did not start:"
    tail -5 "$runtime/weston.log"
    exit 77
fi

XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=wayland-test QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client \
    "$@" 2>"$runtime/client.log"
status=$?
grep -v -E '^\[ *[0-9.]+\] ' "$runtime/client.log" >&2
[[ $status -eq 0 ]] || exit "$status"

sizes=$(grep -o -E 'xdg_toplevel@[0-9]+\.set_(min|max)_size\([0-9]+, [0-9]+\)' "$runtime/client.log")
minimum=$(grep -m1 -o -E 'set_min_size\([1-9][0-9]*, [1-9][0-9]*\)' <<<"$sizes" | grep -o -E '\(.*\)')
maximum=$(grep -m1 -o -E 'set_max_size\([1-9][0-9]*, [1-9][0-9]*\)' <<<"$sizes" | grep -o -E '\(.*\)')
if [[ -z $minimum || $minimum != "$maximum" ]]; then
    echo "FAIL: the window's size is not fixed for the compositor: minimum ${minimum:-none}, maximum ${maximum:-none}"
    exit 1
fi
echo "fixed size for the compositor: $minimum"
