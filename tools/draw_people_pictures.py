#!/usr/bin/env python3
"""Draws the pictures of people shown by the client: figures, avatars, overlays, presence dots and
the decorations of the deletion question.

Run from the project root: python3 tools/draw_people_pictures.py
It rewrites resources/people/. Standard library only: shapes are sampled 4 x 4 per pixel and the
PNG files are written by tools/pictures.py.
"""
import os

from pictures import circle, png, rounded_rect, segment, write as write_file

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "people")
SAMPLES = 4

RED = (201, 27, 0)
BLUE = (40, 90, 180)
SKIN = (246, 208, 170)
HAIR = (110, 70, 40)
GREEN = (40, 161, 0)
YELLOW = (240, 200, 60)
WHITE = (255, 255, 255)
GREY = (120, 120, 120)


# Shapes: functions of a point giving True inside.
def ellipse(cx, cy, rx, ry):
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def polygon(points):
    def inside(x, y):
        result = False
        j = len(points) - 1
        for i, (xi, yi) in enumerate(points):
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result
    return inside


def clip_below(shape, y_max):
    return lambda x, y: y <= y_max and shape(x, y)


def render(width, height, layers, background=None):
    """layers: list of (shape, (r, g, b)); later layers cover earlier ones."""
    pixels = bytearray()
    step = 1.0 / SAMPLES
    for py in range(height):
        pixels.append(0)  # PNG filter type of the row
        for px in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x, y = px + (sx + 0.5) * step, py + (sy + 0.5) * step
                    color = background
                    for shape, c in layers:
                        if shape(x, y):
                            color = c
                    if color is not None:
                        acc[0] += color[0]
                        acc[1] += color[1]
                        acc[2] += color[2]
                        acc[3] += 1
            n = SAMPLES * SAMPLES
            if acc[3]:
                pixels += bytes([int(acc[0] / acc[3]), int(acc[1] / acc[3]), int(acc[2] / acc[3]),
                                 int(round(255 * acc[3] / n))])
            else:
                pixels += bytes(4)
    return png(width, height, bytes(pixels))


def figure(scale, ox, oy, color, female):
    """A person: head and shoulders; a woman has long hair and a dress-like outline."""
    s = scale
    layers = []
    if female:
        layers.append((ellipse(ox + 8 * s, oy + 6 * s, 4.6 * s, 5.6 * s), HAIR))
        layers.append((polygon([(ox + 8 * s, oy + 9 * s), (ox + 1.5 * s, oy + 16 * s), (ox + 14.5 * s, oy + 16 * s)]),
                       color))
    else:
        layers.append((clip_below(ellipse(ox + 8 * s, oy + 16 * s, 6.5 * s, 6.5 * s), oy + 16 * s), color))
    layers.append((circle(ox + 8 * s, oy + 5 * s, 3.6 * s), SKIN))
    return layers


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
