#!/usr/bin/env bash
# Runs a test program on an X server of its own with openbox managing its windows, as a person's
# desktop would. Exits 77 (skipped) where no such server can be had.
# Usage: with_openbox.sh PROGRAM [ARGS...]
set -u

for tool in xvfb-run Xvfb openbox; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (scripts/deps test installs it)"
        exit 77
    fi
done

marker=$(mktemp)
trap 'rm -f "$marker"' EXIT
# shellcheck disable=SC2016
xvfb-run -a -s '-screen 0 1100x760x24' bash -c '
    marker=$1
    shift
    echo started >"$marker"
    openbox --sm-disable >/dev/null 2>&1 &
    wm=$!
    QT_QPA_PLATFORM=xcb "$@"
    status=$?
    kill "$wm" 2>/dev/null
    wait "$wm" 2>/dev/null
    exit "$status"' bash "$marker" "$@"
status=$?
if [[ ! -s $marker ]]; then
    echo "SKIP: no X server could be started (xvfb-run exited with $status)"
    exit 77
fi
exit "$status"
