#!/usr/bin/env python3
"""Draws the header banner's tab and writes it beside this script.

  banner_tab_<s>.bmp       the tab in colour, black where the banner shows
  banner_tab_mask_<s>.bmp  its mask: black where the tab is drawn, else white

<s> is the screen scale in percent (100, 125, 150, 200, 300). A form
draws the mask with AND and then the colour image with OR, taking the first
and the last 40 pixels as the tab's caps and stretching it by repeating the
middle, so every image is 120 pixels wide and as high as the banner band at
its scale. Edge pixels are blended with the banner colour beforehand, since
the two-image method has no partial transparency.

Plain Python, no packages; the outputs are kept in the repository.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
sys.path.insert(0, HERE)
from make_images import SCALES, coverage, hexrgb, lerp, sd_triangle, write_bmp  # noqa: E402

WIDTH = 120
BANNER = hexrgb(0xF6F6F6)
EDGE = hexrgb(0xC9CDD3)
FILL_TOP, FILL_BOTTOM = hexrgb(0xFFFFFF), hexrgb(0xEEF1F5)


def banner_height(s):
    # 16 dialog units and a pixel with the dialog font at that scale.
    return 16 * 13 * s // 800 + 1


def draw_tab(s):
    h = banner_height(s)
    u = s / 100.0
    radius = 4.0 * u
    slant = 10.0 * u
    inset = 3.0 * u

    def outline(x, y):
        # A trapezoid hanging from above the band, its lower corners rounded.
        pts = [(inset + radius, -2 * radius), (WIDTH - inset - radius, -2 * radius),
               (WIDTH - inset - slant - radius, h - 1.5 - radius),
               (inset + slant + radius, h - 1.5 - radius)]
        return sd_triangle(x, y, pts) - radius

    def inside(x, y):
        return outline(x, y) + 1.0 * u

    image, mask = [], []
    for y in range(h):
        irow, mrow = [], []
        for x in range(WIDTH):
            shape = coverage(outline, x, y)
            fill = coverage(inside, x, y)
            colour = lerp(EDGE, lerp(FILL_TOP, FILL_BOTTOM, y / max(h - 1, 1)), fill)
            if shape >= 0.5:
                # Blended with the banner so the outer edge stays soft.
                irow.append(lerp(BANNER, colour, min(1.0, shape * 1.5 - 0.5)))
                mrow.append((0, 0, 0))
            else:
                irow.append((0, 0, 0))
                mrow.append((255, 255, 255))
        image.append(irow)
        mask.append(mrow)
    return image, mask


def main():
    for s in SCALES:
        image, mask = draw_tab(s)
        write_bmp(os.path.join(HERE, 'banner_tab_%d.bmp' % s), image)
        write_bmp(os.path.join(HERE, 'banner_tab_mask_%d.bmp' % s), mask)


if __name__ == '__main__':
    main()
