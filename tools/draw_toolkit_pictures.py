#!/usr/bin/env python3
"""Draws the pictures of the widget toolkit: dialog and error decorations, group-box visibility
badges, rating stars, view and line-edit buttons, page bullets and the several-users and several-items pictures.

Run from the project root: python3 tools/draw_toolkit_pictures.py
It rewrites resources/toolkit/. Icons shown through QIcon also get a twice-as-large "@2x" copy,
which Qt picks on high-density screens.
"""
import math
import os

from pictures import BLUE, RED, WHITE, circle, figure, polygon, rect, render, rounded_rect, segment, write as write_file

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "toolkit")

ACCENT = (235, 120, 70)
ACCENT_LIGHT = (246, 172, 132)
DARK_ACCENT = (176, 78, 36)
GOLD = (232, 180, 44)
DARK_GOLD = (160, 112, 20)
YELLOW = (255, 204, 40)
DARK = (60, 60, 60)
GREY = (140, 140, 140)
LIGHT_GREY = (205, 205, 205)
SKY = (70, 140, 220)


def scaled(layers, k):
    """The same drawing k times larger."""
    return [(lambda x, y, s=shape: s(x / k, y / k), c) for shape, c in layers]


def ring(cx, cy, r_in, r_out):
    return lambda x, y: r_in * r_in <= (x - cx) ** 2 + (y - cy) ** 2 <= r_out * r_out


def above(shape, y_max):
    return lambda x, y: y <= y_max and shape(x, y)


def star(cx, cy, r_out, r_in):
    points = []
    for i in range(10):
        r = r_out if i % 2 == 0 else r_in
        a = -math.pi / 2 + i * math.pi / 5
        points.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return polygon(points)


def padlock():
    return [
        (above(ring(24, 20, 8.5, 13), 21), GREY),
        (rect(11, 20, 15.5, 26), GREY),
        (rect(32.5, 20, 37, 26), GREY),
        (rounded_rect(6.5, 22, 41.5, 44.5, 4), DARK_GOLD),
        (rounded_rect(8, 23.5, 40, 43, 3), GOLD),
        (circle(24, 31, 3.6), DARK),
        (segment(24, 31, 24, 38.5, 3), DARK),
    ]


def warning():
    return [
        (polygon([(12, 0.5), (23.8, 21.5), (0.2, 21.5)]), YELLOW),
        (segment(12, 7.5, 12, 14, 2.6), DARK),
        (circle(12, 17.6, 1.5), DARK),
    ]


def rating_star(fill, outline):
    return [(star(8, 8.4, 7.8, 3.4), outline), (star(8, 8.4, 6.3, 2.7), fill)]


def globe():
    return [
        (circle(5, 5, 4.8), BLUE),
        (circle(5, 5, 4.0), SKY),
        (segment(1, 5, 9, 5, 0.8), WHITE),
        (ring(5, 5, 1.6, 2.4), WHITE),
    ]


def display():
    return [(rounded_rect(x, y, x + 6, y + 6, 1), DARK) for x in (1.5, 8.5) for y in (1.5, 8.5)]


def delete():
    return [(segment(3, 3, 13, 13, 2.6), RED), (segment(13, 3, 3, 13, 2.6), RED)]


def search():
    return [(ring(4.5, 4.5, 2.6, 4.0), DARK), (segment(7.2, 7.2, 10.3, 10.3, 1.8), DARK)]


def clear():
    return [(circle(5.5, 5.5, 5.3), GREY), (segment(3.5, 3.5, 7.5, 7.5, 1.4), WHITE),
            (segment(7.5, 3.5, 3.5, 7.5, 1.4), WHITE)]


def documents():
    """Three sheets of paper fanned out, for a selection of several items."""
    layers = []
    for dx, dy, paper in ((20, 4, LIGHT_GREY), (12, 10, (230, 230, 230)), (4, 16, WHITE)):
        layers += [(rounded_rect(dx, dy, dx + 36, dy + 44, 3), GREY), (rounded_rect(dx + 1.2, dy + 1.2, dx + 34.8, dy + 42.8, 2.2), paper)]
    layers += [(segment(10, 28 + 6 * i, 34, 28 + 6 * i, 1.6), LIGHT_GREY) for i in range(5)]
    return layers


def write(name, width, height, layers, twice=False):
    write_file(os.path.join(OUT, name), render(width, height, layers))
    if twice:
        base, dot, ext = name.partition(".")
        write_file(os.path.join(OUT, base + "@2x" + dot + ext), render(2 * width, 2 * height, scaled(layers, 2)))


def main():
    write("wdialog/requestpassword.png", 48, 48, padlock())
    write("werror/warning.png", 24, 22, warning())

    write("wgroupbox/visible_myuser.png", 10, 10, figure(0.62, 0, 0, ACCENT, False))
    write("wgroupbox/visible_users.png", 10, 10, figure(0.45, 3, 1, BLUE, False) + figure(0.5, -1, 2, ACCENT, False))
    write("wgroupbox/visible_all.png", 10, 10, globe())

    write("wrating/staron.png", 16, 16, rating_star(ACCENT, DARK_ACCENT))
    write("wrating/staronover.png", 16, 16, rating_star(ACCENT_LIGHT, ACCENT))
    write("wrating/staroff.png", 16, 16, rating_star(LIGHT_GREY, GREY))
    write("wrating/starover.png", 16, 16, rating_star(YELLOW, DARK_GOLD))

    write("actions/display.png", 16, 16, display(), twice=True)
    write("actions/delete.png", 16, 16, delete(), twice=True)
    write("wlineedit/search.png", 11, 11, search(), twice=True)
    write("wlineedit/clear.png", 11, 11, clear(), twice=True)

    write("witemdetails/on.png", 5, 5, [(circle(2.5, 2.5, 2.5), DARK)])
    write("witemdetails/off.png", 5, 5, [(circle(2.5, 2.5, 2.5), LIGHT_GREY)])

    write("largeicons/users.png", 64, 64, figure(2.9, 26, 8, BLUE, False) + figure(3.2, 1, 14, ACCENT, True))
    write("largeicons/items.png", 64, 64, documents())


if __name__ == "__main__":
    main()
