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
xvfb-run -a -s "-screen 0 ${MIRELITH_XVFB_SCREEN:-1100x760x24}" bash -c '
    marker=$1
    shift
    echo started >"$marker"
    # openbox runs its startup command once it manages the screen; a window mapped before that
    # is taken on but never given the focus.
    ready=$marker.ready
    openbox --sm-disable --startup "touch $ready" >/dev/null 2>&1 &
    wm=$!
    for _ in $(seq 300); do
        [[ -e $ready ]] && break
        sleep 0.1
    done
    if [[ ! -e $ready ]]; then
        echo "openbox did not start" >&2
        kill "$wm" 2>/dev/null
        exit 1
    fi
    rm -f "$ready"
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
