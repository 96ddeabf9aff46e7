#!/usr/bin/env python3
"""Draws the built-in emoticon pictures into resources/smileys/ (standard library only).

Eleven 16 x 16 RGBA PNG pictures: the faces, a heart, a star and a clock.
Run it again after changing a drawing: python3 tools/draw_smileys.py
"""
import math
import os

from draw_people_pictures import ellipse, polygon, render
from pictures import circle, segment, write as write_file

SIZE = 16
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "smileys")

RIM = (0x8A, 0x5A, 0x00)
FACE = (0xFF, 0xD2, 0x3C)
INK = (0x3A, 0x2A, 0x10)
WHITE = (0xFF, 0xFF, 0xFF)
RED = (0xD8, 0x2B, 0x3A)
DARK_RED = (0x8E, 0x14, 0x20)
TONGUE = (0xE8, 0x5A, 0x6A)
STAR = (0xFF, 0xC8, 0x1E)
STAR_RIM = (0xA8, 0x6E, 0x00)
CLOCK_RIM = (0x40, 0x40, 0x40)


def arc(cx, cy, radius, width, y_from, y_to):
    """A band of a ring, kept between two heights: a mouth or a brow."""
    def inside(x, y):
        d = math.hypot(x - cx, y - cy)
        return abs(d - radius) <= width / 2 and y_from <= y <= y_to
    return inside


def face():
    return [(circle(8, 8, 7.6), RIM), (circle(8, 8, 6.8), FACE)]


def eyes():
    return [(ellipse(5.6, 6.0, 1.0, 1.4), INK), (ellipse(10.4, 6.0, 1.0, 1.4), INK)]


def happy():
    return face() + eyes() + [(arc(8, 7.4, 3.9, 1.2, 9.0, 13.0), INK)]


def unhappy():
    return face() + eyes() + [(arc(8, 14.2, 3.6, 1.2, 9.5, 12.2), INK)]


def smile():
    eyes_as_bars = [(segment(5.6, 4.8, 5.6, 7.2, 1.2), INK), (segment(10.4, 4.8, 10.4, 7.2, 1.2), INK)]
    return face() + eyes_as_bars + [(arc(8, 7.8, 3.4, 1.2, 9.6, 12.4), INK)]


def wink():
    closed_eye = [(segment(4.4, 6.2, 6.8, 6.2, 1.1), INK), (ellipse(10.4, 6.0, 1.0, 1.4), INK)]
    return face() + closed_eye + [(arc(8, 7.4, 3.9, 1.2, 9.0, 13.0), INK)]


def wonder():
    return face() + eyes() + [(circle(8, 11.2, 2.0), INK), (circle(8, 11.2, 1.0), DARK_RED)]


def very_happy():
    mouth = lambda x, y: (x - 8) ** 2 + (y - 8.6) ** 2 <= 4.4 ** 2 and y >= 8.6
    teeth = lambda x, y: mouth(x, y) and y <= 10.0
    return face() + eyes() + [(mouth, INK), (teeth, WHITE)]


def tongue():
    return face() + eyes() + [(segment(4.8, 10.0, 11.2, 10.0, 1.2), INK), (ellipse(9.0, 11.8, 1.8, 2.0),
                                                                            TONGUE), (segment(9.0, 10.6, 9.0, 12.6, 0.5), DARK_RED)]


def whistle():
    note = [(segment(13.0, 1.2, 13.0, 5.0, 0.8), INK), (ellipse(12.0, 5.2, 1.3, 1.0), INK),
            (segment(13.0, 1.2, 15.0, 2.2, 0.8), INK)]
    return face() + eyes() + [(circle(9.6, 11.0, 1.6), INK), (circle(9.6, 11.0, 0.7), FACE)] + note


def heart():
    lobes = [(circle(5.2, 6.0, 3.9), DARK_RED), (circle(10.8, 6.0, 3.9), DARK_RED),
             (polygon([(1.4, 7.2), (14.6, 7.2), (8.0, 15.0)]), DARK_RED)]
    inner = [(circle(5.2, 6.0, 3.1), RED), (circle(10.8, 6.0, 3.1), RED),
             (polygon([(2.3, 7.0), (13.7, 7.0), (8.0, 13.8)]), RED), (circle(5.0, 5.2, 1.0), (0xF4, 0x8C, 0x96))]
    return lobes + inner


def star_points(cx, cy, outer, inner):
    points = []
    for i in range(10):
        r = outer if i % 2 == 0 else inner
        angle = -math.pi / 2 + i * math.pi / 5
        points.append((cx + r * math.cos(angle), cy + r * math.sin(angle)))
    return points


def star():
    return [(polygon(star_points(8, 8.6, 7.8, 3.4)), STAR_RIM), (polygon(star_points(8, 8.6, 6.4, 2.7)), STAR)]


def clock():
    return [(circle(8, 8, 7.6), CLOCK_RIM), (circle(8, 8, 6.6), WHITE),
            (segment(8, 8, 8, 3.6, 1.2), INK), (segment(8, 8, 11.0, 9.6, 1.2), INK), (circle(8, 8, 1.0), RED)]


PICTURES = {
    "unhappy": unhappy, "happy": happy, "heart": heart, "star": star, "clock": clock, "wink": wink,
    "wonder": wonder, "veryHappy": very_happy, "tongue": tongue, "whistle": whistle, "smile": smile,
}


def main():
    for name, drawing in PICTURES.items():
        write_file(os.path.join(ROOT, name + ".png"), render(SIZE, SIZE, drawing()))


if __name__ == "__main__":
    main()
