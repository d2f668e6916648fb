#!/bin/bash
# Hide against a durable plain copy and a reflink clone on loop-mounted ext4, XFS (reflink=1) and
# btrfs, best of 5 in one run. Needs root, make_image and a 993-character note.
# usage: bench/hide_floor.sh MAKE_IMAGE NOTE CLI...   (each CLI labelled by its folder's name)
set -u
make_image=$1 note=$2
shift 2
P=hide-floor-bench
cleanup() { for fs in ext4 xfs btrfs; do umount /mnt/$P-$fs 2>/dev/null; rm -f /var/tmp/$P-$fs.img; done; }
trap cleanup EXIT
label() { case $1 in copy | clone) echo $1 ;; *) basename "$(dirname "$1")" ;; esac; }
micros() {
    local start=$(date +%s%N)
    "$@" >/dev/null 2>&1 || { echo -; return; }
    echo $((($(date +%s%N) - start) / 1000))
}
for fs in ext4 xfs btrfs; do
    img=/var/tmp/$P-$fs.img mnt=/mnt/$P-$fs
    truncate -s 1G $img
    case $fs in
    ext4) mkfs.ext4 -q -F $img ;;
    xfs) mkfs.xfs -q -m reflink=1 $img ;;
    btrfs) mkfs.btrfs -q $img >/dev/null 2>&1 ;;
    esac
    mkdir -p $mnt && mount -o loop $img $mnt
    "$make_image" 6000 4000 $mnt/sea.bmp && cp "$note" $mnt/note.txt && sync
    declare -A best=()
    for _ in 1 2 3 4 5; do
        for k in copy clone "$@"; do
            rm -f $mnt/out.bmp $mnt/seab.bmp && sync
            case $k in
            copy) t=$(micros sh -c "cp --reflink=never $mnt/sea.bmp $mnt/out.bmp && sync $mnt/out.bmp") ;;
            clone) t=$(micros sh -c "cp --reflink=always $mnt/sea.bmp $mnt/out.bmp && sync $mnt/out.bmp") ;;
            *) t=$(micros sh -c "cd $mnt && $k hide sea.bmp note.txt") ;;
            esac
            if [ "$t" != - ] && { [ -z "${best[$k]:-}" ] || [ "$t" -lt "${best[$k]}" ]; }; then best[$k]=$t; fi
        done
    done
    line=$fs
    for k in copy clone "$@"; do line="$line $(label $k)=${best[$k]:--}"; done
    echo "$line (µs)"
    unset best
    umount $mnt && rm -f $img
done
