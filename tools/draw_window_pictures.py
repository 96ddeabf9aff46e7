#!/usr/bin/env python3
"""Draws the pictures of the main window: path bar crumbs, navigation arrows, the burger menu
button, the shortcut bar's large actions, the window logos and the page header's band.

Run from the project root: python3 tools/draw_window_pictures.py
It rewrites resources/window/; resources/window.qrc names them.
"""
import math
import os

from pictures import WHITE, circle, figure, png, polygon, rect, render, rounded_rect, segment, write as write_file

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "window")

ACCENT = (235, 120, 70)
DARK_ACCENT = (176, 78, 36)
DARK = (70, 70, 70)
GREY = (140, 140, 140)
SKY = (70, 140, 220)
GREEN = (40, 161, 0)
PINK = (214, 92, 150)


def arrow(left, colour):
    """A chevron pointing left or right in a 16 x 16 box."""
    if left:
        return [(segment(10.5, 3, 5, 8, 2.4), colour), (segment(5, 8, 10.5, 13, 2.4), colour)]
    return [(segment(5.5, 3, 11, 8, 2.4), colour), (segment(11, 8, 5.5, 13, 2.4), colour)]


def home():
    return [(polygon([(8, 1.5), (15, 8), (1, 8)]), DARK_ACCENT), (rect(3.5, 7.5, 12.5, 14.5), ACCENT),
            (rect(6.8, 10, 9.2, 14.5), WHITE)]


def burger(colour):
    return [(segment(3, 5 + 6 * i, 21, 5 + 6 * i, 2.4), colour) for i in range(3)]


def folder(colour):
    return [(rounded_rect(2, 6, 14, 10, 1.5), colour), (rounded_rect(2, 9, 30, 27, 2), colour),
            (rounded_rect(3.5, 11, 28.5, 25.5, 1.5), tuple(min(255, c + 40) for c in colour))]


def plus(cx, cy, colour):
    return [(circle(cx, cy, 6.5), colour), (segment(cx - 3.5, cy, cx + 3.5, cy, 1.8), WHITE),
            (segment(cx, cy - 3.5, cx, cy + 3.5, 1.8), WHITE)]


def transfers():
    return [(polygon([(9, 3), (16, 11), (12, 11), (12, 20), (6, 20), (6, 11), (2, 11)]), GREEN),
            (polygon([(23, 29), (16, 21), (20, 21), (20, 12), (26, 12), (26, 21), (30, 21)]), SKY)]


def magnifier():
    ring = lambda x, y: 49 <= (x - 13) ** 2 + (y - 13) ** 2 <= 100
    return [(ring, DARK), (segment(20, 20, 29, 29, 4), DARK)]


def bubble():
    return [(rounded_rect(2, 4, 30, 22, 5), SKY), (polygon([(8, 20), (16, 20), (7, 29)]), SKY),
            (segment(8, 11, 24, 11, 2), WHITE), (segment(8, 16, 20, 16, 2), WHITE)]


def person(colour, female):
    return figure(2.0, 0, 0, colour, female)


def logo(size):
    k = size / 16.0
    nodes = [(8.0 * k, 4.6 * k), (4.6 * k, 10.6 * k), (11.4 * k, 10.6 * k)]
    layers = [(circle(8 * k, 8 * k, 7.6 * k), DARK), (circle(8 * k, 8 * k, 6.8 * k), ACCENT)]
    for i, a in enumerate(nodes):
        b = nodes[(i + 1) % 3]
        layers.append((segment(a[0], a[1], b[0], b[1], 1.1 * k), WHITE))
    layers += [(circle(x, y, 1.7 * k), WHITE) for x, y in nodes]
    return layers


def band(width, height):
    """The page header's band: a soft diagonal wash, cheap enough to compute row by row."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            t = 0.5 + 0.5 * math.sin(x / 90.0 + y / 30.0)
            raw += bytes([int(238 - 14 * t), int(226 - 18 * t), int(214 - 22 * t), 255])
    return png(width, height, bytes(raw))


def write(name, width, height, layers):
    write_file(os.path.join(OUT, name), render(width, height, layers))


def main():
    write("home.png", 16, 16, home())
    write("back.png", 16, 16, arrow(True, DARK))
    write("rightarrow.png", 8, 8, [(segment(2.5, 1.5, 5.5, 4, 1.4), GREY), (segment(5.5, 4, 2.5, 6.5, 1.4), GREY)])
    write("nav_back.png", 16, 16, arrow(True, ACCENT))
    write("nav_forward.png", 16, 16, arrow(False, ACCENT))
    write("burger.png", 24, 24, burger(DARK))
    write("burger_white.png", 24, 24, burger(WHITE))
    write("newsharedfolder.png", 32, 32, folder(ACCENT) + plus(24, 24, GREEN))
    write("transfers.png", 32, 32, transfers())
    # A contact's shared folders (read as an icon file: one size is enough).
    write("folders.png", 32, 32, folder(SKY))
    write("searchfiles.png", 32, 32, magnifier())
    write("adduser.png", 32, 32, person(SKY, False) + plus(24, 24, GREEN))
    write("contactus.png", 32, 32, bubble())
    write("editprofile_man.png", 32, 32, person(SKY, False))
    write("editprofile_woman.png", 32, 32, person(PINK, True))
    write("small.png", 16, 16, logo(16))
    write("about.png", 55, 55, logo(55))
    write_file(os.path.join(OUT, "bg.png"), band(1024, 90))


if __name__ == "__main__":
    main()
