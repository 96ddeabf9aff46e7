#!/usr/bin/env python3
"""Draws the decorations of the account, invitation and profile dialogs: the 48-pixel pictures
beside their titles, the numbered steps of the account creation, the device-name picture and the
small pictures of the profile boxes and the notification tab.

Run from the project root: python3 tools/draw_dialog_pictures.py
It rewrites resources/dialogs/; resources/dialogs.qrc names them.
"""
import os

from pictures import BLUE, RED, WHITE, circle, figure, polygon, rect, render, rounded_rect, segment, write as write_file

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "dialogs")

GREEN = (40, 161, 0)
GOLD = (214, 160, 30)
DARK = (70, 70, 70)
GREY = (120, 120, 120)
PAPER = (245, 245, 240)
SKY = (90, 160, 220)


def write(name, data):
    write_file(os.path.join(OUT, name), data)


def badge(cx, cy, r, color, sign):
    """A disc with a white plus or check mark."""
    layers = [(circle(cx, cy, r), color)]
    w = r * 0.34
    if sign == "plus":
        layers += [(segment(cx - r * 0.55, cy, cx + r * 0.55, cy, w), WHITE), (segment(cx, cy - r * 0.55, cx, cy + r * 0.55, w), WHITE)]
    else:
        layers += [(segment(cx - r * 0.5, cy, cx - r * 0.1, cy + r * 0.45, w), WHITE),
                   (segment(cx - r * 0.1, cy + r * 0.45, cx + r * 0.55, cy - r * 0.4, w), WHITE)]
    return layers


def pencil(x0, y0, x1, y1, width):
    """A pencil from its tip (x0, y0) to its end (x1, y1)."""
    tip_len = 0.22
    bx, by = x0 + (x1 - x0) * tip_len, y0 + (y1 - y0) * tip_len
    return [(segment(bx, by, x1, y1, width), GOLD), (segment(x0, y0, bx, by, width * 0.55), DARK)]


def envelope(x0, y0, x1, y1, line):
    mx = (x0 + x1) / 2
    return [(rect(x0, y0, x1, y1), DARK), (rect(x0 + line, y0 + line, x1 - line, y1 - line), PAPER),
            (segment(x0 + line, y0 + line, mx, (y0 + y1) / 2 + line, line), DARK),
            (segment(x1 - line, y0 + line, mx, (y0 + y1) / 2 + line, line), DARK)]


def key(ox, oy, s):
    """A key lying across a 48 x 48 box scaled by s: a ring, a shaft and two teeth."""
    ring = lambda x, y: 25 * s * s <= (x - ox - 14 * s) ** 2 + (y - oy - 24 * s) ** 2 <= 100 * s * s
    return [(ring, GOLD), (segment(ox + 23 * s, oy + 24 * s, ox + 44 * s, oy + 24 * s, 5 * s), GOLD),
            (rect(ox + 36 * s, oy + 24 * s, ox + 39 * s, oy + 32 * s), GOLD),
            (rect(ox + 41 * s, oy + 24 * s, ox + 44 * s, oy + 30 * s), GOLD)]


def padlock(s):
    ring = lambda x, y: 9 * s * s <= (x - 8 * s) ** 2 + (y - 6 * s) ** 2 <= 20 * s * s and y < 8 * s
    return [(ring, DARK), (rounded_rect(2.5 * s, 7 * s, 13.5 * s, 15 * s, 1.2 * s), GOLD)]


# Strokes of the digits 1 to 3 in a 10 x 14 box.
DIGITS = {
    "1": [(3, 3, 6, 0), (6, 0, 6, 14)],
    "2": [(1, 3, 3, 0), (3, 0, 7, 0), (7, 0, 9, 3), (9, 3, 9, 5), (9, 5, 1, 14), (1, 14, 9, 14)],
    "3": [(1, 0, 9, 0), (9, 0, 5, 6), (5, 6, 9, 9), (9, 9, 9, 11), (9, 11, 6, 14), (6, 14, 1, 13)],
}


def step(number, size):
    s = size / 24.0
    layers = [(circle(12 * s, 12 * s, 11.5 * s), BLUE)]
    for ax, ay, bx, by in DIGITS[number]:
        layers.append((segment((7 + ax) * s, (5 + ay) * s, (7 + bx) * s, (5 + by) * s, 2.4 * s), WHITE))
    return layers


def main():
    # Dialog decorations, 48 pixels.
    write("wdialog/adduser.png", render(48, 48, figure(3, 0, 0, BLUE, False) + badge(36, 36, 10, GREEN, "plus")))
    write("wdialog/createuser.png", render(48, 48, figure(3, 0, 0, RED, True) + badge(36, 36, 10, BLUE, "plus")))
    write("wdialog/answerinvitations.png", render(48, 48, envelope(2, 8, 40, 36, 2.2) + badge(36, 36, 10, GREEN, "check")))
    write("wdialog/edituser.png", render(48, 48, figure(3, 0, 0, BLUE, False) + pencil(26, 44, 46, 24, 6)))
    write("wdialog/editmyuser.png", render(48, 48, figure(3, 0, 0, RED, False) + pencil(26, 44, 46, 24, 6)))
    write("wdialog/editpassword.png", render(48, 48, key(0, -6, 1) + pencil(26, 44, 46, 24, 6)))
    write("wdialog/retrievepassword.png", render(48, 48, envelope(2, 6, 46, 38, 2.2) + key(18, 18, 0.6)))
    # The device-name dialog: a screen on its stand, with a pencil.
    write("wrenamedevice/1.png", render(48, 48, [(rounded_rect(2, 6, 40, 32, 2), DARK), (rect(5, 9, 37, 29), SKY),
                                                 (rect(17, 32, 25, 38), DARK), (rect(11, 38, 31, 41), DARK)]
                                        + pencil(28, 46, 46, 28, 6)))
    # The numbered steps of the account creation.
    for number in "123":
        write("wcreateuser/%s.png" % number, render(24, 24, step(number, 24)))
    # Profile boxes and the notification tab, 16 pixels.
    write("profile/private.png", render(16, 16, padlock(1)))
    write("profile/public.png", render(16, 16, [(circle(8, 8, 7.5), SKY), (lambda x, y: abs((x - 8) ** 2 / 9 + (y - 8) ** 2 / 56 - 1) < 0.18, WHITE),
                                                (segment(0.5, 8, 15.5, 8, 1), WHITE), (segment(8, 0.5, 8, 15.5, 1), WHITE)]))
    write("profile/local.png", render(16, 16, [(polygon([(8, 1), (15.5, 8), (0.5, 8)]), RED), (rect(2.5, 8, 13.5, 15), PAPER),
                                               (rect(6.5, 10, 9.5, 15), DARK)]))
    write("profile/availability.png", render(16, 16, [(circle(8, 8, 7.5), DARK), (circle(8, 8, 6.2), WHITE),
                                                      (segment(8, 8, 8, 3.5, 1.4), DARK), (segment(8, 8, 11.5, 9.5, 1.4), DARK)]))
    write("profile/hobbies.png", render(16, 16, [(segment(6, 1.5, 4.5, 14.5, 1.6), BLUE), (segment(11.5, 1.5, 10, 14.5, 1.6), BLUE),
                                                 (segment(1.5, 5.5, 14.5, 5.5, 1.6), BLUE), (segment(1.5, 10.5, 14.5, 10.5, 1.6), BLUE)]))
    write("weditnotifications/email.png", render(16, 16, envelope(0.5, 3, 15.5, 13, 1.1)))


if __name__ == "__main__":
    main()
