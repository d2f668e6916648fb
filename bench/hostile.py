#!/usr/bin/env python3
"""Hostile input and output against mirelith-cli: exit, message, peak RSS, time, files left.

usage (as root, for the tmpfs and bindfs mounts): bench/hostile.py path/to/mirelith-cli
Prints a Markdown table; inputs go to a fresh folder under /var/tmp, named at the end."""
import os, random, resource, signal, struct, subprocess, sys, tempfile, time, glob

cli = os.path.abspath(sys.argv[1])
work = tempfile.mkdtemp(prefix="hostile-", dir="/var/tmp")
shim = os.path.join(work, "fail_linkat.so")
subprocess.run(["cc", "-shared", "-fPIC", "-O2", "-o", shim,
                os.path.join(os.path.dirname(os.path.abspath(__file__)), "fail_linkat.c")], check=True)
os.chdir(work)
LIMIT = 6 << 30

def bmp(path, w, h, bpp, compression=0, pixels=b"", size=None, palette=None):
    ncolors = (1 << bpp) if bpp <= 8 else 0
    pal = palette if palette is not None else b"".join(struct.pack("<BBBB", i % 256, i % 256, i % 256, 0) for i in range(ncolors))
    off = 14 + 40 + len(pal)
    stride = (w * bpp + 31) // 32 * 4
    image_size = len(pixels) if compression else stride * h
    total = size if size is not None else off + (len(pixels) if pixels or compression else image_size)
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", min(total, 0xFFFFFFFF), 0, 0, off))
        f.write(struct.pack("<IiiHHIIiiII", 40, w, h, 1, bpp, compression, image_size, 2835, 2835, ncolors, 0))
        f.write(pal)
        f.write(pixels)
        if size is not None:
            f.truncate(size)
        elif not compression and not pixels:
            f.truncate(off + image_size)

def run(args, stdin=None, stdout=subprocess.PIPE, timeout=60, preexec=None, env=None):
    def limits():
        resource.setrlimit(resource.RLIMIT_AS, (LIMIT, LIMIT))
        if preexec:
            preexec()
    t0 = time.monotonic()
    try:
        p = subprocess.Popen([cli] + args, stdin=stdin if stdin is not None else subprocess.DEVNULL, stdout=stdout,
                             stderr=subprocess.PIPE, preexec_fn=limits, env=env)
        out, err = p.communicate(timeout=timeout)
        rc = p.returncode
    except subprocess.TimeoutExpired:
        p.kill(); out, err = p.communicate(); rc = f"timeout {timeout}s"
    dt = time.monotonic() - t0
    ru = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss  # high-water mark over all children
    msg = (err or b"").decode("utf-8", "replace").strip().splitlines()
    return rc, (msg[-1] if msg else ""), dt, out

def rss_run(args, **kw):
    # Peak RSS of one run, measured by GNU time in its own process.
    t0 = time.monotonic()
    def limits():
        resource.setrlimit(resource.RLIMIT_AS, (LIMIT, LIMIT))
    p = subprocess.run(["/usr/bin/time", "-f", "RSS %M", cli] + args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, preexec_fn=limits, timeout=kw.get("timeout", 120))
    dt = time.monotonic() - t0
    lines = p.stderr.decode("utf-8", "replace").strip().splitlines()
    rss = next((int(l[4:]) for l in lines if l.startswith("RSS ")), 0)
    msg = next((l for l in reversed(lines) if not l.startswith("RSS ") and not l.startswith("Command")), "")
    rc = p.returncode
    return rc, msg, rss / 1024.0, dt

def row(item, case, rc, msg, rss=None, dt=None, extra=""):
    r = f"{rss:.0f} MiB" if rss is not None else "-"
    t = f"{dt:.2f} s" if dt is not None else "-"
    print(f"| {item} | {case} | {rc} | {msg[:90]} | {r} | {t} | {extra} |", flush=True)

print("| item | case | exit | last stderr line | peak RSS | time | note |")
print("|---|---|---|---|---|---|---|")

# Fixtures.
bmp("img.bmp", 400, 300, 24, pixels=bytes(random.Random(1).randrange(256) for _ in range(400 * 300 * 3)))
with open("msg.txt", "wb") as f: f.write(b"HELLO WORLD")
with open("key.txt", "wb") as f: f.write(b"SECRET\n")
subprocess.run([cli, "hide", "img.bmp", "msg.txt", "--output", "cipher.bmp"], check=True, stdout=subprocess.DEVNULL)

# 1. Output checks.
full = open("/dev/full", "wb")
for name, args in [("reveal", ["reveal", "cipher.bmp"]), ("encrypt", ["encrypt", "--key", "K", "msg.txt"]),
                   ("info", ["info", "cipher.bmp"]), ("--help", ["--help"]),
                   ("hide", ["hide", "img.bmp", "msg.txt", "--output", "o1.bmp"])]:
    rc, msg, dt, _ = run(args, stdout=full)
    row(1, f"{name} >/dev/full", rc, msg)
closed = lambda: os.close(1)
rc, msg, dt, _ = run(["reveal", "cipher.bmp"], stdout=subprocess.DEVNULL, preexec=closed)
row(1, "reveal >&-", rc, msg)
r, w = os.pipe(); os.close(r)
ign = lambda: signal.signal(signal.SIGPIPE, signal.SIG_IGN)
rc, msg, dt, _ = run(["reveal", "cipher.bmp"], stdout=w, preexec=ign)
os.close(w)
row(1, "reveal, broken pipe, SIGPIPE ignored", rc, msg)

# 2. Text and key sizes.
with open("big.txt", "wb") as f: f.truncate(1 << 30)
rc, msg, rss, dt = rss_run(["hide", "img.bmp", "big.txt", "--output", "o2.bmp"])
row(2, "hide, 1 GiB text", rc, msg, rss, dt)
rc, msg, rss, dt = rss_run(["hide", "img.bmp", "/dev/zero", "--output", "o2.bmp"])
row(2, "hide, /dev/zero text (6 GiB address limit)", rc, msg, rss, dt)
rc, msg, rss, dt = rss_run(["encrypt", "--key-file", "/dev/zero", "msg.txt"])
row(2, "encrypt --key-file /dev/zero", rc, msg, rss, dt)
rc, msg, rss, dt = rss_run(["encrypt", "--key", "K", "big.txt"])
row(2, "encrypt, 1 GiB text", rc, msg, rss, dt)

# 3. FIFO as the image.
os.mkfifo("fifo.bmp")
for name, args in [("info", ["info", "fifo.bmp"]), ("reveal", ["reveal", "fifo.bmp"]), ("hide", ["hide", "fifo.bmp", "msg.txt", "--output", "o3.bmp"])]:
    rc, msg, dt, _ = run(args, timeout=5)
    row(3, f"{name} FIFO", rc, msg, None, dt)
rc, msg, dt, _ = run(["hide", "img.bmp", "-", "--output", "o3b.bmp"], stdin=open("msg.txt", "rb"))
row(3, "hide, text from a pipe", rc, msg, None, dt)

# 4. Decompression bombs.
rle = (b"\xff\x01" * 64 + b"\x00\x00") * 16384  # runs of 255, end of line: every line filled
bmp("rle8.bmp", 16384, 16384, 8, compression=1, pixels=rle)
bmp("rle8sparse.bmp", 16384, 16384, 8, compression=1, pixels=b"\x00" * len(rle), size=4096)
with open("rle8sparse.bmp", "r+b") as f: f.truncate(14 + 40 + 1024 + len(rle))
bmp("pal1sparse.bmp", 16384, 16384, 1)
bmp("small8huge.bmp", 100, 100, 8, size=(4 << 30) - 4096)
bmp("big8.bmp", 8000, 8000, 8)
for f, label in [("rle8.bmp", "RLE8 2 MiB, 16384x16384"), ("rle8sparse.bmp", "RLE8 sparse, 16384x16384"),
                 ("pal1sparse.bmp", "1-bit 2^28 pixels, sparse"), ("small8huge.bmp", "100x100 8-bit in a 4 GiB sparse file"),
                 ("big8.bmp", "8000x8000 8-bit (hide: not 24 bit)")]:
    for cmd in (["info", f], ["reveal", f], ["hide", f, "msg.txt", "--output", "o4.bmp"]):
        rc, msg, rss, dt = rss_run(cmd)
        row(4, f"{cmd[0]} {label}", rc, msg, rss, dt, f"{os.stat(f).st_blocks * 512 // 1024} KiB on disk")

# 5. Temporaries after kills (named route forced by bindfs; ext4 kill between naming and rename is by chance).
def leftovers(d):
    return [p for p in os.listdir(d) if p.startswith(".")]
bmp("kill.bmp", 3000, 3000, 24)
src = os.path.join(work, "fuse-src"); mnt = os.path.join(work, "fuse")
os.makedirs(src); os.makedirs(mnt)
if subprocess.run(["bindfs", src, mnt]).returncode == 0:
    try:
        for fs, d in [("bindfs (FUSE)", mnt), ("ext4", os.path.join(work, "ext4dir"))]:
            os.makedirs(d, exist_ok=True)
            rng = random.Random(5)
            kills = 0
            for i in range(20):
                p = subprocess.Popen([cli, "hide", "kill.bmp", "msg.txt", "--output", os.path.join(d, "out.bmp")],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                time.sleep(rng.uniform(0.0, 0.08))
                p.send_signal(signal.SIGKILL); p.wait()
                kills += p.returncode == -9
            left = leftovers(d)
            # One clean save afterwards: does it clear what the kills left?
            rc = subprocess.run([cli, "hide", "kill.bmp", "msg.txt", "--output", os.path.join(d, "out.bmp")],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
            row(5, f"20 kills during hide on {fs}", rc, "", None, None,
                f"{kills} killed; {len(left)} temporaries left; {len(leftovers(d))} after the next save")
    finally:
        subprocess.run(["fusermount3", "-u", mnt])

# 6. Unnamed file that cannot be named.
env = dict(os.environ, LD_PRELOAD=shim)
rc, msg, dt, _ = run(["hide", "img.bmp", "msg.txt", "--output", "o6.bmp"], env=env)
row(6, "hide with every linkat failing", rc, msg, None, dt, "output written" if os.path.exists("o6.bmp") else "no output")

# 7. --output naming an input.
for name, target in [("TEXTFILE", "t7.txt"), ("key file", "k7.txt")]:
    with open("t7.txt", "wb") as f: f.write(b"HELLO")
    with open("k7.txt", "wb") as f: f.write(b"KEY\n")
    before = open(target, "rb").read()
    rc, msg, dt, _ = run(["hide", "img.bmp", "t7.txt", "--key-file", "k7.txt", "--output", target])
    row(7, f"--output is the {name}", rc, msg, None, None, "replaced" if open(target, "rb").read() != before else "kept")

# 8. Keys.
open("empty.key", "wb").close()
with open("second.key", "wb") as f: f.write(b"\nSECRET\n")
for label, args, stdin in [("empty key file", ["encrypt", "--key-file", "empty.key", "msg.txt"], None),
                           ("key on the second line", ["encrypt", "--key-file", "second.key", "msg.txt"], None),
                           ("--key-file - with text -", ["encrypt", "--key-file", "-", "-"], open("msg.txt", "rb")),
                           ("info --key-file missing", ["info", "cipher.bmp", "--key-file", "nope.key"], None)]:
    rc, msg, dt, out = run(args, stdin=stdin)
    row(8, label, rc, msg, None, None, f"stdout {out[:20]!r}")

# 9. Full disk on another file system.
tm = os.path.join(work, "tiny")
os.makedirs(tm)
if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=200k", "tmpfs", tm]).returncode == 0:
    try:
        rc, msg, dt, _ = run(["hide", "img.bmp", "msg.txt", "--output", os.path.join(tm, "o9.bmp")])
        row(9, "hide to a full tmpfs", rc, msg, None, None, f"{len(os.listdir(tm))} files left")
    finally:
        subprocess.run(["umount", tm])
print(f"\n(work folder {work})")
