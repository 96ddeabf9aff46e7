#!/usr/bin/env python3
"""Draws the product's own small pictures into resources/ (standard library only).

Tray states (PNG, 16 x 16, RGBA), the "updating" animation (GIF, 16 x 16, 8 frames, looping),
the pictures of a contact's devices (SVG, and PNG for a computer of an older version), the "away"
presence dot, the tab pictures of a shared folder's access and of the transfer options, the
contacts tree's mark of a contact with new shared files (16 x 16, with a drawing at twice the size
for 2x screens), and the file-type pictures that the icon theme has none of the kind for (SVG,
32 x 32).
Run it again after changing a drawing: python3 tools/draw_icons.py
"""
import math
import os
import struct

from pictures import circle as disc, png as encode_png, polygon, rect, render as render_sized, rounded_rect, segment, \
    write as write_file

SIZE = 16
SUPERSAMPLE = 4
ACCENT = (0xEB, 0x78, 0x46)
GREY = (0x8C, 0x8C, 0x8C)
AMBER = (0xE8, 0xB4, 0x2C)
WHITE = (0xFF, 0xFF, 0xFF)
BLUE = (0x2A, 0x82, 0xDA)
GREEN = (0x28, 0xA1, 0x00)
OUTLINE = (0x40, 0x40, 0x40)
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources")

# Three nodes of a small mesh drawn inside the badge.
NODES = [(8.0, 4.6), (4.6, 10.6), (11.4, 10.6)]


# --- shapes: each is (inside(x, y) -> bool, colour) and is drawn in order --------------------

def triangle(p0, p1, p2):
    def side(a, b, x, y):
        return (b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0])

    def inside(x, y):
        s = [side(p0, p1, x, y), side(p1, p2, x, y), side(p2, p0, x, y)]
        return all(v >= 0 for v in s) or all(v <= 0 for v in s)
    return inside


def render(shapes):
    """Rasterises the shapes with supersampled coverage into rows of RGBA tuples."""
    rows = []
    step = 1.0 / SUPERSAMPLE
    for py in range(SIZE):
        row = []
        for px in range(SIZE):
            acc = [0.0, 0.0, 0.0, 0.0]  # premultiplied
            for sy in range(SUPERSAMPLE):
                for sx in range(SUPERSAMPLE):
                    x, y = px + (sx + 0.5) * step, py + (sy + 0.5) * step
                    sample = [0.0, 0.0, 0.0, 0.0]
                    for inside, colour in shapes:
                        if inside(x, y):
                            sample = [colour[0], colour[1], colour[2], 1.0]
                    acc = [a + s * (sample[3] if i < 3 else 1.0) for i, (a, s) in enumerate(zip(acc, sample))]
            n = SUPERSAMPLE * SUPERSAMPLE
            alpha = acc[3] / n
            if alpha == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple(round(acc[i] / n / alpha) for i in range(3)) + (round(alpha * 255),))
        rows.append(row)
    return rows


def badge(fill):
    """The tray badge: a filled disc with a dark rim and a white three-node mesh."""
    shapes = [(disc(8, 8, 7.6), OUTLINE), (disc(8, 8, 6.8), fill)]
    for i, a in enumerate(NODES):
        b = NODES[(i + 1) % len(NODES)]
        shapes.append((segment(a[0], a[1], b[0], b[1], 1.1), WHITE))
    shapes += [(disc(x, y, 1.7), WHITE) for x, y in NODES]
    return shapes


def bubble(colour):
    """Overlay of a message: a speech bubble in the top right corner, the rest transparent."""
    return [
        (rounded_rect(7.0, 0.5, 15.5, 7.5, 2.0), OUTLINE),
        (triangle((9.0, 7.0), (12.0, 7.0), (8.5, 10.0)), OUTLINE),
        (rounded_rect(7.8, 1.3, 14.7, 6.7, 1.5), colour),
        (triangle((9.6, 6.5), (11.4, 6.5), (9.4, 8.6)), colour),
        (segment(9.6, 3.2, 12.9, 3.2, 0.9), WHITE),
        (segment(9.6, 4.8, 11.9, 4.8, 0.9), WHITE),
    ]


def away():
    """Signed in but away or busy: the badge in amber with a small clock hand."""
    return badge(AMBER) + [(segment(8, 8, 8, 5.2, 1.2), OUTLINE), (segment(8, 8, 10.3, 8, 1.2), OUTLINE)]


def old_computer():
    """A contact's computer of an older version: a deep grey monitor on a small foot."""
    return [
        (rounded_rect(1.0, 1.5, 15.0, 11.5, 1.5), OUTLINE),
        (rounded_rect(2.0, 2.5, 14.0, 10.5, 1.0), GREY),
        (rounded_rect(3.2, 3.6, 12.8, 9.4, 0.8), WHITE),
        (triangle((6.0, 11.0), (10.0, 11.0), (11.0, 14.0)), OUTLINE),
        (triangle((6.0, 11.0), (11.0, 14.0), (5.0, 14.0)), OUTLINE),
        (rounded_rect(3.5, 13.5, 12.5, 15.0, 0.6), OUTLINE),
    ]


# --- SVG ---------------------------------------------------------------------------------------

def hex_colour(colour):
    return "#%02X%02X%02X" % colour


def svg(body, size=16):
    """A size x size drawing that scales to any size the views ask for."""
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n' % ((size,) * 4)
            + "".join("  %s\n" % element for element in body) + "</svg>\n").encode("utf-8")


def shade(colour, factor):
    return tuple(max(0, min(255, int(c * factor))) for c in colour)


def document_svg(colour, mark):
    """A file's page as the icon theme draws them: filled with the colour of its kind, its corner
    folded in a darker shade, and the white mark of the kind on it."""
    return svg([
        '<path d="M5 2 H21 L27 8 V30 H5 Z" fill="%s"/>' % hex_colour(colour),
        '<path d="M21 2 V8 H27 Z" fill="%s"/>' % hex_colour(shade(colour, 0.7)),
    ] + mark, 32)


# The white marks of the file kinds drawn here.
def vala_mark():
    """Vala source: a chevron."""
    return ['<path d="M10 11 L16 22 L22 11" fill="none" stroke="#FFFFFF" stroke-width="2.5"/>']


def settings_mark():
    """A resource file of settings: three sliders."""
    return ['<path d="M9 %d H23" stroke="#FFFFFF" stroke-width="1.2"/>' % y for y in (12, 17, 22)] + \
        ['<circle cx="%d" cy="%d" r="2" fill="#FFFFFF"/>' % (x, y) for x, y in ((13, 12), (19, 17), (11, 22))]


def solution_mark():
    """A solution of projects: four squares."""
    return ['<rect x="%d" y="%d" width="5" height="5" fill="#FFFFFF"/>' % (x, y) for x in (10, 17) for y in (11, 18)]


def preview_mark():
    """A preview: an eye."""
    return ['<path d="M8 17 Q16 9 24 17 Q16 25 8 17 Z" fill="none" stroke="#FFFFFF" stroke-width="1.5"/>',
            '<circle cx="16" cy="17" r="3" fill="#FFFFFF"/>']


PURPLE = (0x72, 0x39, 0xB3)
SLATE = (0x5A, 0x6E, 0x7F)
FILE_TYPES = {
    "text-x-vala": (PURPLE, vala_mark),
    "text-x-gtkrc": (SLATE, settings_mark),
    "application-x-sln": (BLUE, solution_mark),
    "text-x-preview": (GREEN, preview_mark),
}


def computer_svg():
    """A contact's computer: a monitor with the accent on its screen, on a stand."""
    return svg([
        '<rect x="0.75" y="1.75" width="14.5" height="9.5" rx="1.25" fill="%s"/>' % hex_colour(OUTLINE),
        '<rect x="2" y="3" width="12" height="7" rx="0.5" fill="%s"/>' % hex_colour(ACCENT),
        '<path d="M6.25 11.25 H9.75 L10.5 13.5 H5.5 Z" fill="%s"/>' % hex_colour(OUTLINE),
        '<rect x="3.5" y="13.25" width="9" height="1.75" rx="0.75" fill="%s"/>' % hex_colour(OUTLINE),
    ])


def phone_svg():
    """A contact's phone: an upright handset with its screen and button."""
    return svg([
        '<rect x="3.75" y="0.75" width="8.5" height="14.5" rx="1.75" fill="%s"/>' % hex_colour(OUTLINE),
        '<rect x="5" y="2.5" width="6" height="9.5" rx="0.5" fill="%s"/>' % hex_colour(ACCENT),
        '<circle cx="8" cy="13.6" r="0.8" fill="%s"/>' % hex_colour(WHITE),
    ])


# --- PNG ---------------------------------------------------------------------------------------

def png(rows):
    raw = b"".join(b"\x00" + bytes(v for pixel in row for v in pixel) for row in rows)
    return encode_png(SIZE, SIZE, raw)


# --- GIF ---------------------------------------------------------------------------------------

def lzw(indices, min_code_size):
    """GIF's variable-width LZW, codes packed least significant bit first."""
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    out, bits, nbits = bytearray(), 0, 0

    def emit(code, width):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += width
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8

    def fresh():
        return {bytes([i]): i for i in range(clear)}, end + 1, min_code_size + 1

    table, next_code, width = fresh()
    emit(clear, width)
    word = bytes([indices[0]])
    for k in indices[1:]:
        grown = word + bytes([k])
        if grown in table:
            word = grown
            continue
        emit(table[word], width)
        if next_code < 4096:
            table[grown] = next_code
            next_code += 1
            # The reader adds each entry one code later, so it widens after this many entries.
            if next_code > (1 << width) and width < 12:
                width += 1
        else:
            emit(clear, width)
            table, next_code, width = fresh()
        word = bytes([k])
    emit(table[word], width)
    emit(end, width)
    if nbits:
        out.append(bits & 0xFF)
    return bytes(out)


def gif(frames, delay_cs):
    """Frames are rows of RGBA; alpha below 128 is transparent (palette index 0)."""
    palette = [(0, 0, 0)]
    images = []
    for rows in frames:
        indices = []
        for row in rows:
            for r, g, b, a in row:
                if a < 128:
                    indices.append(0)
                    continue
                if (r, g, b) not in palette:
                    palette.append((r, g, b))
                indices.append(palette.index((r, g, b)))
        images.append(indices)
    assert len(palette) <= 256, "too many colours for one palette"
    depth = max(1, math.ceil(math.log2(len(palette))))
    palette += [(0, 0, 0)] * ((1 << depth) - len(palette))
    min_code_size = max(2, depth)

    data = bytearray(b"GIF89a")
    data += struct.pack("<HHBBB", SIZE, SIZE, 0x80 | ((depth - 1) << 4) | (depth - 1), 0, 0)
    data += bytes(v for colour in palette for v in colour)
    data += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"  # loop for ever
    for indices in images:
        # Disposal 2 (restore to background) with transparency index 0.
        data += b"\x21\xF9\x04" + struct.pack("<BHB", (2 << 2) | 1, delay_cs, 0) + b"\x00"
        data += b"\x2C" + struct.pack("<HHHHB", 0, 0, SIZE, SIZE, 0)
        data += bytes([min_code_size])
        packed = lzw(indices, min_code_size)
        for i in range(0, len(packed), 255):
            block = packed[i:i + 255]
            data += bytes([len(block)]) + block
        data += b"\x00"
    return bytes(data + b"\x3B")


def spinner_frame(step, count):
    """Eight dots on a circle; the dot at `step` is the head, the ones behind it fade."""
    shapes = []
    for i in range(count):
        age = (step - i) % count
        angle = 2 * math.pi * i / count - math.pi / 2
        x, y = 8 + 5.2 * math.cos(angle), 8 + 5.2 * math.sin(angle)
        shade = tuple(round(c + (0xD0 - c) * min(age, 4) / 4) for c in ACCENT)
        shapes.append((disc(x, y, 1.9 if age == 0 else 1.5), shade))
    return render(shapes)


def write(relative, data):
    write_file(os.path.join(ROOT, relative), data)


# --- pictures that stand for what they show, at any size (s: pixels per unit of a 16 grid) ------

def padlock(s):
    """Who may reach a shared folder: a padlock."""
    return [(segment(5.2 * s, 7.5 * s, 5.2 * s, 4.6 * s, 1.9 * s), OUTLINE),
            (segment(10.8 * s, 7.5 * s, 10.8 * s, 4.6 * s, 1.9 * s), OUTLINE),
            (lambda x, y: (x - 8 * s) ** 2 + (y - 4.6 * s) ** 2 <= (3.75 * s) ** 2
             and (x - 8 * s) ** 2 + (y - 4.6 * s) ** 2 >= (1.85 * s) ** 2 and y <= 4.6 * s, OUTLINE),
            (rounded_rect(2.5 * s, 7 * s, 13.5 * s, 15 * s, 1.5 * s), OUTLINE),
            (rounded_rect(3.3 * s, 7.8 * s, 12.7 * s, 14.2 * s, 1 * s), AMBER),
            (disc(8 * s, 10.3 * s, 1.3 * s), OUTLINE),
            (rect(7.45 * s, 10.3 * s, 8.55 * s, 12.8 * s), OUTLINE)]


def arrow(s, x, down, colour):
    """A thick vertical arrow in the column centred on x."""
    stem = rect((x - 1.4) * s, 2 * s, (x + 1.4) * s, 10 * s) if down else rect((x - 1.4) * s, 6 * s, (x + 1.4) * s, 14 * s)
    if down:
        head = polygon([((x - 3.6) * s, 8.5 * s), ((x + 3.6) * s, 8.5 * s), (x * s, 14.5 * s)])
    else:
        head = polygon([((x - 3.6) * s, 7.5 * s), ((x + 3.6) * s, 7.5 * s), (x * s, 1.5 * s)])
    return [(stem, colour), (head, colour)]


def transfers(s):
    """Transfer options: a download arrow and an upload arrow, in the transfers page's colours."""
    return arrow(s, 4.6, True, GREEN) + arrow(s, 11.4, False, ACCENT)


def new_files(s):
    """A contact's shares hold files new to me: a folder with the accent's "new" dot."""
    return [(rounded_rect(1.5 * s, 3 * s, 7.5 * s, 7 * s, 1 * s), OUTLINE),
            (rounded_rect(1.5 * s, 4.5 * s, 14.5 * s, 14 * s, 1.2 * s), OUTLINE),
            (rounded_rect(2.3 * s, 3.8 * s, 6.7 * s, 6 * s, 0.6 * s), AMBER),
            (rounded_rect(2.3 * s, 5.3 * s, 13.7 * s, 13.2 * s, 0.8 * s), AMBER),
            (disc(12 * s, 4.5 * s, 3.6 * s), WHITE),
            (disc(12 * s, 4.5 * s, 2.8 * s), ACCENT)]


def write_scaled(relative, drawing):
    """The picture at 16 x 16 and, beside it, at 32 x 32 for 2x screens."""
    base, extension = os.path.splitext(relative)
    write(relative, render_sized(16, 16, drawing(1)))
    write(base + "@2x" + extension, render_sized(32, 32, drawing(2)))


def main():
    write("tray/closed_16x16.png", png(render(badge(GREY))))
    write("tray/opened_16x16.png", png(render(badge(ACCENT))))
    write("tray/away_16x16.png", png(render(away())))
    write("tray/privatemsg_16x16.png", png(render(bubble(BLUE))))
    write("tray/publicmsg_16x16.png", png(render(bubble(GREEN))))
    write("icons/updating_16x16.gif", gif([spinner_frame(s, 8) for s in range(8)], 10))
    write("devices/computer.svg", computer_svg())
    write("devices/phone.svg", phone_svg())
    write("devices/old-computer.png", png(render(old_computer())))
    write_scaled("options/access.png", padlock)
    write_scaled("options/transfers.png", transfers)
    write_scaled("icons/alert-folder.png", new_files)
    for name, (colour, mark) in FILE_TYPES.items():
        write("mimetypes/%s.svg" % name, document_svg(colour, mark()))


if __name__ == "__main__":
    main()
