#!/usr/bin/env python3
"""Draws the badges laid over shared-folder icons (protected, writable, both, not browsable) at 32
and 16 pixels, the search page's picture, the three pieces of the "New" ribbon and the small "new"
mark of list rows.

Run from the project root: python3 tools/draw_share_overlays.py
It rewrites resources/shareoverlays/; resources/shareoverlays.qrc names them.
"""
import os

from pictures import WHITE, circle, polygon, rect, render, rounded_rect, segment, write as write_file

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "shareoverlays")

GOLD = (214, 160, 30)
DARK = (70, 70, 70)
GREEN = (40, 161, 0)
RED = (205, 45, 45)
ORANGE = (235, 120, 70)


def lock(s, ox, oy):
    """A padlock filling a 14 x 14 box at (ox, oy), scaled by s."""
    ring = lambda x, y: 9 <= ((x - ox) / s - 7) ** 2 + ((y - oy) / s - 5.5) ** 2 <= 20 and (y - oy) / s < 7
    return [(ring, DARK), (rounded_rect(ox + 2 * s, oy + 6 * s, ox + 12 * s, oy + 14 * s, 1.2 * s), GOLD)]


def pencil(s, ox, oy):
    """A pencil across a 14 x 14 box."""
    return [(segment(ox + 2 * s, oy + 12 * s, ox + 11 * s, oy + 3 * s, 3.2 * s), GREEN),
            (polygon([(ox + 0.5 * s, oy + 13.5 * s), (ox + 1.2 * s, oy + 10.5 * s), (ox + 3.5 * s, oy + 12.8 * s)]), DARK)]


def cross(s, ox, oy):
    """A red disc with a white cross in a 14 x 14 box."""
    cx, cy = ox + 7 * s, oy + 7 * s
    return [(circle(cx, cy, 6.5 * s), RED), (segment(cx - 3 * s, cy - 3 * s, cx + 3 * s, cy + 3 * s, 1.8 * s), WHITE),
            (segment(cx - 3 * s, cy + 3 * s, cx + 3 * s, cy - 3 * s, 1.8 * s), WHITE)]


def magnifier(size):
    s = size / 32.0
    ring = lambda x, y: 49 * s * s <= (x - 13 * s) ** 2 + (y - 13 * s) ** 2 <= 100 * s * s
    return [(ring, DARK), (segment(20 * s, 20 * s, 29 * s, 29 * s, 4 * s), DARK)]


def badges(size):
    """Badges sit in the lower right corner, where the folder icon leaves room."""
    s = size / 32.0
    corner = size - 15 * s
    if size == 16:
        s, corner = 0.55, 8
    return {
        "protected": lock(s, corner, corner),
        "write": pencil(s, corner, corner),
        "writeprotected": pencil(s, corner - 8 * s, corner) + lock(s, corner, corner),
        "invalid": cross(s, corner, corner),
    }


def ribbon():
    """The ribbon's ends are rounded and its centre is stretched under the text: all three share
    one height and one colour, so the stretched piece joins the ends without a seam."""
    h = 12
    left = [(rounded_rect(0, 0, 10, h, 4), ORANGE), (rect(5, 0, 6, h), ORANGE)]
    centre = [(rect(0, 0, 4, h), ORANGE)]
    right = [(rounded_rect(-4, 0, 6, h, 4), ORANGE), (rect(0, 0, 1, h), ORANGE)]
    return {"newleft": render(6, h, left), "newcenter": render(4, h, centre), "newright": render(6, h, right)}


def new_mark():
    """An orange star in an 8 x 8 box, set at the corner of a 16-pixel icon."""
    star = polygon([(4, 0), (5, 3), (8, 3.2), (5.6, 5.1), (6.6, 8), (4, 6.2), (1.4, 8), (2.4, 5.1), (0, 3.2),
                    (3, 3)])
    return render(8, 8, [(star, ORANGE)])


def main():
    os.makedirs(OUT, exist_ok=True)
    for size, suffix in ((32, ""), (16, "16")):
        for name, layers in badges(size).items():
            write_file(os.path.join(OUT, name + suffix + ".png"), render(size, size, layers))
    write_file(os.path.join(OUT, "search.png"), render(81, 81, magnifier(81)))
    for name, data in ribbon().items():
        write_file(os.path.join(OUT, name + ".png"), data)
    write_file(os.path.join(OUT, "new.png"), new_mark())


if __name__ == "__main__":
    main()
