#!/usr/bin/env python3
"""Draws the application's bundled pictures into resources/images/ as "<name>@2x.png".

Flat shapes in the application's palette, anti-aliased from signed distance functions and
written as PNG with zlib and struct only, so the output is the same on every run. The few
animated marks are written as "<name>.gif" the same way.

    python3 resources/tools/make_images.py [--out DIR]
"""

import argparse
import math
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ttf_text  # noqa: E402

SCALE = 2  # pixels per point

ORANGE = (255, 150, 0)
ORANGE_DARK = (224, 120, 0)
INACTIVE = (170, 148, 125)
GREY_DARK = (102, 96, 90)
GREY = (153, 153, 153)
GREY_LIGHT = (204, 204, 204)
PAPER = (247, 239, 228)
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
TINT = (230, 224, 216)     # placeholder backgrounds
TINT_INK = (196, 186, 174)  # placeholder glyphs


# --------------------------------------------------------------------------------------------
# Shapes: a signed distance in pixels (negative inside) and a bounding box in pixels.

INF = float("inf")


class Shape:
    def __init__(self, sdf, box):
        self.sdf = sdf
        self.box = box  # (x0, y0, x1, y1) in pixels


def _p(v):
    return v * SCALE


def circle(cx, cy, r):
    cx, cy, r = _p(cx), _p(cy), _p(r)
    return Shape(lambda x, y: math.hypot(x - cx, y - cy) - r, (cx - r, cy - r, cx + r, cy + r))


def box(x, y, w, h, r=0.0):
    x0, y0, x1, y1, r = _p(x), _p(y), _p(x + w), _p(y + h), _p(r)
    r = min(r, (x1 - x0) / 2, (y1 - y0) / 2)
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - r, (y1 - y0) / 2 - r

    def sdf(px, py):
        qx = abs(px - cx) - hx
        qy = abs(py - cy) - hy
        return math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0) - r

    return Shape(sdf, (x0, y0, x1, y1))


def _segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    length = dx * dx + dy * dy
    t = 0.0 if length == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def line(x1, y1, x2, y2, width):
    """A stroke with round caps."""
    return polyline([(x1, y1), (x2, y2)], width)


def polyline(points, width, closed=False):
    pts = [(_p(x), _p(y)) for x, y in points]
    if closed:
        pts.append(pts[0])
    half = _p(width) / 2
    segments = list(zip(pts, pts[1:]))

    def sdf(px, py):
        return min(_segment_distance(px, py, a[0], a[1], b[0], b[1]) for a, b in segments) - half

    xs = [p[0] for p in pts]
    ys = [p[1] for p in pts]
    return Shape(sdf, (min(xs) - half, min(ys) - half, max(xs) + half, max(ys) + half))


def polygon(points):
    pts = [(_p(x), _p(y)) for x, y in points]
    edges = list(zip(pts, pts[1:] + pts[:1]))

    def sdf(px, py):
        distance = INF
        inside = False
        for (ax, ay), (bx, by) in edges:
            distance = min(distance, _segment_distance(px, py, ax, ay, bx, by))
            if (ay > py) != (by > py) and px < ax + (py - ay) * (bx - ax) / (by - ay):
                inside = not inside
        return -distance if inside else distance

    xs = [p[0] for p in pts]
    ys = [p[1] for p in pts]
    return Shape(sdf, (min(xs), min(ys), max(xs), max(ys)))


def below(y):
    """The half plane under a horizontal line (unbounded: only for intersections)."""
    y = _p(y)
    return Shape(lambda px, py: y - py, (-INF, y, INF, INF))


def above(y):
    y = _p(y)
    return Shape(lambda px, py: py - y, (-INF, -INF, INF, y))


def left_of(x):
    x = _p(x)
    return Shape(lambda px, py: px - x, (-INF, -INF, x, INF))


def right_of(x):
    x = _p(x)
    return Shape(lambda px, py: x - px, (x, -INF, INF, INF))


def union(*shapes):
    def sdf(px, py):
        return min(s.sdf(px, py) for s in shapes)

    return Shape(sdf, (min(s.box[0] for s in shapes), min(s.box[1] for s in shapes),
                       max(s.box[2] for s in shapes), max(s.box[3] for s in shapes)))


def intersect(a, b):
    return Shape(lambda px, py: max(a.sdf(px, py), b.sdf(px, py)),
                 (max(a.box[0], b.box[0]), max(a.box[1], b.box[1]),
                  min(a.box[2], b.box[2]), min(a.box[3], b.box[3])))


def subtract(a, b):
    return Shape(lambda px, py: max(a.sdf(px, py), -b.sdf(px, py)), a.box)


def outline(shape, width):
    half = _p(width) / 2
    x0, y0, x1, y1 = shape.box
    return Shape(lambda px, py: abs(shape.sdf(px, py)) - half,
                 (x0 - half, y0 - half, x1 + half, y1 + half))


def outlines_shape(outlines):
    """Closed outlines in points (a glyph's, holes included), filled by the non-zero rule."""
    edges = []
    for outline in outlines:
        pts = [(_p(x), _p(y)) for x, y in outline]
        edges.extend(zip(pts, pts[1:] + pts[:1]))

    def sdf(px, py):
        distance = INF
        winding = 0
        for (ax, ay), (bx, by) in edges:
            if distance > 0.5 and (min(ax, bx) - px > distance or px - max(ax, bx) > distance or
                                   min(ay, by) - py > distance or py - max(ay, by) > distance):
                pass
            else:
                distance = min(distance, _segment_distance(px, py, ax, ay, bx, by))
            if (ay > py) != (by > py) and px < ax + (py - ay) * (bx - ax) / (by - ay):
                winding += 1 if by > ay else -1
        return -distance if winding else distance

    xs = [p[0] for e in edges for p in e]
    ys = [p[1] for e in edges for p in e]
    return Shape(sdf, (min(xs), min(ys), max(xs), max(ys)))


def text(c, cx, cy, words, size, col, alpha=1.0, anchor="centre"):
    """Writes `words` at `size` points, centred on (cx, cy) (or starting at cx with
    anchor="left"), the middle of its CJK height on cy."""
    width = ttf_text.text_width(words, size)
    x = cx - width / 2 if anchor == "centre" else cx
    baseline = cy + size * 0.38
    for outlines in ttf_text.glyph_outlines(words, x, baseline, size):
        c.fill(outlines_shape(outlines), col, alpha)


# --------------------------------------------------------------------------------------------
# Canvas: premultiplied RGBA floats, written as 8-bit RGBA PNG.

class Canvas:
    def __init__(self, width, height):
        """A transparent canvas of `width` x `height` points (fractions allowed)."""
        self.w = max(1, round(width * SCALE))
        self.h = max(1, round(height * SCALE))
        self.width = self.w / SCALE
        self.height = self.h / SCALE
        n = self.w * self.h
        self.r = [0.0] * n
        self.g = [0.0] * n
        self.b = [0.0] * n
        self.a = [0.0] * n

    def _blend(self, i, colour, alpha):
        keep = 1.0 - alpha
        self.r[i] = colour[0] * alpha + self.r[i] * keep
        self.g[i] = colour[1] * alpha + self.g[i] * keep
        self.b[i] = colour[2] * alpha + self.b[i] * keep
        self.a[i] = alpha + self.a[i] * keep

    def fill(self, shape, colour, alpha=1.0):
        x0, y0, x1, y1 = shape.box
        x0 = max(0, int(math.floor(max(x0, -1) - 1)))
        y0 = max(0, int(math.floor(max(y0, -1) - 1)))
        x1 = min(self.w, int(math.ceil(min(x1, self.w + 1) + 1)))
        y1 = min(self.h, int(math.ceil(min(y1, self.h + 1) + 1)))
        sdf = shape.sdf
        for py in range(y0, y1):
            yc = py + 0.5
            row = py * self.w
            for px in range(x0, x1):
                d = sdf(px + 0.5, yc)
                if d >= 0.5:
                    continue
                coverage = 1.0 if d <= -0.5 else 0.5 - d
                self._blend(row + px, colour, coverage * alpha)

    def vertical_gradient(self, top, bottom, alpha_top=1.0, alpha_bottom=1.0):
        for py in range(self.h):
            t = py / max(1, self.h - 1)
            colour = tuple(top[k] + (bottom[k] - top[k]) * t for k in range(3))
            alpha = alpha_top + (alpha_bottom - alpha_top) * t
            row = py * self.w
            for px in range(self.w):
                self._blend(row + px, colour, alpha)

    def png(self):
        raw = bytearray()
        previous = bytes(self.w * 4)
        for py in range(self.h):
            row = bytearray(self.w * 4)
            for px in range(self.w):
                i = py * self.w + px
                a = self.a[i]
                if a > 0:
                    row[px * 4] = min(255, round(self.r[i] / a))
                    row[px * 4 + 1] = min(255, round(self.g[i] / a))
                    row[px * 4 + 2] = min(255, round(self.b[i] / a))
                    row[px * 4 + 3] = min(255, round(a * 255))
            raw.append(2)  # the "up" filter: flat and gradient rows become runs of zeros
            raw.extend((c - p) & 0xFF for c, p in zip(row, previous))
            previous = row

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        header = struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def fill_below(c, ridge, colour, alpha=1.0, bottom=None):
    """Fills the area under the curve y = ridge(x) (both in points) down to `bottom` (the canvas's
    foot by default), column by column: much faster than a polygon for wide landscape bands."""
    foot = c.h if bottom is None else min(c.h, round(bottom * SCALE))
    for px in range(c.w):
        top = ridge((px + 0.5) / SCALE) * SCALE
        first = max(0, int(math.floor(top)))
        for py in range(first, foot):
            coverage = min(1.0, max(0.0, py + 1 - top))
            if coverage > 0:
                c._blend(py * c.w + px, colour, coverage * alpha)


def gif(frames, delay):
    """An endlessly looping GIF of equal-sized canvases, `delay` hundredths of a second each.
    Pixels under half coverage are transparent; the others keep their colour, so edges stay free
    of a halo over any background."""
    w, h = frames[0].w, frames[0].h
    counts = {}
    pictures = []
    for c in frames:
        picture = []
        for i in range(w * h):
            a = c.a[i]
            if a < 0.5:
                picture.append(None)
                continue
            colour = tuple(min(255, round(v / a)) & 0xF8 for v in (c.r[i], c.g[i], c.b[i]))
            counts[colour] = counts.get(colour, 0) + 1
            picture.append(colour)
        pictures.append(picture)
    palette = sorted(counts, key=lambda k: (-counts[k], k))[:255]
    index = {colour: k + 1 for k, colour in enumerate(palette)}

    def nearest(colour):
        if colour not in index:
            index[colour] = min(index.values(), key=lambda k: sum(
                (palette[k - 1][j] - colour[j]) ** 2 for j in range(3)))
        return index[colour]

    table = bytes(3) + b"".join(bytes(colour) for colour in palette)
    table += bytes(3 * 256 - len(table))
    out = bytearray(b"GIF89a" + struct.pack("<HHBBB", w, h, 0xF7, 0, 0) + table)
    out += b"\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00"
    for picture in pictures:
        out += b"\x21\xf9\x04" + struct.pack("<BHBB", 0x09, delay, 0, 0)  # restore to background
        out += b"\x2c" + struct.pack("<HHHHB", 0, 0, w, h, 0)
        data = _lzw([0 if colour is None else nearest(colour) for colour in picture], 8)
        out.append(8)
        for k in range(0, len(data), 255):
            block = data[k:k + 255]
            out.append(len(block))
            out += block
        out.append(0)
    out += b"\x3b"
    return bytes(out)


def _lzw(indices, min_size):
    clear, end = 1 << min_size, (1 << min_size) + 1
    bits = bytearray()
    state = {"acc": 0, "n": 0, "size": min_size + 1}

    def write(code):
        state["acc"] |= code << state["n"]
        state["n"] += state["size"]
        while state["n"] >= 8:
            bits.append(state["acc"] & 0xFF)
            state["acc"] >>= 8
            state["n"] -= 8

    def fresh():
        return {(k,): k for k in range(clear)}

    table, next_code = fresh(), end + 1
    write(clear)
    word = ()
    for value in indices:
        longer = word + (value,)
        if longer in table:
            word = longer
            continue
        write(table[word])
        if next_code > (1 << state["size"]) - 1 and state["size"] < 12:
            state["size"] += 1
        if next_code < 4096:
            table[longer] = next_code
            next_code += 1
        else:
            write(clear)
            table, next_code, state["size"] = fresh(), end + 1, min_size + 1
        word = (value,)
    if word:
        write(table[word])
    write(end)
    if state["n"] > 0:
        bits.append(state["acc"] & 0xFF)
    return bytes(bits)


# --------------------------------------------------------------------------------------------
# Glyphs: each drawn into a square of side s centred at (cx, cy), in points.

def g_chevron_left(c, cx, cy, s, col, alpha=1.0):
    c.fill(polyline([(cx + 0.14 * s, cy - 0.3 * s), (cx - 0.16 * s, cy), (cx + 0.14 * s, cy + 0.3 * s)],
                    0.1 * s), col, alpha)


def g_cross(c, cx, cy, s, col, alpha=1.0):
    d = 0.26 * s
    c.fill(union(line(cx - d, cy - d, cx + d, cy + d, 0.09 * s),
                 line(cx - d, cy + d, cx + d, cy - d, 0.09 * s)), col, alpha)


def g_check(c, cx, cy, s, col, alpha=1.0, width=0.1):
    c.fill(polyline([(cx - 0.3 * s, cy + 0.02 * s), (cx - 0.08 * s, cy + 0.24 * s),
                     (cx + 0.32 * s, cy - 0.22 * s)], width * s), col, alpha)


def g_plus(c, cx, cy, s, col, alpha=1.0, width=0.1):
    d = 0.3 * s
    c.fill(union(line(cx - d, cy, cx + d, cy, width * s), line(cx, cy - d, cx, cy + d, width * s)),
           col, alpha)


def g_minus(c, cx, cy, s, col, alpha=1.0, width=0.1):
    c.fill(line(cx - 0.3 * s, cy, cx + 0.3 * s, cy, width * s), col, alpha)


def star_shape(cx, cy, s):
    points = []
    for k in range(10):
        radius = 0.46 * s if k % 2 == 0 else 0.19 * s
        angle = -math.pi / 2 + k * math.pi / 5
        points.append((cx + radius * math.cos(angle), cy + 0.04 * s + radius * math.sin(angle)))
    return polygon(points)


def g_star(c, cx, cy, s, col, filled, alpha=1.0):
    shape = star_shape(cx, cy, s)
    c.fill(shape if filled else outline(shape, 0.07 * s), col, alpha)


def heart_shape(cx, cy, s):
    points = []
    for k in range(64):
        t = 2 * math.pi * k / 64
        x = 16 * math.sin(t) ** 3
        y = 13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t)
        # The curve runs from 12 above to 17 below its origin: its box is centred on (cx, cy),
        # so that the tip stays as high as the other glyphs' bottoms.
        points.append((cx + x * s / 36, cy - 0.07 * s - y * s / 36))
    return polygon(points)


def g_heart(c, cx, cy, s, col, filled, alpha=1.0):
    shape = heart_shape(cx, cy, s)
    c.fill(shape if filled else outline(shape, 0.07 * s), col, alpha)


def bubble_shape(cx, cy, s):
    return union(box(cx - 0.42 * s, cy - 0.34 * s, 0.84 * s, 0.58 * s, 0.14 * s),
                 polygon([(cx - 0.22 * s, cy + 0.2 * s), (cx - 0.3 * s, cy + 0.42 * s),
                          (cx + 0.02 * s, cy + 0.2 * s)]))


def g_bubble(c, cx, cy, s, col, filled=False, alpha=1.0):
    shape = bubble_shape(cx, cy, s)
    c.fill(shape if filled else outline(shape, 0.07 * s), col, alpha)
    if not filled:
        for dx in (-0.18, 0.0, 0.18):
            c.fill(circle(cx + dx * s, cy - 0.05 * s, 0.045 * s), col, alpha)


def g_share(c, cx, cy, s, col, alpha=1.0):
    a = (cx + 0.22 * s, cy - 0.26 * s)
    b = (cx - 0.24 * s, cy)
    d = (cx + 0.22 * s, cy + 0.26 * s)
    c.fill(union(line(*a, *b, 0.06 * s), line(*b, *d, 0.06 * s),
                 circle(*a, 0.11 * s), circle(*b, 0.11 * s), circle(*d, 0.11 * s)), col, alpha)


def person_shape(cx, cy, s):
    return union(circle(cx, cy - 0.17 * s, 0.18 * s),
                 intersect(circle(cx, cy + 0.46 * s, 0.38 * s), above(cy + 0.42 * s)))


def g_person(c, cx, cy, s, col, alpha=1.0):
    c.fill(person_shape(cx, cy, s), col, alpha)


def g_newspaper(c, cx, cy, s, col, alpha=1.0):
    c.fill(outline(box(cx - 0.38 * s, cy - 0.34 * s, 0.76 * s, 0.68 * s, 0.06 * s), 0.08 * s), col, alpha)
    c.fill(box(cx - 0.24 * s, cy - 0.2 * s, 0.22 * s, 0.18 * s, 0.02 * s), col, alpha)
    w = 0.06 * s
    c.fill(union(line(cx + 0.06 * s, cy - 0.18 * s, cx + 0.22 * s, cy - 0.18 * s, w),
                 line(cx + 0.06 * s, cy - 0.05 * s, cx + 0.22 * s, cy - 0.05 * s, w),
                 line(cx - 0.22 * s, cy + 0.09 * s, cx + 0.22 * s, cy + 0.09 * s, w),
                 line(cx - 0.22 * s, cy + 0.21 * s, cx + 0.22 * s, cy + 0.21 * s, w)), col, alpha)


def g_tv(c, cx, cy, s, col, alpha=1.0):
    c.fill(outline(box(cx - 0.4 * s, cy - 0.22 * s, 0.8 * s, 0.54 * s, 0.08 * s), 0.08 * s), col, alpha)
    w = 0.07 * s
    c.fill(union(line(cx, cy - 0.24 * s, cx - 0.16 * s, cy - 0.42 * s, w),
                 line(cx, cy - 0.24 * s, cx + 0.16 * s, cy - 0.42 * s, w),
                 line(cx - 0.2 * s, cy + 0.44 * s, cx + 0.2 * s, cy + 0.44 * s, w)), col, alpha)


def g_waves(c, cx, cy, s, col, alpha=1.0, rings=(0.24, 0.4), gap=0.12, width=0.07):
    """A dot with arcs on both sides, as of a signal going out."""
    for radius in rings:
        ring = outline(circle(cx, cy, radius * s), width * s)
        c.fill(intersect(ring, left_of(cx - gap * s - (radius - rings[0]) * 0.6 * s)), col, alpha)
        c.fill(intersect(ring, right_of(cx + gap * s + (radius - rings[0]) * 0.6 * s)), col, alpha)


def g_live(c, cx, cy, s, col, alpha=1.0):
    c.fill(circle(cx, cy, 0.11 * s), col, alpha)
    g_waves(c, cx, cy, s, col, alpha)


def g_megaphone(c, cx, cy, s, col, alpha=1.0):
    cone = polygon([(cx - 0.26 * s, cy - 0.12 * s), (cx + 0.3 * s, cy - 0.36 * s),
                    (cx + 0.3 * s, cy + 0.36 * s), (cx - 0.26 * s, cy + 0.12 * s)])
    c.fill(outline(cone, 0.08 * s), col, alpha)
    c.fill(box(cx - 0.42 * s, cy - 0.12 * s, 0.14 * s, 0.24 * s, 0.03 * s), col, alpha)
    c.fill(line(cx - 0.18 * s, cy + 0.14 * s, cx - 0.1 * s, cy + 0.38 * s, 0.08 * s), col, alpha)
    c.fill(line(cx + 0.42 * s, cy - 0.1 * s, cx + 0.42 * s, cy + 0.1 * s, 0.06 * s), col, alpha)


def g_camera(c, cx, cy, s, col, alpha=1.0):
    c.fill(outline(box(cx - 0.4 * s, cy - 0.2 * s, 0.8 * s, 0.54 * s, 0.08 * s), 0.07 * s), col, alpha)
    c.fill(box(cx - 0.14 * s, cy - 0.32 * s, 0.28 * s, 0.14 * s, 0.04 * s), col, alpha)
    c.fill(outline(circle(cx, cy + 0.07 * s, 0.14 * s), 0.07 * s), col, alpha)


def g_picture(c, cx, cy, s, col, alpha=1.0, framed=True):
    if framed:
        c.fill(outline(box(cx - 0.4 * s, cy - 0.32 * s, 0.8 * s, 0.64 * s, 0.06 * s), 0.07 * s), col, alpha)
    c.fill(polygon([(cx - 0.3 * s, cy + 0.22 * s), (cx - 0.08 * s, cy - 0.06 * s), (cx + 0.06 * s, cy + 0.1 * s),
                    (cx + 0.16 * s, cy), (cx + 0.3 * s, cy + 0.22 * s)]), col, alpha)
    c.fill(circle(cx + 0.17 * s, cy - 0.15 * s, 0.07 * s), col, alpha)


def g_mic(c, cx, cy, s, col, alpha=1.0):
    c.fill(line(cx, cy - 0.26 * s, cx, cy - 0.04 * s, 0.22 * s), col, alpha)
    c.fill(intersect(outline(circle(cx, cy - 0.08 * s, 0.22 * s), 0.06 * s), below(cy - 0.08 * s)), col, alpha)
    c.fill(union(line(cx, cy + 0.14 * s, cx, cy + 0.32 * s, 0.06 * s),
                 line(cx - 0.13 * s, cy + 0.32 * s, cx + 0.13 * s, cy + 0.32 * s, 0.06 * s)), col, alpha)


def g_play(c, cx, cy, s, col, alpha=1.0):
    c.fill(polygon([(cx - 0.2 * s, cy - 0.3 * s), (cx + 0.3 * s, cy), (cx - 0.2 * s, cy + 0.3 * s)]), col, alpha)


def g_pause(c, cx, cy, s, col, alpha=1.0):
    c.fill(box(cx - 0.22 * s, cy - 0.28 * s, 0.14 * s, 0.56 * s, 0.03 * s), col, alpha)
    c.fill(box(cx + 0.08 * s, cy - 0.28 * s, 0.14 * s, 0.56 * s, 0.03 * s), col, alpha)


def g_stop(c, cx, cy, s, col, alpha=1.0):
    c.fill(box(cx - 0.22 * s, cy - 0.22 * s, 0.44 * s, 0.44 * s, 0.06 * s), col, alpha)


def g_clock(c, cx, cy, s, col, alpha=1.0):
    c.fill(outline(circle(cx, cy, 0.4 * s), 0.08 * s), col, alpha)
    c.fill(union(line(cx, cy, cx, cy - 0.24 * s, 0.08 * s), line(cx, cy, cx + 0.16 * s, cy, 0.08 * s)), col, alpha)


def g_pin(c, cx, cy, s, col, alpha=1.0):
    head = circle(cx, cy - 0.14 * s, 0.26 * s)
    tip = polygon([(cx - 0.22 * s, cy - 0.02 * s), (cx, cy + 0.44 * s), (cx + 0.22 * s, cy - 0.02 * s)])
    c.fill(subtract(union(head, tip), circle(cx, cy - 0.14 * s, 0.1 * s)), col, alpha)


def g_phone(c, cx, cy, s, col, alpha=1.0):
    c.fill(outline(box(cx - 0.2 * s, cy - 0.4 * s, 0.4 * s, 0.8 * s, 0.07 * s), 0.07 * s), col, alpha)
    c.fill(circle(cx, cy + 0.29 * s, 0.04 * s), col, alpha)


def g_lock(c, cx, cy, s, col, alpha=1.0):
    c.fill(box(cx - 0.3 * s, cy - 0.06 * s, 0.6 * s, 0.46 * s, 0.07 * s), col, alpha)
    c.fill(intersect(outline(circle(cx, cy - 0.14 * s, 0.19 * s), 0.08 * s), above(cy - 0.06 * s)), col, alpha)
    c.fill(union(line(cx - 0.19 * s, cy - 0.14 * s, cx - 0.19 * s, cy - 0.04 * s, 0.08 * s),
                 line(cx + 0.19 * s, cy - 0.14 * s, cx + 0.19 * s, cy - 0.04 * s, 0.08 * s)), col, alpha)
    c.fill(line(cx, cy + 0.1 * s, cx, cy + 0.22 * s, 0.07 * s), WHITE, alpha)


def g_words(c, cx, cy, s, col, alpha=1.0):
    w = 0.08 * s
    for k, length in enumerate((0.6, 0.6, 0.6, 0.36)):
        y = cy - 0.27 * s + k * 0.18 * s
        c.fill(line(cx - 0.3 * s, y, cx - 0.3 * s + length * s, y, w), col, alpha)


def g_video(c, cx, cy, s, col, alpha=1.0):
    c.fill(box(cx - 0.42 * s, cy - 0.22 * s, 0.56 * s, 0.44 * s, 0.07 * s), col, alpha)
    c.fill(polygon([(cx + 0.18 * s, cy - 0.05 * s), (cx + 0.42 * s, cy - 0.2 * s),
                    (cx + 0.42 * s, cy + 0.2 * s), (cx + 0.18 * s, cy + 0.05 * s)]), col, alpha)


def g_sound(c, cx, cy, s, col, alpha=1.0):
    for k, height in enumerate((0.2, 0.44, 0.64, 0.44, 0.2)):
        x = cx + (k - 2) * 0.16 * s
        c.fill(line(x, cy - height * s / 2, x, cy + height * s / 2, 0.09 * s), col, alpha)


def g_flag(c, cx, cy, s, col, alpha=1.0):
    c.fill(line(cx - 0.26 * s, cy - 0.36 * s, cx - 0.26 * s, cy + 0.38 * s, 0.08 * s), col, alpha)
    c.fill(polygon([(cx - 0.24 * s, cy - 0.36 * s), (cx + 0.32 * s, cy - 0.36 * s), (cx + 0.18 * s, cy - 0.18 * s),
                    (cx + 0.32 * s, cy), (cx - 0.24 * s, cy)]), col, alpha)


def g_tower(c, cx, cy, s, col, alpha=1.0):
    w = 0.07 * s
    c.fill(union(line(cx, cy - 0.12 * s, cx - 0.2 * s, cy + 0.42 * s, w),
                 line(cx, cy - 0.12 * s, cx + 0.2 * s, cy + 0.42 * s, w),
                 line(cx - 0.1 * s, cy + 0.16 * s, cx + 0.1 * s, cy + 0.16 * s, w)), col, alpha)
    c.fill(circle(cx, cy - 0.16 * s, 0.08 * s), col, alpha)
    g_waves(c, cx, cy - 0.16 * s, s, col, alpha, rings=(0.2, 0.34), gap=0.1, width=0.06)


def g_gift(c, cx, cy, s, col, ribbon, alpha=1.0):
    c.fill(box(cx - 0.36 * s, cy - 0.08 * s, 0.72 * s, 0.48 * s, 0.04 * s), col, alpha)
    c.fill(box(cx - 0.42 * s, cy - 0.24 * s, 0.84 * s, 0.18 * s, 0.04 * s), col, alpha)
    c.fill(box(cx - 0.06 * s, cy - 0.24 * s, 0.12 * s, 0.64 * s), ribbon, alpha)
    c.fill(outline(circle(cx - 0.12 * s, cy - 0.34 * s, 0.1 * s), 0.05 * s), col, alpha)
    c.fill(outline(circle(cx + 0.12 * s, cy - 0.34 * s, 0.1 * s), 0.05 * s), col, alpha)


def g_scan(c, cx, cy, s, col, alpha=1.0):
    w, d, e = 0.08 * s, 0.38 * s, 0.14 * s
    for sx in (-1, 1):
        for sy in (-1, 1):
            corner = (cx + sx * d, cy + sy * d)
            c.fill(polyline([(corner[0], corner[1] - sy * e), corner, (corner[0] - sx * e, corner[1])], w),
                   col, alpha)
    c.fill(line(cx - 0.26 * s, cy, cx + 0.26 * s, cy, 0.06 * s), col, alpha)


def g_envelope(c, cx, cy, s, col, alpha=1.0):
    c.fill(outline(box(cx - 0.4 * s, cy - 0.28 * s, 0.8 * s, 0.56 * s, 0.05 * s), 0.07 * s), col, alpha)
    c.fill(polyline([(cx - 0.36 * s, cy - 0.22 * s), (cx, cy + 0.06 * s), (cx + 0.36 * s, cy - 0.22 * s)],
                    0.07 * s), col, alpha)


def g_exclamation(c, cx, cy, s, col, alpha=1.0):
    c.fill(line(cx, cy - 0.26 * s, cx, cy + 0.06 * s, 0.12 * s), col, alpha)
    c.fill(circle(cx, cy + 0.24 * s, 0.07 * s), col, alpha)


def g_face(c, cx, cy, s, col, happy, alpha=1.0):
    c.fill(outline(circle(cx, cy, 0.42 * s), 0.06 * s), col, alpha)
    c.fill(circle(cx - 0.15 * s, cy - 0.1 * s, 0.05 * s), col, alpha)
    c.fill(circle(cx + 0.15 * s, cy - 0.1 * s, 0.05 * s), col, alpha)
    if happy:
        mouth = intersect(outline(circle(cx, cy + 0.02 * s, 0.2 * s), 0.06 * s), below(cy + 0.06 * s))
    else:
        mouth = intersect(outline(circle(cx, cy + 0.36 * s, 0.2 * s), 0.06 * s), above(cy + 0.26 * s))
    c.fill(mouth, col, alpha)


def g_swap(c, cx, cy, s, col, alpha=1.0):
    w = 0.07 * s
    c.fill(union(line(cx - 0.3 * s, cy - 0.12 * s, cx + 0.3 * s, cy - 0.12 * s, w),
                 line(cx + 0.3 * s, cy - 0.12 * s, cx + 0.16 * s, cy - 0.26 * s, w),
                 line(cx - 0.3 * s, cy + 0.12 * s, cx + 0.3 * s, cy + 0.12 * s, w),
                 line(cx - 0.3 * s, cy + 0.12 * s, cx - 0.16 * s, cy + 0.26 * s, w)), col, alpha)


def g_pencil(c, cx, cy, s, col, alpha=1.0):
    c.fill(line(cx - 0.24 * s, cy + 0.24 * s, cx + 0.22 * s, cy - 0.22 * s, 0.14 * s), col, alpha)
    c.fill(line(cx - 0.34 * s, cy + 0.34 * s, cx - 0.28 * s, cy + 0.28 * s, 0.06 * s), col, alpha)


def g_ring_dot(c, cx, cy, s, col, alpha=1.0):
    """Concentric ring and dot: a circle of friends."""
    c.fill(outline(circle(cx, cy, 0.34 * s), 0.09 * s), col, alpha)
    c.fill(circle(cx, cy, 0.12 * s), col, alpha)


def g_two_bubbles(c, cx, cy, s, col, back, alpha=1.0):
    c.fill(union(circle(cx - 0.1 * s, cy - 0.06 * s, 0.26 * s),
                 polygon([(cx - 0.26 * s, cy + 0.1 * s), (cx - 0.32 * s, cy + 0.26 * s), (cx - 0.12 * s, cy + 0.16 * s)])),
           col, alpha)
    c.fill(circle(cx + 0.16 * s, cy + 0.1 * s, 0.2 * s), back, alpha)
    c.fill(outline(circle(cx + 0.16 * s, cy + 0.1 * s, 0.2 * s), 0.05 * s), col, alpha)


def g_keyboard(c, cx, cy, s, col, alpha=1.0):
    c.fill(outline(box(cx - 0.42 * s, cy - 0.26 * s, 0.84 * s, 0.52 * s, 0.07 * s), 0.06 * s), col, alpha)
    for row, keys in ((-0.11, 5), (0.03, 5)):
        for k in range(keys):
            x = cx + (k - (keys - 1) / 2) * 0.15 * s
            c.fill(box(x - 0.04 * s, cy + row * s - 0.035 * s, 0.08 * s, 0.07 * s, 0.015 * s), col, alpha)
    c.fill(line(cx - 0.2 * s, cy + 0.16 * s, cx + 0.2 * s, cy + 0.16 * s, 0.06 * s), col, alpha)


def g_backspace(c, cx, cy, s, col, alpha=1.0):
    """A key pointing left with a cross in it: delete the last character."""
    key = polygon([(cx - 0.44 * s, cy), (cx - 0.2 * s, cy - 0.26 * s), (cx + 0.4 * s, cy - 0.26 * s),
                   (cx + 0.4 * s, cy + 0.26 * s), (cx - 0.2 * s, cy + 0.26 * s)])
    c.fill(outline(key, 0.07 * s), col, alpha)
    d = 0.1 * s
    c.fill(union(line(cx + 0.08 * s - d, cy - d, cx + 0.08 * s + d, cy + d, 0.07 * s),
                 line(cx + 0.08 * s - d, cy + d, cx + 0.08 * s + d, cy - d, 0.07 * s)), col, alpha)


def g_paper_plane(c, cx, cy, s, col, alpha=1.0):
    c.fill(subtract(polygon([(cx - 0.42 * s, cy - 0.04 * s), (cx + 0.42 * s, cy - 0.34 * s),
                             (cx + 0.12 * s, cy + 0.36 * s)]),
                    polygon([(cx - 0.1 * s, cy + 0.02 * s), (cx + 0.42 * s, cy - 0.34 * s),
                             (cx + 0.02 * s, cy + 0.12 * s)])), col, alpha)


# --------------------------------------------------------------------------------------------
# Picture makers: each returns a Canvas.

def icon(size, glyph, colour, glyph_size=None, background=None, background_alpha=1.0, disc=None, **kw):
    """A glyph centred on a transparent square, optionally on a disc (of radius `disc`)."""
    w, h = size if isinstance(size, tuple) else (size, size)
    c = Canvas(w, h)
    cx, cy = c.width / 2, c.height / 2
    side = min(c.width, c.height)
    if background is not None:
        c.fill(circle(cx, cy, disc or side / 2 - 0.5), background, background_alpha)
    glyph(c, cx, cy, glyph_size or side * 0.55, colour, **kw)
    return c


def pill_button(size, fill, glyphs=(), outline_colour=None):
    w, h = size
    c = Canvas(w, h)
    shape = box(0.5, 0.5, c.width - 1, c.height - 1, (c.height - 1) / 2)
    if fill is not None:
        c.fill(shape, fill)
    if outline_colour is not None:
        c.fill(outline(box(1, 1, c.width - 2, c.height - 2, (c.height - 2) / 2), 1.2), outline_colour)
    n = len(glyphs)
    for k, (glyph, colour, kw) in enumerate(glyphs):
        cx = c.width / 2 + (k - (n - 1) / 2) * c.height * 0.75
        glyph(c, cx, c.height / 2, c.height * 0.62, colour, **kw)
    return c


def placeholder(width, height, glyph=g_picture):
    c = Canvas(width, height)
    c.fill(box(0, 0, c.width, c.height), TINT)
    side = min(c.width, c.height) * 0.5
    glyph(c, c.width / 2, c.height / 2, side, TINT_INK)
    return c


def empty_state(width, height, glyph, **kw):
    c = Canvas(width, height)
    cx, cy = c.width / 2, c.height / 2
    radius = min(c.width * 0.3, c.height * 0.42)
    c.fill(circle(cx, cy, radius), PAPER)
    c.fill(outline(circle(cx, cy, radius), 1.0), TINT_INK, 0.6)
    glyph(c, cx, cy, radius * 1.1, INACTIVE, **kw)
    for k, (dx, dy, r) in enumerate(((-1.35, -0.6, 0.06), (1.3, -0.75, 0.045), (1.45, 0.55, 0.07), (-1.2, 0.7, 0.04))):
        c.fill(circle(cx + dx * radius, cy + dy * radius, r * radius + 1), ORANGE if k % 2 == 0 else INACTIVE, 0.7)
    return c


class Lcg:
    """A small deterministic generator for scattered decorations."""

    def __init__(self, seed):
        self.state = seed

    def next(self):
        self.state = (self.state * 1103515245 + 12345) % (1 << 31)
        return self.state / (1 << 31)


def scatter(c, seed, count, colours, radius_range, alpha):
    rng = Lcg(seed)
    for _ in range(count):
        x = rng.next() * c.width
        y = rng.next() * c.height
        r = radius_range[0] + rng.next() * (radius_range[1] - radius_range[0])
        colour = colours[int(rng.next() * len(colours)) % len(colours)]
        c.fill(circle(x, y, r), colour, alpha)


def tv_start_picture(width_px, height_px, promotion):
    c = Canvas(width_px / SCALE, height_px / SCALE)
    cx, cy = c.width / 2, c.height / 2
    if promotion:
        c.vertical_gradient((255, 178, 64), (236, 104, 16))
        scatter(c, 7, 40, (WHITE, (255, 226, 150), (255, 120, 60)), (1.5, 4.0), 0.8)
        g_gift(c, c.width * 0.22, cy + c.height * 0.06, c.height * 0.5, WHITE, ORANGE_DARK)
        for k in range(3):
            c.fill(outline(circle(cx, cy, 34 + 16 * k), 2), WHITE, 0.35 - 0.1 * k)
    else:
        c.vertical_gradient((72, 56, 44), (28, 22, 20))
        for k in range(5):
            c.fill(outline(circle(cx, cy, 40 + 22 * k), 2), ORANGE, 0.28 - 0.05 * k)
        g_tv(c, c.width * 0.16, c.height * 0.28, c.height * 0.22, WHITE, 0.25)
        g_live(c, c.width * 0.85, c.height * 0.74, c.height * 0.2, ORANGE, 0.5)
    return c


def dark_backdrop(width, height, glyph):
    c = Canvas(width, height)
    c.vertical_gradient((58, 48, 42), (22, 18, 16))
    glyph(c, c.width / 2, c.height / 2, min(c.width, c.height) * 0.4, WHITE, 0.2)
    return c


LOGIN_INK = (168, 85, 79)


def login_row(glyph):
    c = Canvas(345, 47)
    c.fill(box(0.5, 4, 344, 39, 8), WHITE, 0.88)
    c.fill(outline(box(0.5, 4, 344, 39, 8), 1), WHITE)
    glyph(c, 34, 23.5, 22, LOGIN_INK)
    c.fill(box(57, 13, 1, 21), LOGIN_INK, 0.3)
    return c


def login_submit_row():
    c = Canvas(345, 48)
    c.fill(box(0.5, 4, 344, 40, 8), ORANGE)
    c.fill(box(0.5, 4, 344, 20, 8), WHITE, 0.08)
    return c


def login_background():
    """A dusk over hills, a city and a lake with the broadcast tower, larger than the screen so
    that it can drift behind the login page."""
    c = Canvas(440, 780)
    c.vertical_gradient((246, 238, 230), (255, 190, 132))
    sun_x, sun_y = 300, 262
    for radius, alpha in ((120, 0.12), (84, 0.18), (60, 0.3)):
        c.fill(circle(sun_x, sun_y, radius), (255, 236, 200), alpha)
    c.fill(circle(sun_x, sun_y, 44), (255, 244, 222))
    scatter(c, 21, 14, (WHITE,), (6, 14), 0.18)  # soft clouds
    bands = (
        (300, 26, 0.011, (226, 160, 128), 0.75),
        (340, 30, 0.017, (178, 112, 100), 0.9),
        (392, 22, 0.023, (122, 78, 82), 1.0),
    )
    for base, height, wave, colour, alpha in bands:
        fill_below(c, lambda x, b=base, hh=height, f=wave: b - hh * (0.6 * math.sin(x * f + b) + 0.4 * math.sin(x * f * 2.3)),
                   colour, alpha, bottom=560)
    rng = Lcg(33)
    x = 8.0
    while x < 432:
        width = 12 + rng.next() * 20
        height = 26 + rng.next() * 70
        c.fill(box(x, 470 - height, width, height + 90), (76, 54, 64))
        for wy in range(int(470 - height) + 8, 540, 11):
            if rng.next() < 0.35:
                c.fill(box(x + 3 + rng.next() * (width - 8), wy, 3, 4), (255, 206, 130), 0.8)
        x += width + 2 + rng.next() * 6
    c.fill(union(line(120, 300, 108, 470, 5), line(120, 300, 132, 470, 5),
                 line(112, 400, 128, 400, 4), box(112, 350, 16, 12, 4)), (64, 44, 56))
    c.fill(line(120, 300, 120, 262, 2), (64, 44, 56))
    c.fill(circle(120, 260, 3), (255, 150, 0))
    fill_below(c, lambda x: 548 + 4 * math.sin(x * 0.05), (58, 46, 60))  # the lake, darker to the foot
    for py in range(round(548 * SCALE), c.h):
        t = (py / SCALE - 548) / (780 - 548)
        colour = (58 - 24 * t, 46 - 16 * t, 60 - 20 * t)
        row = py * c.w
        for px in range(c.w):
            c._blend(row + px, colour, 0.85)
    for k in range(16):
        y = 560 + k * 12
        half = 46 - k * 2.4
        c.fill(line(sun_x - half, y, sun_x + half, y, 2), (255, 190, 120), 0.35 - k * 0.018)
    return c


def login_mark(frame, running):
    """The animated mark of the login page: the broadcast tower on an orange badge; while the
    background moves, rings go out from it; once it rests, the tower's light blinks."""
    c = Canvas(120, 120)
    cx = cy = 60
    if running:
        for k in range(3):
            step = (frame + 2 * k) % 6
            radius = 40 + step * 3.2
            c.fill(outline(circle(cx, cy, radius), 2.4), WHITE if step < 3 else (255, 214, 150))
    c.fill(circle(cx, cy, 38), ORANGE)
    c.fill(outline(circle(cx, cy, 38), 2), WHITE)
    g_tower(c, cx, cy + 4, 52, WHITE)
    if not running and frame < 3:
        c.fill(circle(cx, cy + 4 - 0.16 * 52, 5), (255, 236, 160))
    return c


def animated_marks():
    return {
        "rungif": lambda: gif([login_mark(k, True) for k in range(6)], 20),
        "stopgif": lambda: gif([login_mark(k, False) for k in range(6)], 20),
    }


# --------------------------------------------------------------------------------------------
# The pictures of the application, by name.

def tab_icons():
    glyphs = {"tabbar_news": g_newspaper, "tabbar_seetv": g_tv, "tabbar_Live": g_live,
              "tabbar_tipoff": g_megaphone, "tabbar_me": g_person}
    images = {}
    for name, glyph in glyphs.items():
        images[name] = lambda glyph=glyph: icon(25, glyph, INACTIVE, glyph_size=22)
        images[name + "_selected"] = lambda glyph=glyph: icon(25, glyph, ORANGE, glyph_size=22)
    return images


def refresh_frame(index):
    """Idle picture `index` of 60: a ring that fills from the bottom as the list is pulled."""
    c = Canvas(50, 50)
    cx, cy, r, inner = 25, 25, 14, 11.5
    level = cy + inner - 2 * inner * index / 60
    c.fill(outline(circle(cx, cy, r), 2), INACTIVE)
    c.fill(intersect(circle(cx, cy, inner), below(level)), ORANGE)
    return c


def loading_frame(index):
    c = Canvas(50, 50)
    for k in range(3):
        active = k == index - 1
        c.fill(circle(13 + 12 * k, 25, 5 if active else 3.5), ORANGE if active else INACTIVE)
    return c


def refresh_pictures():
    images = {str(i): (lambda i=i: refresh_frame(i)) for i in range(1, 61)}
    images.update({"dropdown_loading_%d" % i: (lambda i=i: loading_frame(i)) for i in range(1, 4)})
    return images


def bar_strip(width_px, height_px, content):
    c = Canvas(width_px / SCALE, height_px / SCALE)
    c.fill(box(0, 0, c.width, c.height), WHITE)
    c.fill(box(0, 0, c.width, 0.5), GREY_LIGHT)
    content(c)
    return c


def add_entry_bar(c):
    cy = c.height / 2
    c.fill(circle(c.width / 2, cy, c.height * 0.36), ORANGE)
    g_plus(c, c.width / 2, cy, c.height * 0.5, WHITE, width=0.14)


def comment_entry_bar(c):
    c.fill(outline(box(12, c.height * 0.2, c.width - 24, c.height * 0.6, c.height * 0.3), 1), GREY_LIGHT)
    g_pencil(c, 12 + c.height * 0.5, c.height / 2, c.height * 0.4, GREY)


def status_icon(kind):
    c = Canvas(20, 20)
    if kind == 1:
        c.fill(circle(10, 10, 9), ORANGE)
        c.fill(circle(10, 10, 3.5), WHITE)
    elif kind == 2:
        c.fill(circle(10, 10, 9), ORANGE)
        g_clock(c, 10, 10, 13, WHITE)
    else:
        c.fill(circle(10, 10, 9), INACTIVE)
        g_check(c, 10, 10, 12, WHITE, width=0.14)
    return c


def duration_badge():
    c = Canvas(62, 26)
    c.fill(box(0, 3, 62, 20, 10), BLACK, 0.5)
    g_play(c, 11, 13, 10, WHITE)
    return c


def corner_badge(glyph):
    c = Canvas(25, 25)
    c.fill(box(0, 0, 25, 25, 3), BLACK, 0.45)
    glyph(c, 12.5, 12.5, 14, WHITE)
    return c


def slide_badge(colour, glyph):
    c = Canvas(18, 15)
    c.fill(box(0, 0, 18, 15, 3), colour)
    glyph(c, 9, 7.5, 10, WHITE)
    return c


def line_picture(width, height, colour):
    c = Canvas(width, height)
    c.fill(box(0, 0, c.width, c.height), colour)
    return c


def switch_label():
    c = Canvas(375, 10)
    c.fill(box(0, 4.75, 375, 0.5), GREY_LIGHT)
    c.fill(box(167.5, 2.5, 40, 5, 2.5), ORANGE)
    return c


def title_shade():
    c = Canvas(375, 375 * 9 / 64)
    c.vertical_gradient(BLACK, BLACK, 0.0, 0.6)
    return c


def field_frame():
    c = Canvas(284, 30)
    c.fill(outline(box(0.5, 0.5, 283, 29, 4), 1), GREY_LIGHT)
    return c


def timebackground():
    c = Canvas(375, 375 * 550 / 750)
    # Light where the page's amber line of text lies (70 points above the foot), hills below it.
    c.vertical_gradient((255, 240, 210), (255, 226, 176))
    c.fill(circle(80, c.height + 152, 190), (255, 178, 80), 0.6)
    c.fill(circle(320, c.height + 186, 210), (250, 160, 60), 0.6)
    scatter(c, 11, 30, (WHITE, ORANGE), (1.0, 3.0), 0.6)
    return c


def voice_background():
    c = Canvas(375, 201 / SCALE)
    c.vertical_gradient((255, 176, 60), (255, 140, 0))
    rng = Lcg(5)
    for k in range(46):
        x = 8 + k * 8
        height = 8 + rng.next() * (c.height - 30)
        c.fill(line(x, c.height / 2 - height / 2, x, c.height / 2 + height / 2, 3), WHITE, 0.25)
    return c


def shake_present():
    c = Canvas(150, 84)
    c.fill(circle(75, 42, 40), (255, 236, 204))
    g_gift(c, 75, 44, 56, ORANGE, WHITE)
    for x, y, r in ((22, 18, 2.2), (130, 24, 1.8), (14, 64, 1.6), (138, 66, 2.4), (40, 76, 1.4)):
        c.fill(circle(x, y, r), ORANGE if r > 1.7 else INACTIVE, 0.9)
    return c


def shake_point():
    c = Canvas(60, 60)
    c.fill(circle(30, 30, 29), ORANGE)
    c.fill(outline(circle(30, 30, 26), 1.5), WHITE, 0.6)
    g_gift(c, 30, 31, 30, WHITE, ORANGE_DARK)
    return c


def result_picture(width, height, happy):
    c = Canvas(width, height)
    cx, cy = c.width / 2, c.height / 2
    r = min(cx, cy) - 1
    c.fill(circle(cx, cy, r), (255, 236, 204) if happy else PAPER)
    if happy:
        c.fill(circle(cx, cy, r * 0.62), ORANGE)
        g_check(c, cx, cy, r * 0.8, WHITE, width=0.14)
    else:
        g_face(c, cx, cy, r * 1.4, INACTIVE, happy=False)
    return c


def city_button():
    """Stands on the banner's pictures, whatever they show: a dark pill with its words."""
    c = Canvas(96, 36)
    c.fill(box(1, 3, 94, 30, 15), BLACK, 0.45)
    c.fill(outline(box(1, 3, 94, 30, 15), 1), WHITE, 0.8)
    g_pin(c, 15, 18, 15, WHITE)
    text(c, 55, 18, "切换城市", 13, WHITE)
    return c


def review_stamp(words, colour):
    """A tip-off's review state, 67 x 39: the words in a rounded frame of their colour."""
    c = Canvas(67, 39)
    c.fill(outline(box(2.5, 6.5, c.width - 5, c.height - 13, 5), 1.5), colour)
    text(c, c.width / 2, c.height / 2, words, 13, colour)
    return c


def wide_button(width, height, fill, glyph, glyph_colour, **kw):
    c = Canvas(width, height)
    c.fill(box(0.5, 0.5, c.width - 1, c.height - 1, min(6, c.height / 2)), fill)
    glyph(c, c.width / 2, c.height / 2, c.height * 0.62, glyph_colour, **kw)
    return c


def share_card_button(filled):
    c = Canvas(252, 37)
    c.fill(outline(box(0.5, 0.5, 251, 36, 18), 1), ORANGE)
    if filled:
        c.fill(box(1, 1, 250, 35, 17.5), ORANGE, 0.12)
    g_star(c, 126, 18.5, 22, ORANGE, filled)
    return c


def photo_add_tile():
    c = Canvas(80, 80)
    dash = 6
    for k in range(0, 76, dash * 2):
        for (x0, y0, x1, y1) in ((2 + k, 2, 2 + k + dash, 2), (2 + k, 78, 2 + k + dash, 78),
                                 (2, 2 + k, 2, 2 + k + dash), (78, 2 + k, 78, 2 + k + dash)):
            c.fill(line(x0, y0, min(x1, 78), min(y1, 78), 1.2), INACTIVE)
    g_plus(c, 40, 40, 36, INACTIVE, width=0.08)
    return c


def video_add_overlay():
    c = Canvas(80, 80)
    c.fill(circle(40, 40, 18), BLACK, 0.45)
    c.fill(outline(circle(40, 40, 18), 1.5), WHITE)
    g_play(c, 42, 40, 20, WHITE)
    return c


def record_button(recording):
    c = Canvas(108, 108)
    c.fill(circle(54, 54, 52), ORANGE, 0.18)
    c.fill(circle(54, 54, 42), ORANGE)
    if recording:
        g_stop(c, 54, 54, 40, WHITE)
    else:
        g_mic(c, 54, 54, 48, WHITE)
    return c


def timeline_icon(glyph, colour=INACTIVE):
    c = Canvas(30, 30)
    c.fill(circle(15, 15, 13), colour)
    glyph(c, 15, 15, 15, WHITE)
    return c


def about_icon():
    """The product's icon on the about page: a television on the house orange, 80 x 80."""
    c = Canvas(80, 80)
    c.fill(box(0, 0, 80, 80, 0), ORANGE)
    g_tv(c, 40, 40, 50, WHITE)
    return c


def login_button(colour, draw, label=None):
    """The service's colour and mark, with its name under the mark where no words go beside it."""
    c = Canvas(50, 50)
    c.fill(circle(25, 25, 24), colour)
    draw(c)
    if label:
        text(c, 25, 35.5, label, 10, WHITE)
    return c


def zov_pictures():
    grey, white = GREY_DARK, WHITE
    over_picture = dict(background=BLACK, background_alpha=0.35)
    images = {
        # Bar buttons, 45 x 45.
        "zov_bt_back1_a": lambda: icon(45, g_chevron_left, grey, 24),
        "zov_bt_back1_b": lambda: icon(45, g_chevron_left, ORANGE, 24),
        "zov_bt_back3_a": lambda: icon(45, g_chevron_left, white, 22, disc=16, **over_picture),
        "zov_bt_close_a": lambda: icon(45, g_cross, grey, 24),
        "zov_bt_save_a": lambda: icon(45, g_check, grey, 24),
        "zov_bt_com2_a": lambda: icon(45, g_bubble, grey, 24),
        # The "1" star stands on the photo browser's dark bar, the "2" star on the article's
        # light one.
        "zov_bt_fav1_1": lambda: icon(45, g_star, white, 24, filled=False),
        "zov_bt_fav1_2": lambda: icon(45, g_star, ORANGE, 24, filled=True),
        "zov_bt_fav2_1": lambda: icon(45, g_star, grey, 24, filled=False),
        "zov_bt_fav2_2": lambda: icon(45, g_star, ORANGE, 24, filled=True),
        "zov_bt_like_a": lambda: icon(45, g_heart, grey, 24, filled=False),
        "zov_bt_like_b": lambda: icon(45, g_heart, ORANGE, 24, filled=True),
        "zov_bt_like2_a": lambda: icon(45, g_heart, white, 24, filled=False),
        "zov_bt_like2_b": lambda: icon(45, g_heart, ORANGE, 24, filled=True),
        "zov_bt_share1_a": lambda: icon(45, g_share, grey, 24),
        "zov_bt_share2_a": lambda: icon(45, g_share, white, 24),
        "icon_about": lambda: about_icon(),
        "zov_bt_notlogin_a": lambda: icon(80, g_person, white, 50, background=(214, 202, 188)),
        "zov_bt_add": lambda: icon(30, g_plus, white, 16, background=ORANGE, width=0.14),
        "zov_bt_del": lambda: icon(30, g_minus, white, 16, background=INACTIVE, width=0.14),
        # Header buttons over pictures, 32 x 32.
        "zov_zb_back1": lambda: icon(32, g_chevron_left, white, 18, **over_picture),
        "zov_zb_fenxiang1": lambda: icon(32, g_share, white, 17, **over_picture),
        "zov_zb_jubao1": lambda: icon(32, g_flag, white, 16, **over_picture),
        # Tip-off form and list.
        "zov_baoliao_1": lambda: status_icon(1),
        "zov_baoliao_2": lambda: status_icon(2),
        "zov_baoliao_3": lambda: status_icon(3),
        "zov_baoliao_cam": lambda: icon(40, g_camera, INACTIVE, 30),
        "zov_baoliao_pic": lambda: icon(40, g_picture, INACTIVE, 30),
        "zov_baoliao_del": lambda: icon(30, g_cross, white, 20, background=(0, 0, 0), background_alpha=0.5),
        "zov_baoliao_location": lambda: icon((16, 22), g_pin, INACTIVE, 18),
        "zov_baoliao_name": lambda: icon((16, 22), g_person, INACTIVE, 15),
        "zov_baoliao_phone": lambda: icon((16, 22), g_phone, INACTIVE, 20),
        "zov_baoliao_time": lambda: icon(22, g_clock, INACTIVE, 20),
        "zov_tipoff_partake_a": lambda: pill_button((56, 24), ORANGE, [(g_plus, WHITE, {"width": 0.14}),
                                                                     (g_megaphone, WHITE, {})]),
        "zov_tipoff_partake_b": lambda: pill_button((56, 24), ORANGE_DARK, [(g_plus, WHITE, {"width": 0.14}),
                                                                          (g_megaphone, WHITE, {})]),
        "zov_wd_cra": lambda: wide_button(315, 44, ORANGE, g_megaphone, WHITE),
        "main_tipoff_handle": lambda: review_stamp("处理中", ORANGE),
        "main_tipoff_hasadopted": lambda: review_stamp("已采纳", (60, 160, 90)),
        "main_tipoff_notadopted": lambda: review_stamp("未采纳", GREY),
        "publish_album": lambda: icon(63, g_picture, WHITE, 30, background=ORANGE),
        "publish_photograph": lambda: icon(63, g_camera, WHITE, 30, background=ORANGE),
        "publish_video": lambda: icon(63, g_video, WHITE, 30, background=ORANGE),
        "zov_wd_tj_a": lambda: wide_button(100, 35, ORANGE, g_plus, WHITE),
        "zov_wd_tj_b": lambda: wide_button(100, 35, ORANGE_DARK, g_plus, WHITE),
        "zov_wd_wm_1": lambda: empty_state(300, 300, g_megaphone),
        # Live events.
        "zov_live_partake_a": lambda: pill_button((56, 24), ORANGE, [(g_plus, WHITE, {"width": 0.14}),
                                                                   (g_video, WHITE, {})]),
        "zov_live_partake_b": lambda: pill_button((56, 24), ORANGE_DARK, [(g_plus, WHITE, {"width": 0.14}),
                                                                        (g_video, WHITE, {})]),
        "zov_live_add": lambda: bar_strip(742, 83, add_entry_bar),
        "zov_live_entry": lambda: bar_strip(742, 83, comment_entry_bar),
        "zov_live_Switch": switch_label,
        "zov_live_album": lambda: icon(50, g_picture, white, 34),
        "zov_live_audio": lambda: icon(50, g_mic, white, 34),
        "zov_live_photo": lambda: icon(50, g_camera, white, 34),
        "zov_live_vedio": lambda: icon(50, g_video, white, 34),
        "zov_live_word": lambda: icon(50, g_words, white, 34),
        "zov_live_photoadd": photo_add_tile,
        "zov_live_vedioadd": video_add_overlay,
        "zov_live_tapestart": lambda: record_button(False),
        "zov_live_tapeend": lambda: record_button(True),
        "zov_luyin_begin": lambda: icon(58, g_play, white, 30, background=ORANGE),
        "zov_luyin_end": lambda: icon(58, g_stop, white, 30, background=ORANGE),
        "zov_live_timeaxis_begin": lambda: timeline_icon(g_flag, ORANGE),
        "zov_live_timeaxis_words": lambda: timeline_icon(g_words),
        "zov_live_timeaxis_picture": lambda: timeline_icon(g_picture),
        "zov_live_timeaxis_vedio": lambda: timeline_icon(g_video),
        "zov_live_timeaxis_speech": lambda: timeline_icon(g_sound),
        "zov_live_everybody": lambda: icon((7, 8), g_person, white, 7),
        "zov_live_defaultplaybackground": lambda: dark_backdrop(375, 211, g_live),
        # Players and media badges.
        "zov_gb_play": lambda: icon((35, 36), g_play, white, 20, background=ORANGE),
        "zov_gb_pause": lambda: icon((35, 36), g_pause, white, 20, background=ORANGE),
        "zov_wm_play": lambda: icon(60, g_play, white, 30, background=BLACK, background_alpha=0.45),
        "zov_play_time": lambda: corner_badge(g_play),
        "zov_fm_time": lambda: corner_badge(g_sound),
        "zov_play_news": lambda: corner_badge(g_words),
        "zov_play_time_1": duration_badge,
        "zov_slider_video": lambda: slide_badge(ORANGE, g_play),
        "zov_slider_news": lambda: slide_badge(INACTIVE, g_words),
        "zov_slider_pic": lambda: slide_badge((80, 188, 172), lambda c, x, y, s, col: g_picture(c, x, y, s, col, framed=False)),
        "zov_slider_live": lambda: slide_badge((230, 80, 70), g_live),
        "zov_tower": lambda: icon(60, g_tower, white, 46),
        # Placeholders and backdrops.
        "zov_wm_140": lambda: placeholder(140, 105),
        "zov_wm_ad": lambda: placeholder(375, 90),
        "zov_pic_slide": lambda: placeholder(375, 211),
        "zov_background_picture": title_shade,
        "zov_pic_line": lambda: line_picture(1, 21, GREY_LIGHT),
        "zov_bg_640": lambda: tv_start_picture(640, 420, False),
        "zov_bg_640_1": lambda: tv_start_picture(640, 420, True),
        "zov_bg_750": lambda: tv_start_picture(750, 482, False),
        "zov_bg_750_1": lambda: tv_start_picture(750, 482, True),
        "zov_bg_818": lambda: tv_start_picture(818, 520, False),
        "zov_bg_818_1": lambda: tv_start_picture(818, 520, True),
        "zov_voicerecordingbackground": voice_background,
        # Empty states.
        "zov_none_mybl": lambda: empty_state(160, 101, g_megaphone),
        "zov_none_mysc": lambda: empty_state(160, 101, g_star, filled=False),
        "zov_none_myxx": lambda: empty_state(160, 101, g_envelope),
        "zov_none_myzb": lambda: empty_state(160, 101, g_live),
        "zov_none_myp": lambda: empty_state(149, 127, g_picture),
        "zov_none_nocomment": lambda: empty_state(140, 140, g_bubble),
        "zov_none_nolive": lambda: empty_state(140, 140, g_tv),
        "zov_none_pleaselive": lambda: empty_state(140, 140, g_video),
        # Sharing and sign-in.
        "zov_share_weibo": lambda: login_button((230, 80, 70), lambda c: g_waves_dot(c)),
        "zov_share_friend": lambda: login_button((120, 190, 70), lambda c: g_ring_dot(c, 25, 25, 30, WHITE)),
        "zov_share_wx": lambda: login_button((60, 176, 90), lambda c: g_two_bubbles(c, 25, 25, 32, WHITE, (60, 176, 90))),
        "zov_share_qq": lambda: login_button((70, 150, 230), lambda c: g_bubble(c, 25, 25, 28, WHITE, filled=True)),
        "zov_share_cancel": lambda: icon(50, g_cross, GREY, 26),
        "zov_share_collection": lambda: share_card_button(False),
        "zov_share_collection_finish": lambda: share_card_button(True),
        "zov_weibo": lambda: login_button((230, 80, 70), lambda c: g_waves_dot(c, 17, 20), "微博"),
        "zov_wx": lambda: login_button((60, 176, 90), lambda c: g_two_bubbles(c, 25, 18, 21, WHITE, (60, 176, 90)), "微信"),
        "zov_qq": lambda: login_button((70, 150, 230), lambda c: g_bubble(c, 25, 18, 18, WHITE, filled=True), "QQ"),
        # The login page.
        "loginBackgroundImage": login_background,
        "login_phone": lambda: login_row(g_phone),
        "login_pwd": lambda: login_row(g_lock),
        "login_submit": login_submit_row,
        # Scanning, city and the lottery.
        "zov_main_scan": lambda: icon(25, g_scan, ORANGE, 20),
        "zov_scan_success": lambda: result_picture(100, 100, True),
        "zov_qhcs": city_button,
        "zov_arrow_right": lambda: icon((9, 15), g_chevron_right, GREY, 13),
        "set_more": lambda: icon((9, 15), g_chevron_right, GREY_LIGHT, 13),
        "zov_shake_present": shake_present,
        "zov_shake_point": shake_point,
        "zov_shake_complete": lambda: result_picture(97, 101, True),
        "zov_shake_pity": lambda: result_picture(75, 73, False),
        "zov_shake_hengxian": lambda: line_picture(280, 1, GREY_LIGHT),
        "zov_shake_input": field_frame,
        "zov_shake_warning": lambda: icon(14, g_exclamation, WHITE, 11, background=ORANGE),
        "zov_shake_timebackground": timebackground,
    }
    return images


def g_waves_dot(c, cy=25, s=34):
    c.fill(circle(25, cy, 4.5 * s / 34), WHITE)
    g_waves(c, 25, cy, s, WHITE)


def share_top():
    """The tab over the share card's top left corner."""
    c = Canvas(70, 32)
    c.fill(intersect(box(0, 0, 70, 44, 8), above(32)), WHITE)
    g_share(c, 35, 17, 20, ORANGE)
    return c


def search_field(width):
    """A rounded field (the headline search bar's, and the comment bar's pretend one): the
    views that show it draw their own marks and words in it."""
    c = Canvas(width, 30)
    c.fill(box(0.5, 0.5, width - 1, 29, 14.5), (250, 248, 245))
    c.fill(outline(box(0.5, 0.5, width - 1, 29, 14.5), 1), GREY_LIGHT)
    return c


def send_button():
    c = Canvas(51, 25)
    c.fill(box(0.5, 0.5, 50, 24, 5), ORANGE)
    g_paper_plane(c, 25.5, 12.5, 17, WHITE)
    return c


def scan_light(width, height):
    """The scan page's moving line: an orange glow that brightens to a sharp lower edge."""
    c = Canvas(width, height)
    for py in range(c.h):
        t = (py + 0.5) / c.h
        alpha = 0.35 * t / 0.8 if t < 0.8 else 0.35 + (0.9 - 0.35) * (t - 0.8) / 0.2
        row = py * c.w
        for px in range(c.w):
            c._blend(row + px, ORANGE, alpha)
    c.fill(box(0, height - 1.5, width, 1.5), ORANGE)
    return c


def brand_overlay(width, height):
    """Lies over the launch advertisement: a white foot with the broadcaster's mark, the rest clear."""
    c = Canvas(width, height)
    foot = round(height * 0.16)
    c.fill(box(0, height - foot, width, foot), WHITE)
    c.fill(box(0, height - foot, width, 1), GREY_LIGHT)
    cx, cy = width / 2, height - foot / 2
    radius = foot * 0.32
    c.fill(circle(cx, cy, radius), ORANGE)
    g_tower(c, cx, cy + radius * 0.1, radius * 1.4, WHITE)
    for side in (-1, 1):
        c.fill(line(cx + side * (radius + 14), cy, cx + side * (radius + 64), cy, 1.5), ORANGE, 0.6)
    return c


def chat_and_launch_pictures():
    images = {
        # The comment bar of the photo browser, 45 x 45 over the dark panel.
        "zov_bt_com1_a-1": lambda: icon(45, g_bubble, WHITE, 24),
        # The share card's tab and the comment list's field.
        "share_top": share_top,
        "sorvik_search_bg": lambda: search_field(280),
        # The input bar's face / keyboard switch (40 x 40), plain and pressed.
        "bt_chat_face_a": lambda: icon(40, g_face, GREY_DARK, 26, happy=True),
        "bt_chat_face_b": lambda: icon(40, g_face, ORANGE, 26, happy=True),
        "bt_chat_keyboard_a": lambda: icon(40, g_keyboard, GREY_DARK, 28),
        "bt_chat_keyboard_b": lambda: icon(40, g_keyboard, ORANGE, 28),
        # The emoji keyboard's delete key and send button.
        "expression_translation": lambda: icon(30, g_backspace, GREY_DARK, 24),
        "the_send_button_a": send_button,
        # The scan page's line across its 255-point window.
        "qrcode_scan_light_orange": lambda: scan_light(255, 12),
        # The launch advertisement's brand overlay for each screen height.
        "bgimage": lambda: brand_overlay(375, 667),
        "bgimage-1136": lambda: brand_overlay(320, 568),
        "bgimage-640": lambda: brand_overlay(320, 480),
        "bgimage-1242": lambda: brand_overlay(414, 736),
    }
    return images


def article_loading_frame(index):
    """Frame `index` of 18 of the article page's loading mark: the tower with a wave that runs
    out from it, over a page."""
    c = Canvas(90, 127)
    cx = c.width / 2
    c.fill(box(15, 70, 60, 50, 4), PAPER)
    for k in range(3):
        c.fill(box(23, 80 + 12 * k, 44 - 10 * (k == 2), 4, 2), TINT_INK)
    g_tower(c, cx, 36, 46, ORANGE)
    phase = (index - 1) / 18.0
    radius = 16 + 22 * phase
    c.fill(outline(circle(cx, 30, radius), 1.6), ORANGE, max(0.0, 1.0 - phase))
    return c


def article_pictures():
    images = {"initimage_%d" % i: (lambda i=i: article_loading_frame(i)) for i in range(1, 19)}
    # The play button on an article's video poster and the empty search result.
    images["play_button"] = lambda: icon(80, g_play, WHITE, 34, background=BLACK, background_alpha=0.45)
    images["nosearch"] = lambda: empty_state(160, 101, g_words)
    return images


# --------------------------------------------------------------------------------------------
# The "me" tab, the account pages and the password pages.

def g_chevron_right(c, cx, cy, s, col, alpha=1.0):
    c.fill(polyline([(cx - 0.18 * s, cy - 0.36 * s), (cx + 0.18 * s, cy), (cx - 0.18 * s, cy + 0.36 * s)],
                    0.12 * s), col, alpha)


def g_gear(c, cx, cy, s, col, alpha=1.0):
    teeth = [circle(cx + 0.36 * s * math.cos(k * math.pi / 4), cy + 0.36 * s * math.sin(k * math.pi / 4), 0.1 * s)
             for k in range(8)]
    c.fill(subtract(union(circle(cx, cy, 0.32 * s), *teeth), circle(cx, cy, 0.13 * s)), col, alpha)


def g_key(c, cx, cy, s, col, alpha=1.0):
    c.fill(subtract(circle(cx - 0.2 * s, cy, 0.2 * s), circle(cx - 0.2 * s, cy, 0.08 * s)), col, alpha)
    c.fill(union(line(cx, cy, cx + 0.42 * s, cy, 0.09 * s), line(cx + 0.3 * s, cy, cx + 0.3 * s, cy + 0.14 * s, 0.08 * s),
                 line(cx + 0.4 * s, cy, cx + 0.4 * s, cy + 0.1 * s, 0.08 * s)), col, alpha)


def badge_icon(glyph, colour, **kw):
    """The role badge's icon, 25 x 25: a white disc with the glyph in the badge's colour."""
    c = Canvas(25, 25)
    c.fill(circle(12.5, 12.5, 11.5), WHITE)
    glyph(c, 12.5, 12.5, 15, colour, **kw)
    return c


def header_backdrop(logged_in):
    """The personal-centre header's picture, 375 x 211 (W x W * 180 / 320): warm orange when
    somebody is logged in, the paper tone of the tab when nobody is."""
    c = Canvas(375, 211)
    if logged_in:
        c.vertical_gradient((255, 178, 76), (240, 118, 40))
        colours = (WHITE, (255, 214, 150))
    else:
        c.vertical_gradient((214, 196, 176), (176, 154, 132))
        colours = (WHITE, PAPER)
    scatter(c, 44 if logged_in else 45, 26, colours, (4, 22), 0.14)
    fill_below(c, lambda x: 176 + 10 * math.sin(x * 0.018 + 1.2), WHITE, 0.12)
    fill_below(c, lambda x: 190 + 8 * math.sin(x * 0.026), WHITE, 0.16)
    return c


def password_scene(width, height, glyph, seed):
    """A still picture for the foot of a password page, drawn over the whole screen: clear above
    the form, a soft hill with a round mark near the bottom."""
    c = Canvas(width, height)
    base = height * 0.72
    fill_below(c, lambda x: base + 18 * math.sin(x * 0.017 + seed), PAPER)
    fill_below(c, lambda x: base + 46 + 12 * math.sin(x * 0.023 + seed * 2), (250, 226, 196))
    cx, cy = width / 2, base - 6
    c.fill(circle(cx, cy, 44), ORANGE)
    c.fill(outline(circle(cx, cy, 44), 2.5), WHITE)
    glyph(c, cx, cy, 52, WHITE)
    rng = Lcg(seed)
    for _ in range(7):
        x = 20 + rng.next() * (width - 40)
        y = base - 80 + rng.next() * 60
        c.fill(circle(x, y, 2 + rng.next() * 3), ORANGE, 0.35)
    return c


def register_frame(frame):
    """A frame of the registration page's animation, 310 x 250 (the page's W x W * 500 / 621):
    a phone receiving its code, the message bubble rising and the dots filling in."""
    c = Canvas(310, 250)
    fill_below(c, lambda x: 200 + 10 * math.sin(x * 0.02), PAPER)
    px, py = 155, 132
    c.fill(box(px - 38, py - 70, 76, 136, 12), GREY_DARK)
    c.fill(box(px - 32, py - 58, 64, 108, 4), WHITE)
    c.fill(circle(px, py + 58, 4), WHITE, 0.8)
    lift = (frame % 6) * 3.0
    bx, by = px + 44, py - 62 - lift
    c.fill(box(bx - 34, by - 17, 68, 34, 10), ORANGE)
    c.fill(polygon([(bx - 22, by + 15), (bx - 30, by + 28), (bx - 8, by + 15)]), ORANGE)
    for k in range(4):
        shown = k < (frame % 6) or frame % 6 == 5
        c.fill(circle(bx - 18 + k * 12, by, 3.6), WHITE, 1.0 if shown else 0.35)
    for k in range(3):
        c.fill(box(px - 24, py - 44 + k * 16, 48 - k * 10, 5, 2.5), TINT_INK, 0.8)
    return c


def account_pictures():
    return {
        "main_touxiangbeijing_denglu": lambda: header_backdrop(True),
        "main_touxiangbeijing_weidenglu": lambda: header_backdrop(False),
        "main_setting": lambda: icon(30, g_gear, WHITE, 24),
        "main_renzheng_v": lambda: badge_icon(g_check, (250, 120, 40), width=0.16),
        "main_renzheng_p": lambda: badge_icon(g_person, (174, 174, 174)),
        "main_renzheng_i": lambda: badge_icon(g_person, (170, 148, 125)),
        "main_message": lambda: icon(25, g_envelope, ORANGE, 22),
        "main_live": lambda: icon(25, g_live, ORANGE, 22),
        "main_tipoff": lambda: icon(25, g_megaphone, ORANGE, 22),
        "main_collection": lambda: icon(25, g_star, ORANGE, 22, filled=False),
        "main_arrow": lambda: icon((10, 20), g_chevron_right, GREY_LIGHT, 14),
        "resetpwdbg": lambda: password_scene(375, 667, g_key, 5),
        "backpwd": lambda: password_scene(375, 667, g_lock, 9),
    }


def account_animations():
    return {"registergif": lambda: gif([register_frame(k) for k in range(6)], 30)}


# --------------------------------------------------------------------------------------------
# Creating a live event: the cover and title frames, the album panel, the crop page's corner
# buttons and the short-video recorder's controls.

def g_flash(c, cx, cy, s, col, alpha=1.0):
    c.fill(polygon([(cx + 0.08 * s, cy - 0.42 * s), (cx - 0.26 * s, cy + 0.06 * s),
                    (cx - 0.02 * s, cy + 0.06 * s), (cx - 0.1 * s, cy + 0.42 * s),
                    (cx + 0.26 * s, cy - 0.08 * s), (cx + 0.02 * s, cy - 0.08 * s)]), col, alpha)


def g_turn(c, cx, cy, s, col, alpha=1.0, back=False):
    """An open ring with an arrow head: a quarter turn (clockwise), or back to the start."""
    r, w = 0.3 * s, 0.08 * s
    ring = subtract(outline(circle(cx, cy, r), w), polygon([(cx, cy), (cx + s, cy - s), (cx + s, cy)]))
    c.fill(ring, col, alpha)
    tip = (cx + r, cy) if not back else (cx, cy - r)
    if back:
        head = [(tip[0] - 0.16 * s, tip[1]), (tip[0] + 0.04 * s, tip[1] - 0.16 * s),
                (tip[0] + 0.04 * s, tip[1] + 0.16 * s)]
    else:
        head = [(tip[0], tip[1] - 0.16 * s), (tip[0] - 0.16 * s, tip[1] + 0.04 * s),
                (tip[0] + 0.16 * s, tip[1] + 0.04 * s)]
    c.fill(polygon(head), col, alpha)


def dashed_panel(width, height, fill=PAPER, ink=INACTIVE):
    c = Canvas(width, height)
    c.fill(box(1, 1, width - 2, height - 2, 10), fill)
    c.fill(outline(box(1, 1, width - 2, height - 2, 10), 1.2), ink)
    return c


def select_cover_panel():
    c = dashed_panel(355, 187)
    g_plus(c, 177.5, 80, 40, INACTIVE, width=0.08)
    text(c, 177.5, 124, "添加封面", 15, INACTIVE)
    return c


def album_panel():
    c = Canvas(355, 170)
    c.fill(box(1, 1, 353, 168, 10), WHITE)
    c.fill(outline(box(1, 1, 353, 168, 10), 1), GREY_LIGHT)
    tile = (355 - 40) / 2
    for k, (glyph, words) in enumerate(((g_picture, "相册"), (g_camera, "拍照"))):
        x = 10 + k * (tile + 20)
        c.fill(box(x, 20, tile, 130, 8), PAPER)
        glyph(c, x + tile / 2, 70, 44, ORANGE)
        text(c, x + tile / 2, 118, words, 15, INACTIVE)
    return c


def g_voice_bars(c, cx, cy, s, col, phase, alpha=1.0):
    """Three bars of a voice being played; `phase` 0 is at rest, 1 to 5 the steps of playing."""
    rest = (0.3, 0.3, 0.3)
    steps = ((0.3, 0.6, 0.9), (0.6, 0.9, 0.6), (0.9, 0.6, 0.3), (0.6, 0.3, 0.6), (0.3, 0.9, 0.6))
    for k, height in enumerate(rest if phase == 0 else steps[phase - 1]):
        x = cx + (k - 1) * 0.3 * s
        c.fill(line(x, cy - height * s / 2, x, cy + height * s / 2, 0.16 * s), col, alpha)


def live_create_pictures():
    white = WHITE
    return {
        **{"play_audion_%d" % k: (lambda k=k: icon(20, g_voice_bars, white, 16, phase=k))
           for k in range(6)},
        "live_Select_cover": select_cover_panel,
        "live_input": lambda: dashed_panel(355, 165, WHITE, GREY_LIGHT),
        "live_photo_album": album_panel,
        "photo_rotate": lambda: icon(55, g_turn, white, 34, background=BLACK, background_alpha=0.5),
        "photo_reset": lambda: icon(55, lambda c, x, y, s, col: g_turn(c, x, y, s, col, back=True),
                                    white, 34, background=BLACK, background_alpha=0.5),
        "shortVideo_close": lambda: icon(45, g_cross, white, 24),
        "shortVideo_photo": lambda: icon(45, g_swap, white, 30),
        "shortVideo_flash": lambda: icon(45, g_flash, white, 28),
        "shortVideo_flash_on": lambda: icon(45, g_flash, ORANGE, 28),
    }


# --------------------------------------------------------------------------------------------
# The lottery's split picture and the reporter verification pages.

def shake_half(width, height, upper):
    """One half of the shake page's picture (the screen's width, half its height): a dark night
    with a phone in an orange ring, cut through the middle where the halves part."""
    c = Canvas(width, height)
    if upper:
        c.vertical_gradient((34, 30, 44), (58, 44, 40))
    else:
        c.vertical_gradient((58, 44, 40), (24, 22, 30))
    cx = c.width / 2
    cy = c.height if upper else 0.0  # the ring's centre lies on the cut
    radius = min(c.width * 0.3, c.height * 0.62)
    scatter(c, 3 if upper else 4, 26, (WHITE, ORANGE), (0.6, 1.8), 0.5)
    c.fill(circle(cx, cy, radius + 10), ORANGE, 0.18)
    c.fill(outline(circle(cx, cy, radius), 5), ORANGE)
    c.fill(circle(cx, cy, radius - 9), (44, 36, 40))
    # The phone, with waves at its sides as it shakes.
    pw, ph = radius * 0.62, radius * 1.1
    c.fill(box(cx - pw / 2, cy - ph / 2, pw, ph, pw * 0.16), WHITE)
    c.fill(box(cx - pw / 2 + 4, cy - ph / 2 + 10, pw - 8, ph - 20, 3), ORANGE)
    for side in (-1, 1):
        for k, r in enumerate((pw * 0.75, pw * 0.98)):
            arc = subtract(outline(circle(cx, cy, r), 2.4),
                           right_of(cx - pw * 0.55) if side < 0 else left_of(cx + pw * 0.55))
            c.fill(arc, WHITE, 0.8 - 0.3 * k)
    if upper:
        text(c, cx, c.height * 0.36, "摇一摇", max(18, c.width / 14), WHITE)
    else:
        text(c, cx, c.height * 0.8, "摇动手机，赢取好礼", max(13, c.width / 24), (255, 214, 160))
    return c


def entry_panel():
    """Behind the two fields of the verification form, 710 x 255 as its panel's ratio."""
    c = Canvas(355, 127.5)
    c.fill(box(0.5, 0.5, 354, 126.5, 8), WHITE)
    c.fill(outline(box(0.5, 0.5, 354, 126.5, 8), 1), GREY_LIGHT)
    for y in (8 + 48, 8 + 48 * 2):
        c.fill(box(14, y, 327, 1), GREY_LIGHT)
    return c


def photo_panel():
    """Behind the photo, 710 x 459 as its panel's ratio: the words say what to take."""
    c = Canvas(355, 229.5)
    c.fill(box(0.5, 0.5, 354, 228.5, 8), WHITE)
    c.fill(outline(box(0.5, 0.5, 354, 228.5, 8), 1), GREY_LIGHT)
    text(c, 177.5, 16, "请拍摄本人正面免冠照片", 13, GREY_DARK)
    return c


def photo_placeholder():
    c = Canvas(209, 155)
    c.fill(box(0.5, 0.5, 208, 154, 6), PAPER)
    dash = 7
    for k in range(0, 200, dash * 2):
        c.fill(line(4 + k, 3, min(4 + k + dash, 205), 3, 1.2), INACTIVE)
        c.fill(line(4 + k, 152, min(4 + k + dash, 205), 152, 1.2), INACTIVE)
    for k in range(0, 146, dash * 2):
        c.fill(line(3, 4 + k, 3, min(4 + k + dash, 151), 1.2), INACTIVE)
        c.fill(line(206, 4 + k, 206, min(4 + k + dash, 151), 1.2), INACTIVE)
    g_camera(c, 104.5, 66, 52, INACTIVE)
    text(c, 104.5, 118, "点击拍摄", 13, INACTIVE)
    return c


def camera_guide():
    """Over the camera, 660 x 792: the outline to put the face in and how to go on."""
    c = Canvas(330, 396)
    cx = c.width / 2
    c.fill(outline(box(40, 40, 250, 290, 125), 3), WHITE, 0.9)
    g_person(c, cx, 180, 150, WHITE, 0.25)
    text(c, cx, 356, "请将面部置于框内", 17, WHITE)
    text(c, cx, 380, "点击任意处开始拍摄", 13, (255, 214, 160))
    return c


def verification_picture(glyph, title, line1, line2, colour):
    """A status picture of the verification pages, 571 x 626: a mark and its words."""
    c = Canvas(285.5, 313)
    cx = c.width / 2
    c.fill(circle(cx, 100, 78), (255, 236, 204) if colour == ORANGE else PAPER)
    c.fill(circle(cx, 100, 56), colour)
    glyph(c, cx, 100, 60, WHITE)
    text(c, cx, 208, title, 22, colour)
    text(c, cx, 246, line1, 14, GREY_DARK)
    text(c, cx, 270, line2, 14, GREY_DARK)
    return c


def participation_pictures():
    images = {}
    for (w, h) in ((640, 960), (640, 1136), (750, 1334), (1242, 2208)):
        # Named by the screen's pixels and drawn with as many: the screen's width and half its
        # height (at 2x, so the largest screen's 3x pixels need no scaling).
        width, height = w / 2, h / 4
        images["%d_%d_up" % (w, h)] = (lambda width=width, height=height: shake_half(width, height, True))
        images["%d_%d_down" % (w, h)] = (lambda width=width, height=height: shake_half(width, height, False))
    images.update({
        "authentication_entry": entry_panel,
        "authentication_photography": photo_panel,
        "authentication_photography_photo": photo_placeholder,
        "authentication_photograph": camera_guide,
        "authentication_submit_information": lambda: verification_picture(
            g_check, "资料提交成功", "我们会尽快审核您的认证资料", "审核结果将通过消息通知您", ORANGE),
        "authentication_Auditing": lambda: verification_picture(
            g_clock, "认证审核中", "您的认证资料正在审核", "请耐心等待审核结果", ORANGE),
        "authentication_sorry": lambda: verification_picture(
            g_exclamation, "您还未通过认证", "通过记者认证后", "即可发起直播、发布内容", INACTIVE),
    })
    return images


# --------------------------------------------------------------------------------------------
# The full-screen video preview's bar, the event page's tabs, the audio page's header and wave,
# the channel editor's badge, the banner's close button, the round view's play-state badge and
# the picture a share sends when the programme's own is not at hand.

def audio_header():
    """Behind the audio page's round cover and title, 375 x 134: a warm dusk with sound bars."""
    c = Canvas(375, 134)
    c.vertical_gradient((255, 186, 92), (236, 120, 40))
    rng = Lcg(17)
    for k in range(62):
        x = 3 + k * 6
        height = 6 + rng.next() * 34
        c.fill(line(x, c.height - 14 - height, x, c.height - 14, 2.2), WHITE, 0.16)
    fill_below(c, lambda x: 112 + 7 * math.sin(x * 0.02 + 0.8), WHITE, 0.12)
    return c


def wave_frame(phase):
    """A frame of the playing audio's wave beside its title, 20 x 20, in the title's orange."""
    return icon(20, g_voice_bars, ORANGE, 18, phase=phase)


def close_badge():
    """The banner's close button: a cross on a dark disc in the top right corner of 40 x 40."""
    c = Canvas(40, 40)
    c.fill(circle(29, 11, 9), BLACK, 0.45)
    g_cross(c, 29, 11, 14, WHITE)
    return c


def share_reserve():
    c = Canvas(100, 100)
    c.fill(box(0, 0, 100, 100, 0), ORANGE)
    c.fill(circle(50, 50, 36), WHITE, 0.18)
    g_tower(c, 50, 50, 64, WHITE)
    return c


def player_point():
    """The embedded player's slider thumb: a small white point with a soft rim, low enough to
    leave the time line under the track clear."""
    c = Canvas(14, 14)
    c.fill(circle(7, 7, 7), BLACK, 0.25)
    c.fill(circle(7, 7, 6), WHITE)
    return c


def preview_and_badge_pictures():
    return {
        "kr-video-player-point": player_point,
        "video-player-play": lambda: icon((38, 47), g_play, WHITE, 24),
        "video-player-pause": lambda: icon((38, 47), g_pause, WHITE, 24),
        "live_livelogo_a": lambda: icon(20, g_live, INACTIVE, 20),
        "live_livelogo_b": lambda: icon(20, g_live, ORANGE, 20),
        "live_commentlogo_a": lambda: icon(20, g_bubble, INACTIVE, 20),
        "live_commentlogo_b": lambda: icon(20, g_bubble, ORANGE, 20),
        "audioBG": audio_header,
        "delete": lambda: icon(12, g_cross, WHITE, 11),
        "banner_close": close_badge,
        "start": lambda: icon(40, g_play, WHITE, 22, background=BLACK, background_alpha=0.45),
        "pause": lambda: icon(40, g_pause, WHITE, 22, background=BLACK, background_alpha=0.45),
        "share_reserve": share_reserve,
    }


def preview_and_badge_animations():
    return {"wave": lambda: gif([wave_frame(k) for k in range(1, 6)], 12)}


def all_pictures():
    images = {}
    images.update(tab_icons())
    images.update(refresh_pictures())
    images.update(zov_pictures())
    images.update(chat_and_launch_pictures())
    images.update(article_pictures())
    images.update(account_pictures())
    images.update(live_create_pictures())
    images.update(participation_pictures())
    images.update(preview_and_badge_pictures())
    return images


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(here, os.pardir, "images"))
    parser.add_argument("--only", nargs="*", help="draw only these names")
    args = parser.parse_args()
    out = os.path.normpath(args.out)
    os.makedirs(out, exist_ok=True)
    total = 0
    pictures = all_pictures()
    marks = animated_marks()
    marks.update(account_animations())
    marks.update(preview_and_badge_animations())
    if args.only:
        pictures = {k: v for k, v in pictures.items() if k in args.only}
        marks = {k: v for k, v in marks.items() if k in args.only}
    for name in sorted(pictures):
        data = pictures[name]().png()
        with open(os.path.join(out, name + "@2x.png"), "wb") as f:
            f.write(data)
        total += len(data)
    for name in sorted(marks):
        data = marks[name]()
        with open(os.path.join(out, name + ".gif"), "wb") as f:
            f.write(data)
        total += len(data)
    print("%d pictures and %d animations, %.1f KB in %s" % (len(pictures), len(marks), total / 1024, out))


if __name__ == "__main__":
    main()
