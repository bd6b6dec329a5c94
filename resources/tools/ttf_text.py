"""Text for the drawn pictures: glyph outlines read from a TrueType font file (plain struct, no
libraries), as shapes of make_images.py that its canvas fills like any other.

    shapes = text_shapes("综合频道", x, y, size)   # x, y: the left end of the baseline, in points
"""

import math
import struct

FONT_FILE = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"  # fonts-wqy-microhei


class Font:
    def __init__(self, path=FONT_FILE, index=0):
        with open(path, "rb") as f:
            self.data = data = f.read()
        base = 0
        if data[:4] == b"ttcf":
            base = struct.unpack(">I", data[12 + 4 * index:16 + 4 * index])[0]
        count = struct.unpack(">H", data[base + 4:base + 6])[0]
        self.tables = {}
        for i in range(count):
            tag, _, offset, length = struct.unpack(">4sIII", data[base + 12 + 16 * i:base + 28 + 16 * i])
            self.tables[tag.decode("latin-1")] = (offset, length)
        head = self.tables["head"][0]
        self.units = struct.unpack(">H", data[head + 18:head + 20])[0]
        self.long_loca = struct.unpack(">h", data[head + 50:head + 52])[0] == 1
        hhea = self.tables["hhea"][0]
        self.metrics_count = struct.unpack(">H", data[hhea + 34:hhea + 36])[0]
        self.cmap = self._read_cmap()

    def _read_cmap(self):
        data, start = self.data, self.tables["cmap"][0]
        count = struct.unpack(">H", data[start + 2:start + 4])[0]
        chosen = {}
        for i in range(count):
            platform, encoding, offset = struct.unpack(">HHI", data[start + 4 + 8 * i:start + 12 + 8 * i])
            sub = start + offset
            form = struct.unpack(">H", data[sub:sub + 2])[0]
            if platform == 3 and form in (4, 12):
                chosen[form] = sub
        mapping = {}
        if 12 in chosen:
            sub = chosen[12]
            groups = struct.unpack(">I", data[sub + 12:sub + 16])[0]
            for g in range(groups):
                first, last, glyph = struct.unpack(">III", data[sub + 16 + 12 * g:sub + 28 + 12 * g])
                for code in range(first, last + 1):
                    mapping[code] = glyph + code - first
            return mapping
        sub = chosen[4]
        segments = struct.unpack(">H", data[sub + 6:sub + 8])[0] // 2

        def array(at):
            return struct.unpack(">%dH" % segments, data[at:at + 2 * segments])
        ends = array(sub + 14)
        starts = array(sub + 16 + 2 * segments)
        deltas = array(sub + 16 + 4 * segments)
        range_at = sub + 16 + 6 * segments
        ranges = array(range_at)
        for k in range(segments):
            for code in range(starts[k], ends[k] + 1):
                if ranges[k] == 0:
                    glyph = (code + deltas[k]) & 0xFFFF
                else:
                    at = range_at + 2 * k + ranges[k] + 2 * (code - starts[k])
                    glyph = struct.unpack(">H", data[at:at + 2])[0]
                    if glyph:
                        glyph = (glyph + deltas[k]) & 0xFFFF
                mapping[code] = glyph
        return mapping

    def advance(self, glyph):
        hmtx = self.tables["hmtx"][0]
        k = min(glyph, self.metrics_count - 1)
        return struct.unpack(">H", self.data[hmtx + 4 * k:hmtx + 4 * k + 2])[0]

    def _glyph_range(self, glyph):
        loca = self.tables["loca"][0]
        if self.long_loca:
            a, b = struct.unpack(">II", self.data[loca + 4 * glyph:loca + 4 * glyph + 8])
        else:
            a, b = (2 * v for v in struct.unpack(">HH", self.data[loca + 2 * glyph:loca + 2 * glyph + 4]))
        start = self.tables["glyf"][0]
        return start + a, start + b

    def contours(self, glyph):
        """The glyph's closed outlines in font units (y up), flattened to polygons."""
        data = self.data
        start, end = self._glyph_range(glyph)
        if start == end:
            return []
        count = struct.unpack(">h", data[start:start + 2])[0]
        if count < 0:
            return self._composite(start + 10)
        at = start + 10
        ends = struct.unpack(">%dH" % count, data[at:at + 2 * count])
        at += 2 * count
        instructions = struct.unpack(">H", data[at:at + 2])[0]
        at += 2 + instructions
        points = ends[-1] + 1 if ends else 0
        flags = []
        while len(flags) < points:
            flag = data[at]
            at += 1
            flags.append(flag)
            if flag & 8:
                repeat = data[at]
                at += 1
                flags.extend([flag] * repeat)
        coordinates = []
        for short, same in ((2, 16), (4, 32)):
            value, values = 0, []
            for flag in flags:
                if flag & short:
                    delta = data[at]
                    at += 1
                    value += delta if flag & same else -delta
                elif not flag & same:
                    value += struct.unpack(">h", data[at:at + 2])[0]
                    at += 2
                values.append(value)
            coordinates.append(values)
        xs, ys = coordinates
        outlines, first = [], 0
        for last in ends:
            outlines.append(_flatten([(xs[i], ys[i], flags[i] & 1) for i in range(first, last + 1)]))
            first = last + 1
        return outlines

    def _composite(self, at):
        data, outlines = self.data, []
        while True:
            flags, glyph = struct.unpack(">HH", data[at:at + 4])
            at += 4
            if flags & 1:
                dx, dy = struct.unpack(">hh", data[at:at + 4])
                at += 4
            else:
                dx, dy = struct.unpack(">bb", data[at:at + 2])
                at += 2
            at += 2 if flags & 8 else 4 if flags & 0x40 else 8 if flags & 0x80 else 0
            for outline in self.contours(glyph):
                outlines.append([(x + dx, y + dy) for x, y in outline])
            if not flags & 0x20:
                return outlines


def _flatten(points):
    """A closed quadratic outline (x, y, on-curve) as a polygon."""
    if not points:
        return []
    # Every pair of off-curve points has an on-curve point halfway between them.
    full = []
    for i, (x, y, on) in enumerate(points):
        px, py, pon = points[i - 1]
        if not on and not pon:
            full.append(((x + px) / 2, (y + py) / 2, 1))
        full.append((x, y, on))
    start = next(i for i, p in enumerate(full) if p[2])
    full = full[start:] + full[:start]
    polygon = []
    for i, (x, y, on) in enumerate(full):
        if not on:
            continue
        polygon.append((x, y))
        nx, ny, non = full[(i + 1) % len(full)]
        if not non:
            ex, ey, _ = full[(i + 2) % len(full)]
            for step in (0.25, 0.5, 0.75):
                u = 1 - step
                polygon.append((u * u * x + 2 * u * step * nx + step * step * ex,
                                u * u * y + 2 * u * step * ny + step * step * ey))
    return polygon


_FONT = None


def font():
    global _FONT
    if _FONT is None:
        _FONT = Font()
    return _FONT


def text_width(text, size):
    f = font()
    return sum(f.advance(f.cmap.get(ord(ch), 0)) for ch in text) * size / f.units


def glyph_outlines(text, x, y, size):
    """Each glyph's outlines in points, placed with the baseline's left end at (x, y)."""
    f = font()
    unit = size / f.units
    result = []
    for ch in text:
        glyph = f.cmap.get(ord(ch), 0)
        outlines = [[(x + gx * unit, y - gy * unit) for gx, gy in outline] for outline in f.contours(glyph)]
        if outlines:
            result.append(outlines)
        x += f.advance(glyph) * unit
    return result
