#!/usr/bin/env python3
"""Draws the icons of the effect area's popup menu and writes them beside
this script.

  effect_remove.ico  a red cross ("Remove Selected")
  effect_save.ico    a disk ("Save")
  effect_load.ico    an open folder with an arrow ("Load")

Each holds the sizes 16, 20, 24, 32 and 48 pixels, 32-bit with alpha. Plain
Python, no packages; the outputs are kept in the repository.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(HERE, '..', '..', 'ui', 'res'))
from make_images import (ICON_SIZES, coverage, hexrgb, lerp, sd_capsule,  # noqa: E402
                         sd_round_rect, sd_triangle, write_ico)


def union(*fns):
    return lambda x, y: min(f(x, y) for f in fns)


def draw_remove(n):
    u = n / 16.0
    red_top, red_bottom = hexrgb(0xE5533D), hexrgb(0xA8261A)
    cross = union(lambda x, y: sd_capsule(x, y, 4 * u, 4 * u, 12 * u, 12 * u, 1.6 * u),
                  lambda x, y: sd_capsule(x, y, 12 * u, 4 * u, 4 * u, 12 * u, 1.6 * u))
    rows = []
    for y in range(n):
        row = []
        for x in range(n):
            c = lerp(red_top, red_bottom, y / max(n - 1, 1))
            row.append((c[0], c[1], c[2], coverage(cross, x, y) * 255))
        rows.append(row)
    return rows


def draw_save(n):
    u = n / 16.0
    body = lambda x, y: sd_round_rect(x, y, 1.5 * u, 1.5 * u, n - 1.5 * u, n - 1.5 * u, 1.5 * u)
    label = lambda x, y: sd_round_rect(x, y, 4.0 * u, 8.5 * u, n - 4.0 * u, n - 2.5 * u, 0.5 * u)
    shutter = lambda x, y: sd_round_rect(x, y, 4.5 * u, 1.5 * u, n - 4.5 * u, 5.5 * u, 0.3 * u)
    rows = []
    for y in range(n):
        row = []
        for x in range(n):
            shape = coverage(body, x, y)
            c = lerp(hexrgb(0x3A86E8), hexrgb(0x1B4A9C), y / max(n - 1, 1))
            c = lerp(c, hexrgb(0xFFFFFF), coverage(label, x, y))
            c = lerp(c, hexrgb(0xC9D3DF), coverage(shutter, x, y))
            row.append((c[0], c[1], c[2], shape * 255))
        rows.append(row)
    return rows


def draw_load(n):
    u = n / 16.0
    back = lambda x, y: sd_round_rect(x, y, 1.0 * u, 3.0 * u, n - 1.0 * u, n - 2.0 * u, 1.0 * u)
    tab = lambda x, y: sd_round_rect(x, y, 1.0 * u, 2.0 * u, 7.0 * u, 5.0 * u, 1.0 * u)
    front = lambda x, y: sd_round_rect(x, y, 1.0 * u, 6.5 * u, n - 1.0 * u, n - 2.0 * u, 1.0 * u)
    arrow = union(lambda x, y: sd_capsule(x, y, 8 * u, 13 * u, 8 * u, 9 * u, 1.0 * u),
                  lambda x, y: sd_triangle(x, y, [(8 * u, 6.5 * u), (11 * u, 10 * u), (5 * u, 10 * u)]))
    rows = []
    for y in range(n):
        row = []
        for x in range(n):
            shape = max(coverage(back, x, y), coverage(tab, x, y))
            c = hexrgb(0xD9A437)
            c = lerp(c, hexrgb(0xF3C75A), coverage(front, x, y))
            c = lerp(c, hexrgb(0x2E7D32), coverage(arrow, x, y))
            row.append((c[0], c[1], c[2], shape * 255))
        rows.append(row)
    return rows


def main():
    for name, draw in (('effect_remove', draw_remove), ('effect_save', draw_save),
                       ('effect_load', draw_load)):
        write_ico(os.path.join(HERE, name + '.ico'), [draw(n) for n in ICON_SIZES])


if __name__ == '__main__':
    main()
