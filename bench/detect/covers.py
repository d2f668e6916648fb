"""Cover pictures: photographs from Debian packages, block-averaged by 4 (which washes out their
JPEG blocks and leaves camera noise in the lowest bits), cut into 256x256 and 512x512 tiles and
written as 24-bit BMPs. Also the flat pictures that the flatness measure must flag."""
import os

import numpy as np
from PIL import Image, ImageDraw, ImageFont

import bmp

SKIMAGE = "/usr/lib/python3/dist-packages/skimage/data"
MATE = "/usr/share/backgrounds/mate"
LOMIRI = "/usr/share/backgrounds"

# (package, file, licence). Colour photographs only: renders, drawings and grey pictures are left out.
SOURCES = [
    ("mate-backgrounds", f"{MATE}/nature/{n}", "GPL-2+")
    for n in ("Aqua.jpg", "Blinds.jpg", "Dune.jpg", "FreshFlower.jpg", "Garden.jpg", "GreenMeadow.jpg",
              "LadyBird.jpg", "RainDrops.jpg", "Storm.jpg", "TwoWings.jpg", "Wood.jpg", "YellowFlower.jpg")
] + [
    ("lomiri-wallpapers-16.04", f"{LOMIRI}/{n}", lic)
    for n, lic in (
        ("Bridge_by_Sander_Klootwijk.jpg", "CC-BY-SA-4.0"),
        ("Dragonfly_by_Bolly.jpg", "CC-BY-SA-4.0"),
        ("Picture_0B_by_freespace.jpg", "CC-BY-4.0"),
        ("Picture_1A_by_freespace.jpg", "CC-BY-4.0"),
        ("Wine_by_Jakkub_Mede.jpg", "CC-BY-4.0"),
        ("aitzgorri_by_Aitzol_Berasategi.jpg", "CC-BY-4.0"),
        ("analogpattern_by_Peter_Nerlich.jpg", "CC-BY-SA-4.0"),
        ("free_by_Peter_Nerlich.jpg", "CC-BY-SA-4.0"),
        ("friends_by_Aitzol_Berasategi.jpg", "CC-BY-4.0"),
        ("greentock_by_Peter_Nerlich.jpg", "CC-BY-SA-4.0"),
        ("life_by_Aitzol_Berasategi.jpg", "CC-BY-4.0"),
        ("picosdeeuropa_by_Aitzol_Berasategi.jpg", "CC-BY-4.0"),
        ("seeding_by_Clements_Engelhardt.jpg", "CC0-1.0"),
        ("sunset_by_Aitzol_Berasategi.jpg", "CC-BY-4.0"),
    )
] + [
    ("lomiri-wallpapers-20.04", f"{LOMIRI}/Kleiber_by_Lukas_Baubkus.jpg", "CC-BY-SA-3.0"),
    ("python3-skimage", f"{SKIMAGE}/retina.jpg", "CC0-1.0"),
]
# Too small for a 256x256 tile after block averaging by 4; they are measured for flatness only.
SMALL_PHOTOS = [
    ("python3-skimage", f"{SKIMAGE}/{n}", lic)
    for n, lic in (("astronaut.png", "public domain (NASA)"), ("chelsea.png", "CC0-1.0"),
                   ("coffee.png", "CC0-1.0"), ("motorcycle_left.png", "Middlebury 2014 stereo set"),
                   ("rocket.jpg", "public domain (SpaceX)"), ("hubble_deep_field.jpg", "public domain (NASA)"))
]
FACTOR = 4
TILE_SIZES = (256, 512)


def load_rgb(path):
    with Image.open(path) as im:
        return np.asarray(im.convert("RGB"))


def block_average(rgb, factor):
    h, w = rgb.shape[0] // factor * factor, rgb.shape[1] // factor * factor
    blocks = rgb[:h, :w].reshape(h // factor, factor, w // factor, factor, 3).astype(np.float64)
    return np.floor(blocks.mean(axis=(1, 3)) + 0.5).astype(np.uint8)


def grid(h, w, size):
    """Tile origins of a centred grid: the borders of a photograph are the likeliest to be vignetted."""
    y0, x0 = (h % size) // 2, (w % size) // 2
    return [(ty, tx, y0 + ty * size, x0 + tx * size) for ty in range(h // size) for tx in range(w // size)]


def make(cache):
    """Writes every tile once; returns [(path, size, source file)] in a fixed order."""
    os.makedirs(cache, exist_ok=True)
    made = []
    for package, path, _ in SOURCES:
        if not os.path.exists(path):
            raise SystemExit(f"detect: {path} is missing: install {package} (scripts/deps bench)")
        with Image.open(path) as im:
            w, h = im.size[0] // FACTOR, im.size[1] // FACTOR
        stem = os.path.splitext(os.path.basename(path))[0]
        picture = None
        for size in TILE_SIZES:
            for ty, tx, y, x in grid(h, w, size):
                out = os.path.join(cache, f"{stem}-{size}-{ty}-{tx}.bmp")
                if not os.path.exists(out):
                    if picture is None:
                        picture = block_average(load_rgb(path), FACTOR)
                    tile = picture[y : y + size, x : x + size, ::-1]
                    bmp.write(out + ".part", np.ascontiguousarray(tile))
                    os.replace(out + ".part", out)
                made.append((out, size, os.path.basename(path)))
    return made


def flat_pictures():
    """(name, BGR array, flat): synthetic pictures whose lowest bits are not noise (flat = True: the
    warning must fire) and other non-photographs from the packages, shown for comparison."""
    rng = np.random.default_rng(19)
    out = []
    flat = np.empty((512, 512, 3), np.uint8)
    flat[:] = (40, 120, 200)
    out.append(("flat colour 512x512", flat, True))

    x = np.linspace(0, 255, 640)
    ramp = np.stack([np.tile(x, (480, 1)), np.tile(x[::-1], (480, 1)), np.full((480, 640), 128.0)], -1)
    out.append(("horizontal colour ramp 640x480", np.floor(ramp + 0.5).astype(np.uint8), False))

    shot = Image.new("RGB", (1024, 768), (246, 245, 244))
    d = ImageDraw.Draw(shot)
    font = ImageFont.load_default()
    d.rectangle((0, 0, 1023, 31), fill=(48, 48, 52))
    d.text((12, 10), "report.txt - Editor", fill=(230, 230, 230), font=font)
    d.rectangle((0, 32, 199, 767), fill=(228, 228, 230))
    for i in range(30):
        d.text((12, 44 + 22 * i), f"folder {i:02d}", fill=(30, 30, 30), font=font)
    words = "the quick brown fox jumps over a lazy dog while numbers 0123456789 pass".split()
    for line in range(40):
        text = " ".join(words[(line * 3 + k) % len(words)] for k in range(12))
        d.text((216, 44 + 17 * line), text, fill=(20, 20, 20), font=font)
    for i in range(4):
        d.rounded_rectangle((700 + 75 * i, 720, 765 + 75 * i, 750), 6, fill=(53, 132, 228))
        d.text((712 + 75 * i, 729), "OK", fill=(255, 255, 255), font=font)
    out.append(("screenshot-like 1024x768 (flat panels, text)", np.asarray(shot)[:, :, ::-1].copy(), True))

    drawing = Image.new("RGB", (800, 600), (255, 255, 255))
    d = ImageDraw.Draw(drawing)
    for _ in range(40):
        x0, y0 = rng.integers(0, 700), rng.integers(0, 500)
        colour = tuple(int(c) for c in rng.integers(0, 256, 3))
        box = (x0, y0, x0 + rng.integers(20, 200), y0 + rng.integers(20, 200))
        if rng.random() < 0.5:
            d.ellipse(box, fill=colour, outline=(0, 0, 0), width=3)
        else:
            d.rectangle(box, fill=colour, outline=(0, 0, 0), width=2)
    for _ in range(15):
        d.line(tuple(int(v) for v in rng.integers(0, 800, 4)), fill=(0, 0, 0), width=4)
    # Anti-aliased edges, as a drawing program saves them.
    drawing = drawing.resize((1600, 1200), Image.NEAREST).resize((800, 600), Image.LANCZOS)
    out.append(("drawing 800x600 (filled shapes, anti-aliased)", np.asarray(drawing)[:, :, ::-1].copy(), True))

    for path, name, must in ((f"{SKIMAGE}/horse.png", "python3-skimage horse.png (silhouette drawing)", True),
                             (f"{MATE}/abstract/Flow.png", "mate-backgrounds abstract/Flow.png (vector drawing)", True),
                             (f"{MATE}/desktop/Stripes.png", "mate-backgrounds desktop/Stripes.png (render)", False),
                             (f"{SKIMAGE}/logo.png", "python3-skimage logo.png (fills textured from a photograph)", False),
                             (f"{MATE}/desktop/Ubuntu-Mate-Cold-no-logo.png",
                              "mate-backgrounds desktop/Ubuntu-Mate-Cold-no-logo.png (smooth render)", False),
                             (f"{SKIMAGE}/color.png", "python3-skimage color.png (synthetic colour wheel)", False)):
        out.append((name, load_rgb(path)[:, :, ::-1].copy(), must))
    return out


def equal_left_share(bgr, rows=256):
    """Share of pixels equal to their left neighbour in all three channels, over up to `rows`
    evenly spaced rows: what a picture alone tells of flat areas."""
    h = bgr.shape[0]
    picked = np.unique(np.arange(min(rows, h)) * h // min(rows, h))
    r = bgr[picked].astype(np.int16)
    same = np.all(r[:, 1:] == r[:, :-1], axis=2)
    return float(same.mean()) if same.size else 0.0
