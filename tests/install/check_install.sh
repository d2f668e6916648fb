#!/usr/bin/env bash
# Installs BUILD into a scratch root, then checks each installed file with the tool a desktop or Debian
# would use on it, and runs the installed programs with no display.
# Usage: check_install.sh BUILD SOURCE VERSION APP_ID
set -euo pipefail

build=$1 source=$2 version=$3 app_id=$4
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null

status=0
fail() {
    echo "FAIL: $*" >&2
    status=1
}

share=$root/usr/share
for file in usr/bin/mirelith usr/bin/mirelith-cli \
    "usr/share/applications/$app_id.desktop" "usr/share/metainfo/$app_id.metainfo.xml" \
    "usr/share/icons/hicolor/scalable/apps/$app_id.svg" \
    usr/share/man/man1/mirelith.1.gz usr/share/man/man1/mirelith-cli.1.gz \
    usr/share/bash-completion/completions/mirelith usr/share/bash-completion/completions/mirelith-cli \
    usr/share/doc/mirelith/copyright usr/share/doc/mirelith/changelog.gz; do
    [[ -f $root/$file ]] || fail "not installed: $file"
done
[[ -x $root/usr/bin/mirelith && -x $root/usr/bin/mirelith-cli ]] || fail "programs are not executable"

# Each size of the icon in its own folder of the theme, a PNG of that size (its IHDR's width and height).
for size in 16 24 32 48 64 128 256; do
    png=$share/icons/hicolor/${size}x${size}/apps/$app_id.png
    if [[ ! -f $png ]]; then
        fail "not installed: ${png#"$root"/}"
        continue
    fi
    read -r -a header <<<"$(od -An -tu1 -N24 -w24 "$png")"
    width=$(((header[16] << 24) | (header[17] << 16) | (header[18] << 8) | header[19]))
    height=$(((header[20] << 24) | (header[21] << 16) | (header[22] << 8) | header[23]))
    [[ ${header[1]} == 80 && ${header[2]} == 78 && ${header[3]} == 71 && $width == "$size" && $height == "$size" ]] ||
        fail "${png#"$root"/}: not a ${size}×${size} PNG (${width}×${height})"
done

# Hints are suggestions; errors and warnings are faults.
out=$(desktop-file-validate "$share/applications/$app_id.desktop" 2>&1) || fail "desktop-file-validate: $out"
if grep -v 'hint:' <<<"$out" | grep -q .; then
    fail "desktop-file-validate: $out"
fi
appstreamcli validate --no-net --no-color "$share/metainfo/$app_id.metainfo.xml" >"$root/appstream.log" 2>&1 ||
    fail "appstreamcli validate: $(cat "$root/appstream.log")"

for page in mirelith mirelith-cli; do
    warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$share/man/man1/$page.1.gz" 2>&1 >/dev/null || true)
    [[ -z $warnings ]] || fail "man $page: $warnings"
done

# One version everywhere: the programs, the metainfo's latest release and the changelog.
no_display=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
[[ $("${no_display[@]}" "$root/usr/bin/mirelith" --version) == "mirelith $version" ]] || fail "mirelith --version"
[[ $("$root/usr/bin/mirelith-cli" --version) == "mirelith-cli $version" ]] || fail "mirelith-cli --version"
release=$(grep -o '<release version="[^"]*"' "$share/metainfo/$app_id.metainfo.xml" | head -1 | cut -d'"' -f2)
[[ $release == "$version" ]] || fail "metainfo's latest release is $release, not $version"
changelog=$(zcat "$root/usr/share/doc/mirelith/changelog.gz" | head -1)
[[ $changelog == "mirelith ($version) "* ]] || fail "changelog starts: $changelog"

help=$("${no_display[@]}" "$root/usr/bin/mirelith" --help) || fail "mirelith --help exited $?"
grep -q -- '--cipher <FILE>' <<<"$help" || fail "mirelith --help does not list --cipher"
# A usage error is one line and exit status 2, with no display either.
code=0
"${no_display[@]}" "$root/usr/bin/mirelith" --bogus >/dev/null 2>"$root/err" || code=$?
[[ $code -eq 2 && $(cat "$root/err") == "mirelith: unknown option --bogus; use -- before file names that begin with -" ]] ||
    fail "mirelith --bogus: exit $code, $(cat "$root/err")"

# -fcf-protection puts an end-branch marker at every indirect branch target, and
# -fstack-clash-protection probes each page of a frame larger than one. (Debian 12's own start files
# lack the marking, so the linked programs carry no IBT note to read instead.)
if command -v objdump >/dev/null; then
    for program in mirelith mirelith-cli; do
        code=$(objdump -d -M intel "$root/usr/bin/$program")
        grep -q 'endbr64' <<<"$code" || fail "$program: built without -fcf-protection"
        grep -q 'or     QWORD PTR \[rsp\],0x0' <<<"$code" || fail "$program: built without -fstack-clash-protection"
    done
fi

for program in mirelith mirelith-cli; do
    bash "$source/data/completion/check-completion.sh" "$share/bash-completion/completions/$program" ||
        fail "bash completion of $program"
done
exit $status
