"""Classic detectors of lowest-bit embedding, written from their papers. Each takes a picture as a
(height, width, 3) uint8 array and gives one score: higher means more likely a carrier.

- chi-square attack: Westfeld and Pfitzmann, "Attacks on steganographic systems" (1999);
- RS analysis: Fridrich, Goljan and Du, "Reliable detection of LSB steganography in color and
  grayscale images" (2001);
- sample pairs: Dumitrescu, Wu and Wang, "Detection of LSB steganography via sample pair
  analysis" (2003);
- weighted stego: Fridrich and Goljan (2004) in the form of Ker and Böhme, "Revisiting weighted
  stego-image steganalysis" (2008): their predictor and moderated weights, no bias correction;
- calibrated HCF centre of mass: Ker, "Steganalysis of LSB matching in grayscale images" (2005),
  per colour channel and on the adjacency histogram, calibrated by 2x2 downsampling.
The first four look for the pairs-of-values signature of replacing the lowest bit; the last is
the one aimed at +-1 embedding."""
import math

import numpy as np


def _log_gamma_pq(a, x):
    """Logarithms of the regularised incomplete gamma functions P(a, x) and Q(a, x) = 1 - P,
    in log space so that neither saturates at 0 or 1."""
    if x <= 0:
        return 0.0 if a <= 0 else -math.inf, 0.0
    log_lead = -x + a * math.log(x) - math.lgamma(a)
    if x < a + 1:
        term = total = 1.0 / a
        n = a
        while abs(term) > abs(total) * 1e-15:
            n += 1
            term *= x / n
            total += term
        log_p = log_lead + math.log(total)
        return log_p, math.log1p(-math.exp(log_p)) if log_p < -1e-300 else -math.inf
    # Continued fraction for Q (modified Lentz), where the series would converge slowly.
    tiny = 1e-300
    b = x + 1 - a
    c, d = 1 / tiny, 1 / b
    h = d
    for i in range(1, 100000):
        an = -i * (i - a)
        b += 2
        d = an * d + b
        d = tiny if abs(d) < tiny else d
        c = b + an / c
        c = tiny if abs(c) < tiny else c
        d = 1 / d
        delta = d * c
        h *= delta
        if abs(delta - 1) < 1e-15:
            break
    log_q = log_lead + math.log(h)
    return (math.log1p(-math.exp(log_q)) if log_q < -1e-300 else -math.inf), log_q


def chi_square_score(values):
    """The chi-square attack's probability of embedding p = 1 - CDF of chi-square, with the pairs
    of values (2k, 2k+1) expected at their means and categories of fewer than 5 expected left
    out; given as log(p / (1 - p)), which ranks as p does without ties at 0 and 1."""
    h = np.bincount(values.ravel(), minlength=256).astype(np.float64)
    even, odd = h[0::2], h[1::2]
    expected = (even + odd) / 2
    keep = expected >= 5
    k = int(keep.sum())
    if k < 2:
        return 0.0
    chi = float((((even - expected) ** 2) / np.where(keep, expected, 1))[keep].sum())
    log_p, log_q = _log_gamma_pq((k - 1) / 2, chi / 2)
    return log_q - log_p


def chi_whole(img):
    return chi_square_score(img)


def chi_strips(img, width=4):
    """Largest score over strips of `width` columns and of `width` rows, each over all
    three channels: a message written in order from one edge shows in its first strips."""
    h, w, _ = img.shape
    best = -math.inf
    for x in range(0, w - width + 1, width):
        best = max(best, chi_square_score(img[:, x : x + width]))
    for y in range(0, h - width + 1, width):
        best = max(best, chi_square_score(img[y : y + width]))
    return best


def _smaller_root(a, b, c):
    if abs(a) < 1e-15:
        return -c / b if abs(b) > 1e-15 else 0.0
    disc = b * b - 4 * a * c
    if disc < 0:
        return -b / (2 * a)
    s = math.sqrt(disc)
    r1, r2 = (-b + s) / (2 * a), (-b - s) / (2 * a)
    return r1 if abs(r1) < abs(r2) else r2


def _rs_counts(groups):
    """Shares of regular and singular groups under the mask 0110 and its negative."""
    def smoothness(g):
        return np.abs(np.diff(g, axis=1)).sum(axis=1)

    base = smoothness(groups)
    pos, neg = groups.copy(), groups.copy()
    pos[:, 1:3] ^= 1  # F1: 2k <-> 2k+1
    neg[:, 1:3] = ((neg[:, 1:3] + 1) ^ 1) - 1  # F-1: 2k-1 <-> 2k
    fp, fn = smoothness(pos), smoothness(neg)
    return np.mean(fp > base), np.mean(fp < base), np.mean(fn > base), np.mean(fn < base)


def rs(img):
    """RS estimate of the share of values carrying a message (pooled over the channels)."""
    h, w, _ = img.shape
    chans = np.moveaxis(img, 2, 0).astype(np.int16)[:, :, : w // 4 * 4]
    groups = chans.reshape(-1, 4)
    rm, sm, rn, sn = _rs_counts(groups)
    rm1, sm1, rn1, sn1 = _rs_counts(groups ^ 1)
    d0, d1, dn0, dn1 = rm - sm, rm1 - sm1, rn - sn, rn1 - sn1
    x = _smaller_root(2 * (d1 + d0), dn0 - dn1 - d1 - 3 * d0, d0 - dn0)
    return x / (x - 0.5) if abs(x - 0.5) > 1e-12 else 1.0


def spa(img):
    """Sample pairs estimate over horizontally and vertically adjacent values of each channel."""
    c = np.moveaxis(img, 2, 0).astype(np.int16)
    u = np.concatenate([c[:, :, :-1].ravel(), c[:, :-1, :].ravel()])
    v = np.concatenate([c[:, :, 1:].ravel(), c[:, 1:, :].ravel()])
    v_even = (v & 1) == 0
    x = np.count_nonzero((v_even & (u < v)) | (~v_even & (u > v)))
    y_mask = (v_even & (u > v)) | (~v_even & (u < v))
    y = np.count_nonzero(y_mask)
    z = np.count_nonzero(u == v)
    wpairs = np.count_nonzero(y_mask & ((u >> 1) == (v >> 1)))
    p_total = u.size
    return _smaller_root((wpairs + z) / 2, 2 * x - p_total, y - x)


def _ws_terms(img):
    """Per interior value: the weight and 2 (s - s with its lowest bit flipped)(s - predicted),
    with Ker and Böhme's predictor [-1 2 -1; 2 0 2; -1 2 -1] / 4 and moderated weights
    1 / (5 + variance of the 8 neighbours). Shapes (3, height - 2, width - 2)."""
    s = np.moveaxis(img, 2, 0).astype(np.float64)
    centre = s[:, 1:-1, 1:-1]
    n = [s[:, 1 + dy : s.shape[1] - 1 + dy, 1 + dx : s.shape[2] - 1 + dx]
         for dy in (-1, 0, 1) for dx in (-1, 0, 1) if (dy, dx) != (0, 0)]
    corners = n[0] + n[2] + n[5] + n[7]
    edges = n[1] + n[3] + n[4] + n[6]
    predicted = (2 * edges - corners) / 4
    weights = 1.0 / (5.0 + np.stack(n).var(axis=0))
    flip = np.where(centre.astype(np.int64) & 1, 1.0, -1.0)
    return weights, 2 * flip * (centre - predicted)


def ws(img):
    """Weighted stego estimate of the share of values carrying a message."""
    w, t = _ws_terms(img)
    return float(np.sum(w * t) / np.sum(w))


def ws_strips(img, width=8):
    """Largest weighted stego estimate over strips of `width` columns and of `width` rows (not
    one of the classic attacks: a strip scan that a message written from one edge cannot hide from)."""
    w, t = _ws_terms(img)
    wt = w * t
    cols_w, cols_t = w.sum(axis=(0, 1)), wt.sum(axis=(0, 1))
    rows_w, rows_t = w.sum(axis=(0, 2)), wt.sum(axis=(0, 2))
    best = -math.inf
    for cw, ct in ((cols_w, cols_t), (rows_w, rows_t)):
        k = cw.size // width * width
        est = ct[:k].reshape(-1, width).sum(1) / cw[:k].reshape(-1, width).sum(1)
        best = max(best, float(est.max()))
    return best


def _downsample(channel):
    h, w = channel.shape[0] // 2 * 2, channel.shape[1] // 2 * 2
    c = channel[:h, :w].astype(np.int32)
    return ((c[0::2, 0::2] + c[1::2, 0::2] + c[0::2, 1::2] + c[1::2, 1::2]) // 4).astype(np.uint8)


def _com_1d(channel):
    hcf = np.abs(np.fft.rfft(np.bincount(channel.ravel(), minlength=256).astype(np.float64)))
    return float(np.dot(np.arange(hcf.size), hcf) / hcf.sum())


def _com_2d(channel):
    a = channel[:, :-1].astype(np.int32) * 256 + channel[:, 1:]
    hist = np.bincount(a.ravel(), minlength=65536).reshape(256, 256).astype(np.float64)
    hcf = np.abs(np.fft.fft2(hist))[:129, :129]
    k = np.arange(129)
    return float(np.sum((k[:, None] + k[None, :]) * hcf) / hcf.sum())


def hcf_1d(img):
    """1 - mean over channels of C(H) / C(H of the 2x2-downsampled channel): embedding lowers
    the picture's centre of mass more than its downsampled copy's."""
    ratios = [_com_1d(img[:, :, c]) / _com_1d(_downsample(img[:, :, c])) for c in range(3)]
    return 1.0 - float(np.mean(ratios))


def hcf_2d(img):
    """As hcf_1d, on the histogram of horizontally adjacent pairs."""
    ratios = [_com_2d(img[:, :, c]) / _com_2d(_downsample(img[:, :, c])) for c in range(3)]
    return 1.0 - float(np.mean(ratios))


DETECTORS = {
    "chi-square, whole": chi_whole,
    "chi-square, strips (max)": chi_strips,
    "RS": rs,
    "SPA": spa,
    "WS": ws,
    "WS, strips (max)": ws_strips,
    "HCF-COM, channels": hcf_1d,
    "HCF-COM, adjacency": hcf_2d,
}


def scores(img):
    return {name: f(img) for name, f in DETECTORS.items()}
