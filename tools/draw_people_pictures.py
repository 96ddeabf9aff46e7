#!/usr/bin/env python3
"""Draws the pictures of people shown by the client: figures, avatars, overlays, presence dots and
the decorations of the deletion question.

Run from the project root: python3 tools/draw_people_pictures.py
It rewrites resources/people/. Standard library only: shapes are sampled 4 x 4 per pixel and the
PNG files are written by tools/pictures.py.
"""
import os

from pictures import BLUE, RED, WHITE, circle, figure, polygon, rect, render, segment, write as write_file

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "people")
GREEN = (40, 161, 0)
YELLOW = (240, 200, 60)
GREY = (120, 120, 120)


def write(name, data):
    write_file(os.path.join(OUT, name), data)


def main():
    for color_name, color in (("red", RED), ("blue", BLUE)):
        for gender in ("male", "female"):
            write("icons/user_%s_%s.png" % (color_name, gender), render(16, 16, figure(1, 0, 0, color, gender == "female")))
    write("icons/group.png", render(16, 16, figure(0.7, 5, 2, BLUE, False) + figure(0.8, -1, 3, RED, False)))

    write("overlays/userinvited.png", render(16, 16, [
        (rect(8, 10, 15, 15), YELLOW), (segment(8, 10, 11.5, 13, 1.2), GREY), (segment(15, 10, 11.5, 13, 1.2), GREY)]))
    write("overlays/userrefused.png", render(16, 16, [
        (circle(12, 12, 4), RED), (segment(10, 10, 14, 14, 1.4), WHITE), (segment(14, 10, 10, 14, 1.4), WHITE)]))
    write("overlays/userinviteme.png", render(16, 16, [
        (circle(12, 12, 4), GREEN), (segment(12, 9.5, 12, 14.5, 1.4), WHITE), (segment(9.5, 12, 14.5, 12, 1.4), WHITE)]))
    write("overlays/userbanned.png", render(16, 16, [
        (circle(12, 12, 4), RED), (circle(12, 12, 2.8), WHITE), (segment(10, 14, 14, 10, 1.4), RED)]))
    write("overlays/status_here.png", render(6, 6, [(circle(3, 3, 3), GREEN)]))
    write("overlays/status_busy.png", render(6, 6, [(circle(3, 3, 3), RED)]))

    avatar_bg = (225, 230, 238)
    write("avatars/background.png", render(81, 81, [(rect(0, 0, 81, 81), avatar_bg)]))
    write("avatars/maleuser.png", render(81, 81, figure(5, 0.5, 2, BLUE, False), avatar_bg))
    write("avatars/femaleuser.png", render(81, 81, figure(5, 0.5, 2, RED, True), avatar_bg))
    write("avatars/user.png", render(81, 81, figure(5, 0.5, 2, GREY, False), avatar_bg))
    write("avatars/group.png", render(79, 79, figure(3.6, 28, 12, BLUE, False) + figure(4, 2, 16, RED, True), avatar_bg))

    # Decorations of the deletion question: a person crossed out, and a warning sign.
    write("wdialog/deleteuser.png", render(48, 48, figure(3, 0, 0, BLUE, False)
                                           + [(circle(36, 36, 10), RED), (segment(31, 31, 41, 41, 3), WHITE),
                                              (segment(41, 31, 31, 41, 3), WHITE)]))
    write("wdialog/error.png", render(48, 48, [(polygon([(24, 3), (46, 44), (2, 44)]), YELLOW),
                                               (segment(24, 16, 24, 31, 4.5), (40, 40, 40)),
                                               (circle(24, 38, 2.6), (40, 40, 40))]))


if __name__ == "__main__":
    main()
