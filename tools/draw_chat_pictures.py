#!/usr/bin/env python3
"""Draws the pictures of the chat views: the formatting, link, colour, bell, history, zoom and
recommendation buttons, the pencil of the shortcut editor and the dialog decorations.

Run from the project root: python3 tools/draw_chat_pictures.py
It rewrites resources/chat/.
"""
import math
import os

from pictures import BLUE, RED, WHITE, circle, polygon, rect, render, rounded_rect, segment, write as write_file

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "chat")

DARK = (60, 60, 60)
GREY = (140, 140, 140)
LIGHT_GREY = (210, 210, 210)
GOLD = (232, 180, 44)
DARK_GOLD = (160, 112, 20)
ACCENT = (235, 120, 70)
GREEN = (40, 161, 0)
SKY = (70, 140, 220)


def ring(cx, cy, r_in, r_out):
    return lambda x, y: r_in * r_in <= (x - cx) ** 2 + (y - cy) ** 2 <= r_out * r_out


def bold():
    """A heavy B: a stem and two rounded bowls."""
    return [(rect(3.5, 2.5, 6.5, 13.5), DARK), (ring(8.5, 5.3, 1.2, 3.2), DARK), (ring(9, 10.6, 1.3, 3.4), DARK),
            (rect(5, 2.5, 8.5, 4.2), DARK), (rect(5, 6.6, 8.8, 7.9), DARK), (rect(5, 11.8, 9, 13.5), DARK)]


def italic():
    return [(polygon([(7.5, 2.5), (11, 2.5), (8.5, 13.5), (5, 13.5)]), DARK)]


def underline():
    return [(rect(4, 2.5, 5.8, 10), DARK), (rect(10.2, 2.5, 12, 10), DARK), (ring(8, 9.5, 2.2, 4), DARK),
            (rect(3, 14, 13, 15), DARK)]


def chain():
    """Two links of a chain, for "Add link"."""
    return [(segment(3, 11, 7, 7, 4.2), BLUE), (segment(3, 11, 7, 7, 1.8), WHITE),
            (segment(9, 9, 13, 5, 4.2), BLUE), (segment(9, 9, 13, 5, 1.8), WHITE), (segment(6, 10, 10, 6, 1.4), BLUE)]


def colour_picker():
    """A pipette in the upper-left half; the input paints the chosen colour in the lower right."""
    return [(segment(2.5, 2.5, 7.5, 7.5, 2.4), DARK), (circle(2.8, 2.8, 2), DARK)]


def bell():
    return [(polygon([(8, 2), (11.5, 5), (12.5, 11), (3.5, 11), (4.5, 5)]), GOLD),
            (rect(2.5, 10.5, 13.5, 12), DARK_GOLD), (circle(8, 13.2, 1.6), DARK_GOLD), (circle(8, 2, 1.2), DARK_GOLD)]


def remove_history():
    """A page of text crossed out in red."""
    layers = [(rect(3, 1.5, 12, 14.5), GREY), (rect(3.8, 2.3, 11.2, 13.7), WHITE)]
    layers += [(segment(5, 4.5 + 2.5 * i, 10, 4.5 + 2.5 * i, 1), LIGHT_GREY) for i in range(4)]
    return layers + [(segment(2.5, 3, 13.5, 14, 2), RED), (segment(13.5, 3, 2.5, 14, 2), RED)]


def zoom(plus):
    layers = [(ring(6.5, 6.5, 3.5, 5), DARK), (circle(6.5, 6.5, 3.5), WHITE), (segment(10, 10, 14, 14, 2.6), DARK),
              (segment(4.5, 6.5, 8.5, 6.5, 1.3), DARK)]
    if plus:
        layers.append((segment(6.5, 4.5, 6.5, 8.5, 1.3), DARK))
    return layers


def make_me_turn():
    """Two turning arrows around a person: recommend me."""
    layers = [(ring(8, 8, 5, 6.6), ACCENT), (polygon([(12, 1.5), (15.5, 4.5), (11, 5.5)]), ACCENT),
              (polygon([(4, 14.5), (0.5, 11.5), (5, 10.5)]), ACCENT)]
    return layers + [(circle(8, 6.3, 1.8), BLUE), (polygon([(5, 11.5), (11, 11.5), (9.5, 8.5), (6.5, 8.5)]), BLUE)]


def pencil():
    return [(segment(3.5, 12.5, 11.5, 4.5, 3.4), GOLD), (segment(11, 5, 13, 3, 3.4), RED),
            (polygon([(2, 14), (2.6, 11), (5, 13.4)]), DARK)]


def balloon(scale):
    """Two speech balloons, for the chat dialogs."""
    s = scale
    return [(rounded_rect(2 * s, 4 * s, 30 * s, 24 * s, 6 * s), SKY), (polygon([(8 * s, 23 * s), (6 * s, 31 * s), (15 * s, 23 * s)]), SKY),
            (rounded_rect(18 * s, 18 * s, 46 * s, 38 * s, 6 * s), GREEN),
            (polygon([(40 * s, 37 * s), (43 * s, 45 * s), (33 * s, 37 * s)]), GREEN)] + \
        [(circle((9 + 7 * i) * s, 14 * s, 2 * s), WHITE) for i in range(3)]


def link_decoration():
    layers = []
    for dx, dy in ((6, 26), (22, 10)):
        layers += [(segment(dx, dy + 12, dx + 12, dy, 11), BLUE), (segment(dx, dy + 12, dx + 12, dy, 5), WHITE)]
    return layers + [(segment(14, 30, 30, 18, 4), BLUE)]


def write(name, width, height, layers):
    write_file(os.path.join(OUT, name), render(width, height, layers))


def main():
    write("bold.png", 16, 16, bold())
    write("italic.png", 16, 16, italic())
    write("underline.png", 16, 16, underline())
    write("addlink.png", 16, 16, chain())
    write("colorpicker.png", 16, 16, colour_picker())
    write("bell.png", 16, 16, bell())
    write("removehistory.png", 16, 16, remove_history())
    write("zoomin.png", 16, 16, zoom(True))
    write("zoomout.png", 16, 16, zoom(False))
    write("makemeturn.png", 16, 16, make_me_turn())
    write("rename.png", 16, 16, pencil())
    write("wdialog_chat.png", 48, 48, balloon(1))
    write("wdialog_addlink.png", 48, 48, link_decoration())


if __name__ == "__main__":
    main()
