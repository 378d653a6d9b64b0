#!/usr/bin/env python3
"""Draws the program's pictures into this folder as PNG files.

Standard library only. The colour depth of each picture is the one the window
was laid out with: 16 and 256 colours become palette images, true colour RGB
or RGBA. Backgrounds are transparent, so glyphs and menu pictures need no
colour key. Run it again after changing a drawing; the PNG files are kept in
the repository.
"""

import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

# The 16 colours of the classic Windows palette.
BLACK = (0, 0, 0)
MAROON = (128, 0, 0)
GREEN = (0, 128, 0)
OLIVE = (128, 128, 0)
NAVY = (0, 0, 128)
PURPLE = (128, 0, 128)
TEAL = (0, 128, 128)
GREY = (128, 128, 128)
SILVER = (192, 192, 192)
RED = (255, 0, 0)
LIME = (0, 255, 0)
YELLOW = (255, 255, 0)
BLUE = (0, 0, 255)
FUCHSIA = (255, 0, 255)
AQUA = (0, 255, 255)
WHITE = (255, 255, 255)
VGA16 = {BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, GREY, SILVER, RED, LIME, YELLOW, BLUE, FUCHSIA,
         AQUA, WHITE}


class Canvas:
    """RGBA pixels, None for transparent."""

    def __init__(self, width, height, background=None):
        self.width = width
        self.height = height
        self.pixels = [[background] * width for _ in range(height)]

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = colour

    def get(self, x, y):
        return self.pixels[y][x]

    def fill(self, x0, y0, x1, y1, colour):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.put(x, y, colour)

    def hline(self, x0, x1, y, colour):
        self.fill(x0, y, x1, y, colour)

    def vline(self, x, y0, y1, colour):
        self.fill(x, y0, x, y1, colour)

    def points(self, colour, pts):
        for x, y in pts:
            self.put(x, y, colour)

    def polygon(self, pts, colour):
        """Fills the polygon, even-odd, sampling pixel centres."""
        for y in range(self.height):
            cy = y + 0.5
            xs = []
            for (ax, ay), (bx, by) in zip(pts, pts[1:] + pts[:1]):
                if (ay <= cy < by) or (by <= cy < ay):
                    xs.append(ax + (cy - ay) * (bx - ax) / (by - ay))
            xs.sort()
            for left, right in zip(xs[0::2], xs[1::2]):
                for x in range(self.width):
                    if left <= x + 0.5 < right:
                        self.put(x, y, colour)

    def stroke(self, a, b, width, colour):
        """A straight line of the given width as a filled quad."""
        (ax, ay), (bx, by) = a, b
        dx, dy = bx - ax, by - ay
        length = (dx * dx + dy * dy) ** 0.5
        nx, ny = -dy / length * width / 2, dx / length * width / 2
        self.polygon([(ax + nx, ay + ny), (bx + nx, by + ny), (bx - nx, by - ny), (ax - nx, ay - ny)], colour)

    def paste(self, other, left, top):
        for y in range(other.height):
            for x in range(other.width):
                if other.get(x, y) is not None:
                    self.put(left + x, top + y, other.get(x, y))


def downsample(big, factor, levels=None):
    """Averages factor x factor blocks into anti-aliased RGBA pixels."""
    small = Canvas(big.width // factor, big.height // factor)
    for y in range(small.height):
        for x in range(small.width):
            r = g = b = a = 0
            for sy in range(factor):
                for sx in range(factor):
                    p = big.get(x * factor + sx, y * factor + sy)
                    if p is not None:
                        r += p[0]
                        g += p[1]
                        b += p[2]
                        a += 1
            if a == 0:
                continue
            colour = (r // a, g // a, b // a, 255 * a // (factor * factor))
            if levels:
                colour = tuple(min(255, round(c / levels) * levels) for c in colour)
            small.put(x, y, colour)
    return small


def rgba(p):
    if p is None:
        return (0, 0, 0, 0)
    return p if len(p) == 4 else p + (255,)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write_png(name, canvas, mode, max_colours=None):
    """mode: 'palette' (bit depth from max_colours), 'rgb' or 'rgba'."""
    rows = []
    if mode == "palette":
        depth = 4 if max_colours == 16 else 8
        palette = []
        index = {}
        for row in canvas.pixels:
            for p in row:
                c = rgba(p)
                if c[3] == 0:
                    c = (0, 0, 0, 0)
                if c not in index:
                    index[c] = len(palette)
                    palette.append(c)
        assert len(palette) <= max_colours, (name, len(palette))
        # Opaque entries last, so tRNS can stop before them.
        palette.sort(key=lambda c: c[3])
        index = {c: i for i, c in enumerate(palette)}
        for row in canvas.pixels:
            values = [index[(0, 0, 0, 0) if rgba(p)[3] == 0 else rgba(p)] for p in row]
            if depth == 4:
                values += [0] * (len(values) % 2)
                data = bytes(values[i] << 4 | values[i + 1] for i in range(0, len(values), 2))
            else:
                data = bytes(values)
            rows.append(b"\0" + data)
        header = struct.pack(">IIBBBBB", canvas.width, canvas.height, depth, 3, 0, 0, 0)
        extra = chunk(b"PLTE", b"".join(bytes(c[:3]) for c in palette))
        alphas = bytes(c[3] for c in palette if c[3] < 255)
        if alphas:
            extra += chunk(b"tRNS", alphas)
    elif mode == "rgb":
        for row in canvas.pixels:
            assert all(p is not None for p in row), name
            rows.append(b"\0" + b"".join(bytes(rgba(p)[:3]) for p in row))
        header = struct.pack(">IIBBBBB", canvas.width, canvas.height, 8, 2, 0, 0, 0)
        extra = b""
    else:
        for row in canvas.pixels:
            rows.append(b"\0" + b"".join(bytes(rgba(p)) for p in row))
        header = struct.pack(">IIBBBBB", canvas.width, canvas.height, 8, 6, 0, 0, 0)
        extra = b""
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + extra
           + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(png)


def check_box(checked):
    """30 x 20: a sunken white box, as the system draws check boxes."""
    c = Canvas(30, 20)
    left, top, right, bottom = 8, 3, 21, 16
    c.hline(left, right - 1, top, GREY)
    c.vline(left, top, bottom - 1, GREY)
    c.hline(left, right, bottom, WHITE)
    c.vline(right, top, bottom, WHITE)
    c.hline(left + 1, right - 2, top + 1, BLACK)
    c.vline(left + 1, top + 1, bottom - 2, BLACK)
    c.hline(left + 1, right - 1, bottom - 1, SILVER)
    c.vline(right - 1, top + 1, bottom - 1, SILVER)
    c.fill(left + 2, top + 2, right - 2, bottom - 2, WHITE)
    if checked:
        # A three-pixel-thick tick, down to the lower left and up to the right.
        for x, y in [(11, 9), (12, 10), (13, 11), (14, 10), (15, 9), (16, 8), (17, 7), (18, 6)]:
            c.vline(x, y, y + 2, BLACK)
    return c


def small_tick():
    """18 x 14: the rated mark beside a competency name."""
    big = Canvas(18 * 4, 14 * 4)
    path = [(3.0, 7.0), (6.8, 10.6), (14.8, 3.4)]
    for width, colour in [(3.8, (0, 80, 0)), (2.3, (30, 170, 30))]:
        for a, b in zip(path, path[1:]):
            big.stroke((a[0] * 4, a[1] * 4), (b[0] * 4, b[1] * 4), width * 4, colour)
        for x, y in path:
            r = width * 2
            big.polygon([(x * 4 - r, y * 4), (x * 4, y * 4 - r), (x * 4 + r, y * 4), (x * 4, y * 4 + r)], colour)
    return downsample(big, 4, levels=8)


def radar(size, background):
    """The program's picture: a radar chart of sixteen ratings."""
    import math
    factor = 4
    big = Canvas(size * factor, size * factor, background)
    centre = size * factor / 2
    if background is not None:
        for y in range(big.height):
            shade = y / big.height
            colour = (int(0 + 20 * shade), int(30 + 40 * shade), int(110 + 60 * shade))
            big.hline(0, big.width - 1, y, colour)
    spokes = 16
    outer = size * factor * 0.44

    def at(radius, k):
        angle = -math.pi / 2 + 2 * math.pi * k / spokes
        return (centre + radius * math.cos(angle), centre + radius * math.sin(angle))

    web = (200, 210, 230) if background is not None else (110, 110, 130)
    for ring in (outer, outer * 0.55):
        ring_pts = [at(ring, k) for k in range(spokes)]
        for a, b in zip(ring_pts, ring_pts[1:] + ring_pts[:1]):
            big.stroke(a, b, factor * 0.7, web)
    for k in range(0, spokes, 2):
        big.stroke((centre, centre), at(outer, k), factor * 0.6, web)
    ratings = [0.9, 0.6, 0.75, 0.5, 0.85, 0.7, 0.95, 0.55, 0.8, 0.45, 0.7, 0.65, 0.9, 0.5, 0.6, 0.8]
    shape = [at(outer * r, k) for k, r in enumerate(ratings)]
    big.polygon(shape, (220, 30, 30))
    for a, b in zip(shape, shape[1:] + shape[:1]):
        big.stroke(a, b, factor * 0.8, (255, 90, 80))
    return downsample(big, factor)


def disabled(image):
    """The greyed twin of a glyph, embossed as the system greys button glyphs."""
    d = Canvas(image.width, image.height)
    for y in range(image.height):
        for x in range(image.width):
            if image.get(x, y) is not None:
                d.put(x + 1, y + 1, WHITE)
    for y in range(image.height):
        for x in range(image.width):
            if image.get(x, y) is not None:
                d.put(x, y, GREY)
    return d


def glyph_pair(normal):
    pair = Canvas(36, 18)
    pair.paste(normal, 0, 0)
    pair.paste(disabled(normal), 18, 0)
    return pair


def exit_glyph():
    """18 x 18: a door standing open, an arrow leaving through it."""
    c = Canvas(18, 18)
    # Door frame.
    c.fill(9, 1, 16, 1, BLACK)
    c.vline(9, 1, 16, BLACK)
    c.vline(16, 1, 16, BLACK)
    c.fill(10, 2, 15, 16, GREY)
    # The door leaf swung towards the viewer.
    leaf = [(10, 2), (14, 4), (14, 17), (10, 16)]
    for x in range(10, 15):
        top = 2 + (x - 10) // 2
        c.vline(x, top, 16 + (x - 10) // 4, MAROON)
    c.points(BLACK, leaf)
    c.vline(14, 4, 17, BLACK)
    c.put(12, 10, YELLOW)
    # Arrow out to the left.
    c.hline(2, 8, 9, RED)
    c.hline(2, 8, 10, RED)
    for i in range(1, 4):
        c.vline(2 + i, 9 - i, 10 + i, RED)
    c.put(1, 9, RED)
    c.put(1, 10, RED)
    return c


def ok_glyph():
    """18 x 18: a green tick."""
    c = Canvas(18, 18)
    ticks = [(3, 9), (4, 10), (5, 11), (6, 12), (7, 11), (8, 10), (9, 9), (10, 8), (11, 7), (12, 6), (13, 5),
             (14, 4)]
    for x, y in ticks:
        c.vline(x, y, y + 2, GREEN)
    for x, y in ticks:
        c.put(x, y, LIME)
    for x, y in ticks:
        c.put(x, y + 3, BLACK)
    return c


def new_picture():
    """18 x 18: a fresh sheet with a spark at its corner."""
    big = Canvas(72, 72)
    sheet = [(14, 6), (46, 6), (60, 20), (60, 68), (14, 68)]
    big.polygon(sheet, (90, 90, 90))
    big.polygon([(18, 10), (44, 10), (56, 22), (56, 64), (18, 64)], (255, 255, 255))
    big.polygon([(44, 6), (60, 22), (44, 22)], (170, 170, 170))
    for y in (32, 42, 52):
        big.stroke((24, y), (50, y), 3, (120, 150, 210))
    star = [(10, 0), (13, 9), (22, 12), (13, 15), (10, 24), (7, 15), (-2, 12), (7, 9)]
    big.polygon([(x + 2, y + 1) for x, y in star], (250, 200, 0))
    return downsample(big, 4, levels=8)


def save_picture():
    """16 x 16: a floppy disk."""
    big = Canvas(64, 64)
    big.polygon([(4, 4), (54, 4), (60, 10), (60, 60), (4, 60)], (30, 60, 150))
    big.polygon([(14, 4), (46, 4), (46, 22), (14, 22)], (200, 205, 215))
    big.polygon([(36, 8), (42, 8), (42, 18), (36, 18)], (30, 60, 150))
    big.polygon([(12, 32), (52, 32), (52, 60), (12, 60)], (255, 255, 255))
    for y in (40, 48):
        big.stroke((18, y), (46, y), 3, (150, 150, 150))
    return downsample(big, 4)


def open_picture():
    """16 x 16: a folder opening; colours kept to 16-bit (5-6-5) values."""
    big = Canvas(64, 64)
    big.polygon([(2, 12), (22, 12), (28, 18), (54, 18), (54, 56), (2, 56)], (170, 120, 20))
    big.polygon([(12, 28), (62, 28), (52, 56), (2, 56)], (250, 210, 80))
    small = downsample(big, 4)
    for y in range(small.height):
        for x in range(small.width):
            p = small.get(x, y)
            if p is not None:
                r, g, b, a = p
                small.put(x, y, ((r >> 3) * 255 // 31, (g >> 2) * 255 // 63, (b >> 3) * 255 // 31, a))
    return small


def data_picture():
    """13 x 15: a sheet of figures."""
    c = Canvas(13, 15)
    c.fill(0, 0, 12, 14, (90, 90, 90, 255))
    c.fill(1, 1, 11, 13, (255, 255, 255, 255))
    c.fill(1, 1, 11, 3, (40, 90, 180, 255))
    for y in (6, 9, 12):
        c.hline(1, 11, y, (170, 190, 220, 255))
    c.vline(5, 4, 13, (170, 190, 220, 255))
    for x, y in [(7, 5), (9, 5), (3, 8), (7, 8), (10, 8), (3, 11), (8, 11)]:
        c.put(x, y, (60, 60, 60, 255))
    return c


def chart_picture():
    """17 x 16: a small radar chart."""
    import math
    big = Canvas(17 * 4, 16 * 4)
    cx, cy, outer = 34, 32, 29
    pts = [(cx + outer * math.cos(-math.pi / 2 + k * math.pi / 4), cy + outer * math.sin(-math.pi / 2 + k * math.pi / 4))
           for k in range(8)]
    for a, b in zip(pts, pts[1:] + pts[:1]):
        big.stroke(a, b, 3, (90, 90, 110))
    for p in pts:
        big.stroke((cx, cy), p, 2.5, (150, 150, 165))
    ratings = [0.95, 0.4, 0.75, 0.55, 0.9, 0.35, 0.65, 0.5]
    shape = [(cx + (p[0] - cx) * r, cy + (p[1] - cy) * r) for p, r in zip(pts, ratings)]
    big.polygon(shape, (230, 20, 20))
    return downsample(big, 4, levels=8)


def summary_picture():
    """16 x 16: the circle of raters, five around the one assessed."""
    import math
    big = Canvas(64, 64)

    def disc(cx, cy, r, colour):
        pts = [(cx + r * math.cos(k * math.pi / 12), cy + r * math.sin(k * math.pi / 12)) for k in range(24)]
        big.polygon(pts, colour)

    for k, colour in enumerate([(30, 60, 150), (200, 30, 30), (0, 130, 60), (220, 140, 0), (120, 40, 150)]):
        angle = -math.pi / 2 + k * 2 * math.pi / 5
        disc(32 + 23 * math.cos(angle), 32 + 23 * math.sin(angle), 8, colour)
    disc(32, 32, 11, (60, 60, 60))
    disc(32, 32, 7, (250, 250, 250))
    return downsample(big, 4)


def main():
    write_png("checkbox.png", check_box(True), "palette", 16)
    write_png("uncheckbox.png", check_box(False), "palette", 16)
    write_png("checkboxsmall.png", small_tick(), "palette", 256)
    write_png("korvel360.png", radar(32, background=(0, 0, 0)), "rgb")
    # The same picture for the desktop's icon theme (hicolor 48x48, 256x256).
    write_png("korvel360-48.png", radar(48, background=(0, 0, 0)), "rgb")
    write_png("korvel360-256.png", radar(256, background=(0, 0, 0)), "rgb")
    write_png("btnexit.png", glyph_pair(exit_glyph()), "palette", 16)
    write_png("btnenter.png", glyph_pair(ok_glyph()), "palette", 16)
    write_png("mmnew.png", new_picture(), "palette", 256)
    write_png("mmsavedata.png", save_picture(), "rgba")
    write_png("mmopen.png", open_picture(), "rgba")
    write_png("mmdata.png", data_picture(), "rgba")
    write_png("mmchart.png", chart_picture(), "palette", 256)
    write_png("mmsummary.png", summary_picture(), "rgba")


if __name__ == "__main__":
    main()
