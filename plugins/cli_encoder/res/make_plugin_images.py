#!/usr/bin/env python3
"""Draws the command-line encoder plug-in's images and writes them beside
this script:

  help_normal.ico, help_pressed.ico, help_hot.ico   the help button's looks
      (20, 25, 30, 40 and 60 pixels: one size for each screen scale)
  channels_leave.ico, bits.ico, bits_leave.ico, mono.ico, stereo.ico,
  channels3.ico, channels4.ico, surround.ico, frequency.ico
      the generic page's list icons (16 and 32 pixels)
  generic_banner.bmp    the generic page's 137 x 19 picture
  ../encoders/MP4 (H264)/icon.ico   the icon installed beside that encoder

Plain Python, no packages; the outputs are kept in the repository.
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(HERE, '..', '..', '..', 'ui', 'res'))
from make_images import (coverage, hexrgb, lerp, sd_capsule, sd_circle,  # noqa: E402
                         sd_round_rect, write_bmp, write_ico)

HELP_SIZES = [20, 25, 30, 40, 60]
LIST_SIZES = [16, 32]


def render(n, background, layers):
    """RGBA rows: background(x, y) -> (rgb, alpha) or None, then each layer
    (distance function, colour) blended over it."""
    rows = []
    for y in range(n):
        row = []
        for x in range(n):
            base = background(x, y) if background else None
            colour, alpha = (base if base else ((0, 0, 0), 0.0))
            for fn, ink in layers:
                c = coverage(fn, x, y)
                if c <= 0:
                    continue
                colour = lerp(colour, ink, c) if alpha > 0 else ink
                alpha = max(alpha, c)
            row.append((colour[0], colour[1], colour[2], alpha * 255))
        rows.append(row)
    return rows


def help_icon(n, look):
    top, bottom, ring, ink = {
        'normal': (0xFFFFFF, 0xDCE6F2, 0x5B7FA8, 0x1F4E8C),
        'pressed': (0xC9D6E6, 0xE6ECF3, 0x3E5F86, 0x163B6B),
        'hot': (0xFFFFFF, 0xCFE4FB, 0x2F7BD8, 0x1360C2),
    }[look]
    u = n / 20.0
    shift = u if look == 'pressed' else 0.0
    outer = lambda x, y: sd_circle(x, y, n / 2.0 + shift, n / 2.0 + shift, n / 2.0 - 1.0)
    inner = lambda x, y: outer(x, y) + max(1.0, 1.2 * u)

    def back(x, y):
        c = coverage(outer, x, y)
        if c <= 0:
            return None
        fill = lerp(hexrgb(top), hexrgb(bottom), y / max(n - 1, 1))
        return lerp(hexrgb(ring), fill, coverage(inner, x, y)), c

    cx, cy = n / 2.0 + shift, n / 2.0 + shift
    r = 3.2 * u
    t = 1.05 * u

    def hook(x, y):
        # The question mark's bow: the upper part of a ring, then its stem.
        dx, dy = x - cx, y - (cy - 2.2 * u)
        d = abs(math.hypot(dx, dy) - r) - t
        if dy > 0 and dx < 0:
            d = max(d, 1e9)
        stem = sd_capsule(x, y, cx + 0.2 * u, cy + 1.0 * u, cx, cy + 2.6 * u, t)
        return min(d, stem) if not (dy > 0.5 * r and dx < 0) else stem

    dot = lambda x, y: sd_circle(x, y, cx, cy + 5.6 * u, 1.25 * u)
    return render(n, back, [(hook, hexrgb(ink)), (dot, hexrgb(ink))])


def speaker(cx, cy, s):
    body = lambda x, y: sd_round_rect(x, y, cx - 2.2 * s, cy - 1.6 * s, cx - 0.6 * s, cy + 1.6 * s, 0.3 * s)
    cone = lambda x, y: max(sd_round_rect(x, y, cx - 0.9 * s, cy - 3.4 * s, cx + 2.2 * s, cy + 3.4 * s, 0.2 * s),
                            (abs(y - cy) - (x - cx + 1.2 * s) * 1.1) * 0.7)
    return lambda x, y: min(body(x, y), cone(x, y))


def list_icon(n, kind):
    s = n / 16.0
    blue, grey, green = hexrgb(0x1F5FAF), hexrgb(0x7A8290), hexrgb(0x2E7D32)
    if kind == 'frequency':
        def wave(x, y):
            best = 1e9
            for i in range(24):
                a = 1.0 * s + i * (n - 2.0 * s) / 24.0
                b = a + (n - 2.0 * s) / 24.0
                ya = n / 2.0 - 4.5 * s * math.sin((a - s) / (n - 2 * s) * 4 * math.pi)
                yb = n / 2.0 - 4.5 * s * math.sin((b - s) / (n - 2 * s) * 4 * math.pi)
                best = min(best, sd_capsule(x, y, a, ya, b, yb, 0.8 * s))
            return best
        return render(n, None, [(wave, blue)])
    if kind in ('bits', 'bits_leave'):
        colour = grey if kind == 'bits_leave' else green
        heights = [4, 9, 13, 7, 11, 5] if kind == 'bits' else [3, 3, 3, 3, 3, 3]
        bars = []
        for i, h in enumerate(heights):
            x0 = 1.5 * s + i * 2.2 * s
            bars.append((lambda x0, h: lambda x, y: sd_round_rect(
                x, y, x0, n - 1.5 * s - h * s, x0 + 1.6 * s, n - 1.5 * s, 0.3 * s))(x0, h))
        return render(n, None, [(lambda x, y: min(b(x, y) for b in bars), colour)])
    if kind == 'channels_leave':
        dash = lambda x, y: sd_capsule(x, y, 4 * s, n / 2.0, n - 4 * s, n / 2.0, 1.1 * s)
        ring = lambda x, y: abs(sd_circle(x, y, n / 2.0, n / 2.0, 6.5 * s)) - 0.7 * s
        return render(n, None, [(ring, grey), (dash, grey)])
    count = {'mono': 1, 'stereo': 2, 'channels3': 3, 'channels4': 4, 'surround': 5}[kind]
    layers = []
    spots = {1: [(8, 8)], 2: [(5, 8), (11.5, 8)], 3: [(5, 5), (11.5, 5), (8, 11.5)],
             4: [(5, 5), (11.5, 5), (5, 11.5), (11.5, 11.5)],
             5: [(4.5, 4.5), (11.5, 4.5), (8, 8), (4.5, 11.5), (11.5, 11.5)]}[count]
    size = 1.0 if count == 1 else 0.62 if count <= 2 else 0.5
    for cx, cy in spots:
        layers.append((speaker(cx * s, cy * s, size * s * 2.0 if count == 1 else size * s * 1.6), blue))
    return render(n, None, layers)


def encoder_icon(n):
    s = n / 16.0
    frame = lambda x, y: sd_round_rect(x, y, 1.0 * s, 2.5 * s, n - 1.0 * s, n - 2.5 * s, 1.4 * s)

    def back(x, y):
        c = coverage(frame, x, y)
        if c <= 0:
            return None
        return lerp(hexrgb(0x2B3645), hexrgb(0x11161F), y / max(n - 1, 1)), c

    holes = []
    for i in range(4):
        hx = 3.0 * s + i * 3.4 * s
        for hy in (3.9 * s, n - 3.9 * s):
            holes.append((lambda hx, hy: lambda x, y: sd_round_rect(
                x, y, hx - 0.7 * s, hy - 0.55 * s, hx + 0.7 * s, hy + 0.55 * s, 0.2 * s))(hx, hy))
    play = lambda x, y: max(x - 10.6 * s, (abs(y - n / 2.0) - (x - 6.0 * s) * 0.62) * 0.85, 6.0 * s - x)
    return render(n, back, [(lambda x, y: min(h(x, y) for h in holes), hexrgb(0xE8EDF3)),
                            (play, hexrgb(0x45B36B))])


def banner():
    w, h = 137, 19
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            colour = lerp(hexrgb(0xF4F7FB), hexrgb(0xDCE4EE), y / (h - 1))
            phase = x / 137.0 * 6 * math.pi
            wy = h / 2.0 - 5.5 * math.sin(phase) * (0.4 + 0.6 * x / w)
            d = abs(y - wy) - 0.9
            colour = lerp(colour, hexrgb(0x2F6FBF), max(0.0, min(1.0, 0.5 - d)))
            if y == 0 or y == h - 1 or x == 0 or x == w - 1:
                colour = hexrgb(0xA9B4C2)
            row.append(colour)
        rows.append(row)
    return rows


def main():
    for look in ('normal', 'pressed', 'hot'):
        write_ico(os.path.join(HERE, 'help_%s.ico' % look), [help_icon(n, look) for n in HELP_SIZES])
    for kind in ('channels_leave', 'bits', 'bits_leave', 'mono', 'stereo', 'channels3',
                 'channels4', 'surround', 'frequency'):
        write_ico(os.path.join(HERE, kind + '.ico'), [list_icon(n, kind) for n in LIST_SIZES])
    write_ico(os.path.join(HERE, '..', 'encoders', 'MP4 (H264)', 'icon.ico'), [encoder_icon(n) for n in (16, 20, 24, 32, 48)])
    write_bmp(os.path.join(HERE, 'generic_banner.bmp'), banner())


if __name__ == '__main__':
    main()
