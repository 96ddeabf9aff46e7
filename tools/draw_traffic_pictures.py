#!/usr/bin/env python3
"""Draws the pictures of the transfer views: the state marks laid over a transfer's file icon, the
root rows' small icons and large pictures, the transfer actions and the dialogs' decorations.

Run from the project root: python3 tools/draw_traffic_pictures.py
It rewrites resources/traffics/; resources/traffics.qrc names them.
"""
import os

from pictures import WHITE, circle, polygon, rect, render, rounded_rect, segment, write as write_file

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "traffics")

GREEN = (40, 161, 0)
BLUE = (40, 90, 180)
ORANGE = (235, 120, 70)
RED = (205, 45, 45)
GREY = (120, 120, 120)
DARK = (70, 70, 70)


def arrow(s, ox, oy, down, color):
    """A thick arrow filling a 16 x 16 box at (ox, oy), scaled by s."""
    if down:
        points = [(5, 1), (11, 1), (11, 8), (14.5, 8), (8, 15), (1.5, 8), (5, 8)]
    else:
        points = [(5, 15), (11, 15), (11, 8), (14.5, 8), (8, 1), (1.5, 8), (5, 8)]
    return [(polygon([(ox + x * s, oy + y * s) for x, y in points]), color)]


def check(s, ox=0, oy=0):
    return [(circle(ox + 8 * s, oy + 8 * s, 7.5 * s), GREEN),
            (segment(ox + 4 * s, oy + 8.5 * s, ox + 7 * s, oy + 11.5 * s, 2.2 * s), WHITE),
            (segment(ox + 7 * s, oy + 11.5 * s, ox + 12 * s, oy + 4.5 * s, 2.2 * s), WHITE)]


def cross(s, ox=0, oy=0, color=RED):
    cx, cy = ox + 8 * s, oy + 8 * s
    return [(circle(cx, cy, 7.5 * s), color), (segment(cx - 3.5 * s, cy - 3.5 * s, cx + 3.5 * s, cy + 3.5 * s, 2 * s), WHITE),
            (segment(cx - 3.5 * s, cy + 3.5 * s, cx + 3.5 * s, cy - 3.5 * s, 2 * s), WHITE)]


def aborted(s, down):
    """The arrow greyed, with a small red stop mark in its corner."""
    return arrow(s, 0, 0, down, GREY) + [(circle(11.5 * s, 11.5 * s, 4.2 * s), RED),
                                         (rect(9 * s, 10.8 * s, 14 * s, 12.2 * s), WHITE)]


def pause(s):
    return [(rect(3 * s, 2 * s, 7 * s, 14 * s), BLUE), (rect(9 * s, 2 * s, 13 * s, 14 * s), BLUE)]


def play(s, color):
    return [(polygon([(3 * s, 1.5 * s), (14.5 * s, 8 * s), (3 * s, 14.5 * s)]), color)]


def play_towards(s, down, color):
    """The play sign turned to point down (download) or up (upload): resuming a transfer, and the
    status bar's speeds, tell their way by the shape as well as by the colour."""
    if down:
        points = [(1.5, 2.5), (14.5, 2.5), (8, 13.5)]
    else:
        points = [(1.5, 13.5), (14.5, 13.5), (8, 2.5)]
    return [(polygon([(x * s, y * s) for x, y in points]), color)]


def power(s, color):
    ring = lambda x, y: 20 * s * s <= (x - 8 * s) ** 2 + (y - 9 * s) ** 2 <= 42 * s * s and not (
        abs(x - 8 * s) < 2.5 * s and y < 9 * s)
    return [(ring, color), (segment(8 * s, 1.5 * s, 8 * s, 8 * s, 2 * s), color)]


def broom(s):
    """Clearing the finished transfers: a check mark swept away."""
    return check(s * 0.75, 0, 4 * s) + [(segment(9 * s, 9 * s, 15 * s, 1 * s, 1.6 * s), DARK),
                                       (polygon([(7 * s, 8 * s), (12 * s, 12 * s), (9 * s, 15.5 * s), (5 * s, 12 * s)]), ORANGE)]


def cloud(s, ox, oy, color):
    return [(circle(ox + 5 * s, oy + 10 * s, 3.5 * s), color), (circle(ox + 9 * s, oy + 7 * s, 4.5 * s), color),
            (circle(ox + 12.5 * s, oy + 10.5 * s, 3 * s), color), (rect(ox + 5 * s, oy + 10 * s, ox + 12.5 * s, oy + 13.5 * s), color)]


def speaker(s, ox, oy, color):
    return [(rect(ox + 2 * s, oy + 6 * s, ox + 6 * s, oy + 10 * s), color),
            (polygon([(ox + 6 * s, oy + 6 * s), (ox + 11 * s, oy + 2 * s), (ox + 11 * s, oy + 14 * s), (ox + 6 * s, oy + 10 * s)]), color)]


def large(layers16):
    """A small drawing centred on the 81 x 81 picture of a root row, on a light tile."""
    s = 3.4
    o = (81 - 16 * s) / 2
    tile = [(rounded_rect(4, 4, 77, 77, 10), (236, 240, 246))]
    return tile + [(lambda x, y, f=f: f((x - o), (y - o)), c) for f, c in layers16(s)]


def two_files(s):
    return [(rounded_rect(1 * s, 1 * s, 10 * s, 13 * s, 1 * s), (200, 200, 200)),
            (rounded_rect(5 * s, 3 * s, 14 * s, 15 * s, 1 * s), WHITE), (rect(7 * s, 6 * s, 12 * s, 7 * s), GREY),
            (rect(7 * s, 9 * s, 12 * s, 10 * s), GREY)]


def page(s):
    return [(rounded_rect(3 * s, 1 * s, 13 * s, 15 * s, 1.2 * s), (210, 210, 210)),
            (rounded_rect(4 * s, 2 * s, 12 * s, 14 * s, 0.8 * s), WHITE)]


SMALL = {
    # State marks over the file icon.
    "upload": lambda s: arrow(s, 0, 0, False, ORANGE),
    "abortedupload": lambda s: aborted(s, False),
    "download": lambda s: arrow(s, 0, 0, True, GREEN),
    "aborteddownload": lambda s: aborted(s, True),
    "completed": check,
    # Root rows.
    "downloads": lambda s: arrow(s, 0, 0, True, GREEN),
    "uploads": lambda s: arrow(s, 0, 0, False, ORANGE),
    "httpuploads": lambda s: cloud(s, 0, 0, BLUE),
    "localuploads": lambda s: speaker(s, 0, 0, BLUE),
    # Actions.
    "pauseupload": pause,
    "pausedownload": pause,
    "resumeupload": lambda s: play_towards(s, False, ORANGE),
    "resumedownload": lambda s: play_towards(s, True, GREEN),
    "play": lambda s: play(s, BLUE),
    "shutdownatend": lambda s: power(s, RED),
    "cancelshutdownatend": lambda s: power(s, GREY) + cross(s * 0.5, 8 * s, 8 * s),
    "deleteunused": broom,
}

LARGE = {
    "download": lambda s: arrow(s, 0, 0, True, GREEN),
    "upload": lambda s: arrow(s, 0, 0, False, ORANGE),
    "httpupload": lambda s: cloud(s, 0, 0, BLUE),
    "localupload": lambda s: speaker(s, 0, 0, BLUE),
    "transfers": lambda s: arrow(s * 0.8, 0, 0, True, GREEN) + arrow(s * 0.8, 5 * s, 3 * s, False, ORANGE),
}

DIALOGS = {
    "requestfiles": lambda s: two_files(s) + arrow(s * 0.5, 8 * s, 8 * s, True, GREEN),
    "overwrite": lambda s: page(s) + [(circle(11 * s, 11 * s, 4.5 * s), ORANGE),
                                      (rect(10.3 * s, 8 * s, 11.7 * s, 12 * s), WHITE), (rect(10.3 * s, 13 * s, 11.7 * s, 14.2 * s), WHITE)],
    "ok": check,
    "shutdown": lambda s: power(s, RED),
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, layers in SMALL.items():
        write_file(os.path.join(OUT, name + ".png"), render(16, 16, layers(1.0)))
        write_file(os.path.join(OUT, name + "@2x.png"), render(32, 32, layers(2.0)))
    for name, layers in LARGE.items():
        write_file(os.path.join(OUT, "large_" + name + ".png"), render(81, 81, large(layers)))
    for name, layers in DIALOGS.items():
        write_file(os.path.join(OUT, "dialog_" + name + ".png"), render(48, 48, layers(3.0)))


if __name__ == "__main__":
    main()
