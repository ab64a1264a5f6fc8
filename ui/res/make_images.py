#!/usr/bin/env python3
"""Draws the window framework's own images and writes them beside this script.

  program.ico             the program's icon (16, 20, 24, 32, 48 pixels)
  button_close_<s>.bmp    frame strips of the square "close" button
  button_help_<s>.bmp     frame strips of the square "help" button

<s> is the screen scale in percent (100, 125, 150, 200, 300). A strip holds
the frames normal, pressed, hot and focus side by side, with a second row of
masks below (black where the frame is drawn, white where the form shows
through); the focus frame is only the ring laid over the others.

Plain Python, no packages: shapes are signed-distance functions sampled 4 x 4
times per pixel. Run it again after changing a shape; the outputs are kept in
the repository so that the build needs no Python.
"""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
SCALES = [100, 125, 150, 200, 300]
ICON_SIZES = [16, 20, 24, 32, 48]
SS = 4  # samples per pixel in each direction


def clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


def lerp(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(len(a)))


def hexrgb(h):
    return ((h >> 16) & 255, (h >> 8) & 255, h & 255)


# ---- signed distances (negative inside) ----

def sd_round_rect(x, y, x0, y0, x1, y1, r):
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - r, (y1 - y0) / 2 - r
    qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
    outside = math.hypot(max(qx, 0), max(qy, 0))
    return outside + min(max(qx, qy), 0) - r


def sd_capsule(x, y, ax, ay, bx, by, r):
    px, py, dx, dy = x - ax, y - ay, bx - ax, by - ay
    h = clamp((px * dx + py * dy) / (dx * dx + dy * dy))
    return math.hypot(px - dx * h, py - dy * h) - r


def sd_circle(x, y, cx, cy, r):
    return math.hypot(x - cx, y - cy) - r


def sd_triangle(x, y, pts):
    # Convex polygon, points in clockwise order on screen (y down).
    d = -1e9
    n = len(pts)
    for i in range(n):
        ax, ay = pts[i]
        bx, by = pts[(i + 1) % n]
        ex, ey = bx - ax, by - ay
        ln = math.hypot(ex, ey)
        nx, ny = ey / ln, -ex / ln
        d = max(d, (x - ax) * nx + (y - ay) * ny)
    return d


def coverage(fn, px, py):
    """Fraction of pixel (px, py) inside the shape fn(x, y) < 0."""
    hit = 0
    for j in range(SS):
        for i in range(SS):
            if fn(px + (i + 0.5) / SS, py + (j + 0.5) / SS) < 0:
                hit += 1
    return hit / (SS * SS)


# ---- the program icon ----

def draw_program_icon(n):
    """RGBA rows (top first) of the n x n program icon: a blue rounded tile
    with a white play mark and two film perforation rows."""
    u = n / 16.0
    top, bottom = hexrgb(0x3A86E8), hexrgb(0x1B4A9C)
    rows = []
    for y in range(n):
        row = []
        for x in range(n):
            tile = coverage(lambda a, b: sd_round_rect(a, b, 0.5 * u, 0.5 * u, n - 0.5 * u,
                                                       n - 0.5 * u, 3.0 * u), x, y)
            colour = lerp(top, bottom, y / max(n - 1, 1))
            # Perforations along the top and bottom edge.
            holes = 0.0
            for k in range(4):
                cx = (2.6 + k * 3.6) * u
                for cy in (2.2 * u, n - 2.2 * u):
                    holes = max(holes, coverage(
                        lambda a, b, cx=cx, cy=cy: sd_round_rect(a, b, cx - 0.8 * u, cy - 0.6 * u,
                                                                 cx + 0.8 * u, cy + 0.6 * u,
                                                                 0.3 * u), x, y))
            colour = lerp(colour, hexrgb(0xBFD8FA), holes * 0.9)
            play = coverage(lambda a, b: sd_triangle(a, b, [(5.6 * u, 4.6 * u),
                                                            (11.8 * u, 8.0 * u),
                                                            (5.6 * u, 11.4 * u)]) + 0.25 * u,
                            x, y)
            colour = lerp(colour, (255, 255, 255), play)
            row.append((colour[0], colour[1], colour[2], tile * 255))
        rows.append(row)
    return rows


def ico_entry(rows):
    n = len(rows)
    header = struct.pack('<IiiHHIIiiII', 40, n, n * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    for row in reversed(rows):
        for r, g, b, a in row:
            pixels += bytes((int(round(b)), int(round(g)), int(round(r)), int(round(a))))
    stride = ((n + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(stride)
        for x, (_, _, _, a) in enumerate(row):
            if a < 128:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + pixels + mask


def write_ico(path, images):
    data = [ico_entry(rows) for rows in images]
    out = bytearray(struct.pack('<HHH', 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for rows, blob in zip(images, data):
        n = len(rows)
        out += struct.pack('<BBBBHHII', n % 256, n % 256, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
    for blob in data:
        out += blob
    with open(path, 'wb') as f:
        f.write(out)


# ---- button strips ----

LOOKS = {
    # fill top, fill bottom, border, glyph
    'normal': (0xFDFDFD, 0xE3E7EC, 0x99A2AD, 0x3A4654),
    'pressed': (0xD3D9E1, 0xE9ECF0, 0x6C7886, 0x26313D),
    'hot': (0xFFFFFF, 0xD9E9FB, 0x3C83D6, 0x1E5FAF),
}


def glyph_close(w):
    a, b, t = 0.34 * w, 0.66 * w, 0.055 * w
    return lambda x, y: min(sd_capsule(x, y, a, a, b, b, t), sd_capsule(x, y, b, a, a, b, t))


def glyph_help(w):
    return lambda x, y: min(sd_circle(x, y, 0.5 * w, 0.31 * w, 0.075 * w),
                            sd_capsule(x, y, 0.5 * w, 0.46 * w, 0.5 * w, 0.70 * w, 0.06 * w))


def draw_frame(w, look, glyph, shift):
    """(image rows, mask rows) of one w x w frame."""
    r = 0.18 * w
    fill_top, fill_bottom, border, ink = (hexrgb(c) for c in LOOKS[look])
    outer = lambda x, y: sd_round_rect(x, y, 0.5, 0.5, w - 0.5, w - 0.5, r)
    g = glyph(w)
    image, mask = [], []
    bw = max(1.0, w / 24.0)
    for y in range(w):
        irow, mrow = [], []
        for x in range(w):
            inside = coverage(outer, x, y)
            if inside < 0.5:
                irow.append((0, 0, 0))
                mrow.append((255, 255, 255))
                continue
            colour = lerp(fill_top, fill_bottom, y / max(w - 1, 1))
            # Border: the band within bw of the edge, anti-aliased inward.
            edge = coverage(lambda a, b: -(outer(a, b) + bw), x, y)
            colour = lerp(colour, border, edge)
            ink_cov = coverage(lambda a, b: g(a - shift, b - shift), x, y)
            colour = lerp(colour, ink, ink_cov)
            irow.append(colour)
            mrow.append((0, 0, 0))
        image.append(irow)
        mask.append(mrow)
    return image, mask


def draw_focus(w):
    """The focus ring: drawn only on the ring, transparent elsewhere."""
    inset = max(2.0, w / 10.0)
    t = max(1.0, w / 24.0)
    r = 0.12 * w
    ring = lambda x, y: abs(sd_round_rect(x, y, inset, inset, w - inset, w - inset, r)) - t / 2
    colour = hexrgb(0x3C83D6)
    image, mask = [], []
    for y in range(w):
        irow, mrow = [], []
        for x in range(w):
            if coverage(ring, x, y) >= 0.5:
                irow.append(colour)
                mrow.append((0, 0, 0))
            else:
                irow.append((0, 0, 0))
                mrow.append((255, 255, 255))
        image.append(irow)
        mask.append(mrow)
    return image, mask


def write_bmp(path, rows):
    h, w = len(rows), len(rows[0])
    stride = (w * 3 + 3) & ~3
    pixels = bytearray()
    for row in reversed(rows):
        line = bytearray()
        for r, g, b in row:
            line += bytes((int(round(b)), int(round(g)), int(round(r))))
        line += bytes(stride - len(line))
        pixels += line
    header = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, 'wb') as f:
        f.write(struct.pack('<2sIHHI', b'BM', 14 + 40 + len(pixels), 0, 0, 54))
        f.write(header)
        f.write(pixels)


def write_strip(path, w, glyph):
    frames = [draw_frame(w, 'normal', glyph, 0), draw_frame(w, 'pressed', glyph, max(1, w // 24)),
              draw_frame(w, 'hot', glyph, 0), draw_focus(w)]
    rows = []
    for part in (0, 1):  # images, then masks
        for y in range(w):
            row = []
            for f in frames:
                row += f[part][y]
            rows.append(row)
    write_bmp(path, rows)


def main():
    write_ico(os.path.join(HERE, 'program.ico'), [draw_program_icon(n) for n in ICON_SIZES])
    for s in SCALES:
        w = 24 * s // 100
        write_strip(os.path.join(HERE, 'button_close_%d.bmp' % s), w, glyph_close)
        write_strip(os.path.join(HERE, 'button_help_%d.bmp' % s), w, glyph_help)


if __name__ == '__main__':
    main()
