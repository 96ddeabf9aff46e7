#!/usr/bin/env python3
"""Draws the pictures of the options dialog, the shared-folder editor and the customisation
dialog: tab icons (options, network, chat, customise), the shared-folder icon in four sizes, the
information and warning marks, and the customisation dialog's decoration.

Run from the project root: python3 tools/draw_option_pictures.py
It rewrites resources/options/; resources/options.qrc names them.
"""
import math
import os

from pictures import WHITE, circle, ico, polygon, rect, render, rounded_rect, segment, write as write_file

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "options")

DARK = (70, 70, 70)
BLUE = (40, 110, 200)
GOLD = (232, 176, 40)
GREEN = (40, 161, 0)
FOLDER = (236, 190, 80)
FOLDER_BACK = (206, 156, 50)


def gear(size):
    s = size / 16.0
    c = 8 * s
    teeth = []
    for i in range(8):
        a = i * math.pi / 4
        teeth.append((segment(c, c, c + 7 * s * math.cos(a), c + 7 * s * math.sin(a), 2.6 * s), DARK))
    return teeth + [(circle(c, c, 5 * s), DARK), (circle(c, c, 2.2 * s), WHITE)]


def network(size):
    s = size / 16.0
    nodes = [(8, 3), (3, 13), (13, 13)]
    layers = [(segment(a[0] * s, a[1] * s, b[0] * s, b[1] * s, 1.4 * s), DARK)
              for a, b in ((nodes[0], nodes[1]), (nodes[0], nodes[2]), (nodes[1], nodes[2]))]
    return layers + [(circle(x * s, y * s, 2.6 * s), BLUE) for x, y in nodes]


def bubble(size):
    s = size / 16.0
    return [(rounded_rect(1 * s, 2 * s, 15 * s, 11 * s, 3 * s), BLUE),
            (polygon([(4 * s, 10 * s), (4 * s, 15 * s), (8 * s, 10.5 * s)]), BLUE),
            (rect(4 * s, 5 * s, 12 * s, 6 * s), WHITE), (rect(4 * s, 7.5 * s, 10 * s, 8.5 * s), WHITE)]


def brush(size):
    s = size / 16.0
    return [(segment(13 * s, 2 * s, 7 * s, 9 * s, 2.4 * s), (150, 100, 60)),
            (circle(5 * s, 11 * s, 3.2 * s), GREEN), (circle(3.5 * s, 13.5 * s, 1.6 * s), GREEN)]


def folder(size):
    s = size / 16.0
    return [(rounded_rect(1 * s, 2.5 * s, 7 * s, 6 * s, 1 * s), FOLDER_BACK),
            (rounded_rect(1 * s, 4 * s, 15 * s, 14 * s, 1.2 * s), FOLDER_BACK),
            (rounded_rect(1 * s, 6 * s, 15 * s, 14 * s, 1.2 * s), FOLDER)]


def info(size):
    s = size / 16.0
    return [(circle(8 * s, 8 * s, 7.5 * s), BLUE), (circle(8 * s, 4.5 * s, 1.2 * s), WHITE),
            (rect(7 * s, 7 * s, 9 * s, 12.5 * s), WHITE)]


def warning(size):
    s = size / 16.0
    return [(polygon([(8 * s, 0.5 * s), (15.5 * s, 15 * s), (0.5 * s, 15 * s)]), GOLD),
            (rect(7.2 * s, 5 * s, 8.8 * s, 10.5 * s), DARK), (circle(8 * s, 12.6 * s, 1 * s), DARK)]


PICTURES = {
    "options.png": (16, gear),
    "network_16x16.png": (16, network),
    "sendmessage.png": (16, bubble),
    "customize.png": (16, brush),
    "info.png": (16, info),
    "warning_16x16.png": (16, warning),
    "customize_large.png": (64, brush),
}


# The shared-folder icon is shown from 16 px in lists up to the large icon view: one file with
# every size, each drawn at its own.
ICONS = {
    "sharedfolder.ico": ((16, 32, 48, 64), folder),
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, (size, shape) in PICTURES.items():
        write_file(os.path.join(OUT, name), render(size, size, shape(size)))
    for name, (sizes, shape) in ICONS.items():
        write_file(os.path.join(OUT, name), ico([(size, render(size, size, shape(size))) for size in sizes]))


if __name__ == "__main__":
    main()
