"""Shared pieces of the picture scripts (standard library only): shapes as functions of a point,
the figure of a person, rendering with 4 x 4 samples per pixel, PNG encoding and atomic file writing."""
import math
import os
import struct
import zlib

SAMPLES = 4  # samples per pixel along each axis
SKIN = (246, 208, 170)
HAIR = (110, 70, 40)
RED = (201, 27, 0)  # the colour table's dark red
BLUE = (40, 90, 180)
WHITE = (255, 255, 255)


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def segment(ax, ay, bx, by, width):
    def inside(x, y):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        return math.hypot(x - ax - t * dx, y - ay - t * dy) <= width / 2
    return inside


def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def png(width, height, raw):
    """raw: the rows of 8-bit RGBA pixels, each row preceded by its filter byte."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def ico(pngs):
    """An icon file holding each picture of (size, PNG bytes) pairs, sizes up to 256."""
    header = struct.pack("<HHH", 0, 1, len(pngs))
    offset = 6 + 16 * len(pngs)
    entries = b""
    data = b""
    for size, picture in pngs:
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(picture), offset + len(data))
        data += picture
    return header + entries + data


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path + ".tmp", "wb") as f:
        f.write(data)
    os.replace(path + ".tmp", path)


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
