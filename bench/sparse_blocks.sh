#!/bin/bash
# Blocks allocated (stat %b, 512 bytes each) and extents of the cipher image of a sparse picture
# (a WIDTH x HEIGHT header, 6000 x 4000 unless set, its pixels all a hole) with 993 characters hidden, on loop-mounted ext4, XFS
# (reflink=1) and btrfs; the images are compared byte for byte across file systems and CLIs.
# Needs root, mkfs.xfs and mkfs.btrfs. usage: [WIDTH=W HEIGHT=H] bench/sparse_blocks.sh CLI...
set -u
width=${WIDTH:-6000} height=${HEIGHT:-4000}
P=sparse-blocks-bench
cleanup() { for fs in ext4 xfs btrfs; do umount /mnt/$P-$fs 2>/dev/null; rm -f /var/tmp/$P-$fs.img; done; }
trap cleanup EXIT
out=$(mktemp -d)
python3 -c 'import sys; sys.stdout.write(("ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789." * 27)[:993])' >"$out/note.txt"
for fs in ext4 xfs btrfs; do
    img=/var/tmp/$P-$fs.img mnt=/mnt/$P-$fs
    truncate -s 1G $img
    case $fs in
    ext4) mkfs.ext4 -q -F $img ;;
    xfs) mkfs.xfs -q -m reflink=1 $img ;;
    btrfs) mkfs.btrfs -q $img >/dev/null 2>&1 ;;
    esac
    mkdir -p $mnt && mount -o loop $img $mnt
    python3 - "$mnt/sea.bmp" $width $height <<'PY'
import struct, sys
w, h = int(sys.argv[2]), int(sys.argv[3])
stride = (w * 3 + 3) // 4 * 4
size = 54 + stride * h
with open(sys.argv[1], "wb") as f:
    f.write(b"BM" + struct.pack("<IIIIiiHHIIiiII", size, 0, 54, 40, w, h, 1, 24, 0, stride * h, 2835, 2835, 0, 0))
    f.truncate(size)
PY
    cp "$out/note.txt" $mnt/note.txt && sync
    n=0
    for cli in "$@"; do
        n=$((n + 1))
        rm -f $mnt/seab.bmp
        (cd $mnt && "$cli" hide sea.bmp note.txt >/dev/null) || echo "$fs: $cli failed"
        sync
        extents=$(filefrag $mnt/seab.bmp | awk '{print $2}')
        unwritten=$(filefrag -v $mnt/seab.bmp | grep -c unwritten)
        echo "$fs cli$n: $(stat -c '%b blocks of %B bytes, size %s' $mnt/seab.bmp), $extents extents, $unwritten unwritten"
        cp $mnt/seab.bmp "$out/$fs-$n.bmp"
    done
    umount $mnt && rm -f $img
done
first=$(ls "$out"/*.bmp | head -1)
for f in "$out"/*.bmp; do cmp -s "$first" "$f" || echo "DIFFERENT: $(basename "$f")"; done
echo "compared $(ls "$out"/*.bmp | wc -l) cipher images"
rm -rf "$out"
