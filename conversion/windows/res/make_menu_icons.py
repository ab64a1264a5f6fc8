#!/usr/bin/env python3
"""Draws the icons of the overwrite window's and the errors window's context
menus and writes them beside this script.

  menu_check_all.ico    a check mark in a box ("Check All")
  menu_uncheck_all.ico  an empty box ("Uncheck All")
  menu_expand_all.ico   a plus in a box ("Expand All")
  menu_collapse_all.ico a minus in a box ("Collapse All")

Each holds the sizes 16, 20, 24, 32 and 48 pixels, 32-bit with alpha. Plain
Python, no packages; the outputs are kept in the repository.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(HERE, '..', '..', 'ui', 'res'))
from make_images import (ICON_SIZES, coverage, hexrgb, lerp, sd_capsule,  # noqa: E402
                         sd_round_rect, write_ico)

BORDER = hexrgb(0x5F6B7A)
FILL_TOP, FILL_BOTTOM = hexrgb(0xFFFFFF), hexrgb(0xE4EAF2)
CHECK = hexrgb(0x2E7D32)
SIGN = hexrgb(0x1B4A9C)


def draw(n, glyph):
    """RGBA rows of an n x n box with the glyph ('check', 'plus', 'minus' or
    None) inside."""
    u = n / 16.0
    # At least one whole pixel of border, so the box reads at 16 pixels.
    line = max(1.0, 1.1 * u)

    def outer(x, y):
        return sd_round_rect(x, y, 1.5 * u, 1.5 * u, n - 1.5 * u, n - 1.5 * u, 2.0 * u)

    def inner(x, y):
        return outer(x, y) + line

    strokes = []
    if glyph == 'check':
        r = 1.05 * u
        strokes = [(4.4 * u, 8.0 * u, 7.0 * u, 10.8 * u, r), (7.0 * u, 10.8 * u, 11.8 * u, 5.0 * u, r)]
        colour_of_glyph = CHECK
    else:
        r = 0.75 * u
        colour_of_glyph = SIGN
        if glyph in ('plus', 'minus'):
            strokes.append((5.0 * u, n / 2.0, n - 5.0 * u, n / 2.0, r))
        if glyph == 'plus':
            strokes.append((n / 2.0, 5.0 * u, n / 2.0, n - 5.0 * u, r))

    def mark(x, y):
        d = 1e9
        for ax, ay, bx, by, rr in strokes:
            d = min(d, sd_capsule(x, y, ax, ay, bx, by, rr))
        return d

    rows = []
    for y in range(n):
        row = []
        for x in range(n):
            shape = coverage(outer, x, y)
            fill = coverage(inner, x, y)
            colour = lerp(BORDER, lerp(FILL_TOP, FILL_BOTTOM, y / max(n - 1, 1)), fill)
            if strokes:
                colour = lerp(colour, colour_of_glyph, coverage(mark, x, y))
            row.append((colour[0], colour[1], colour[2], shape * 255))
        rows.append(row)
    return rows


def main():
    for name, glyph in (('menu_check_all', 'check'), ('menu_uncheck_all', None),
                        ('menu_expand_all', 'plus'), ('menu_collapse_all', 'minus')):
        write_ico(os.path.join(HERE, name + '.ico'), [draw(n, glyph) for n in ICON_SIZES])


if __name__ == '__main__':
    main()
