#!/usr/bin/env python3
"""Writes the program's numbered embedded resources and their table.

Run from the repository root:

    python3 resources/make_resources.py

Every file under resources/files/ that the table names is written again, and
resources/resources.tsv lists "<id><TAB><path relative to resources/>" for the
ids 1 to 157. The output is deterministic: the pictures are drawn by code, the
archives carry fixed timestamps and nothing is random. The build compiles the
table into the program, so the generated files are kept in the repository and
the build never runs this script.

Only the Python standard library is used: the PNG encoder and the little
rasteriser below exist so that the pictures need no imaging package.

Most resources are placeholders of the right kind and size. Two are the
program's own artwork: the application picture (68) and the update icon (16).
The application picture is also written as the desktop icons, at the icon
theme's sizes, under packaging/icons/.
To replace a placeholder with a hand-made file, give its table entry the
builder `kept`; the script then checks that the file exists and leaves it alone.
The effect catalogues of the classic families and their pictures (40, 41, 43)
are kept that way: make_classic_catalogues.py writes them; so are the n/FOUR
family's library, pictures, modules and catalogue (50 to 53), which
make_zxn_catalogue.py writes. So are the built-in
description lists (44 to 47), which tools/factory_set writes.
"""

import io
import json
import math
import os
import struct
import sys
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
FILES_DIR = "files"
TABLE_NAME = "resources.tsv"
FIRST_ID = 1
LAST_ID = 157

# ---------------------------------------------------------------------------
# PNG encoding (8-bit RGBA, non-interlaced)
# ---------------------------------------------------------------------------


def _png_chunk(kind, payload):
    return (struct.pack(">I", len(payload)) + kind + payload +
            struct.pack(">I", zlib.crc32(kind + payload) & 0xFFFFFFFF))


def encode_png(width, height, rgba):
    """rgba: bytes of width * height * 4, rows top to bottom."""
    stride = width * 4
    assert len(rgba) == stride * height
    raw = bytearray()
    previous = None
    zero_row = bytes(stride)
    for y in range(height):
        row = rgba[y * stride:(y + 1) * stride]
        # A row equal to the one above costs nothing with the "Up" filter; other
        # rows go unfiltered, which suits flat fills and repeated frames.
        if row == previous:
            raw.append(2)
            raw += zero_row
        else:
            raw.append(0)
            raw += row
        previous = row
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + _png_chunk(b"IHDR", header) +
            _png_chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
            _png_chunk(b"IEND", b""))


# ---------------------------------------------------------------------------
# Raster drawing with signed distance fields
#
# Shapes are (distance function, bounding box) pairs in design units. A canvas
# may be supersampled: it samples the design at `scale` pixels per unit and
# `downsampled` averages the samples back into pixels.
# ---------------------------------------------------------------------------


def clamp01(v):
    return 0.0 if v < 0.0 else (1.0 if v > 1.0 else v)


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(len(a)))


def rgb(hex_text, alpha=1.0):
    v = int(hex_text.lstrip("#"), 16)
    return ((v >> 16 & 255) / 255.0, (v >> 8 & 255) / 255.0, (v & 255) / 255.0,
            alpha)


def with_alpha(colour, alpha):
    return (colour[0], colour[1], colour[2], alpha)


class Canvas:
    def __init__(self, width, height, scale=1):
        self.scale = scale
        self.w = width * scale
        self.h = height * scale
        self.px = [0.0] * (self.w * self.h * 4)  # premultiplied RGBA

    def fill_rows(self, colour_at_y, top=0, bottom=None):
        """Fills whole rows; colour_at_y(x, y) in design units gives straight
        RGBA and is asked once per row (x = 0)."""
        bottom = self.h if bottom is None else bottom * self.scale
        for y in range(top * self.scale, bottom):
            r, g, b, a = colour_at_y(0.0, (y + 0.5) / self.scale)
            start = y * self.w * 4
            self.px[start:start + self.w * 4] = [r * a, g * a, b * a, a] * self.w

    def draw(self, shape, colour, soft=1.0):
        """Paints a shape over the canvas.

        colour is straight RGBA or a function of (x, y) in design units giving
        one. soft widens the edge (in pixels of the final picture); a large
        value makes a blurred shape, used for shadows and glows.
        """
        sdf, box = shape
        s = self.scale
        grow = soft + 1.0
        x0 = max(0, int(math.floor((box[0] - grow) * s)))
        y0 = max(0, int(math.floor((box[1] - grow) * s)))
        x1 = min(self.w, int(math.ceil((box[2] + grow) * s)))
        y1 = min(self.h, int(math.ceil((box[3] + grow) * s)))
        edge = 1.0 / soft  # coverage per design unit of distance
        dynamic = callable(colour)
        if not dynamic:
            cr, cg, cb, ca = colour
        px = self.px
        w = self.w
        for y in range(y0, y1):
            dy = (y + 0.5) / s
            base = y * w * 4
            for x in range(x0, x1):
                dx = (x + 0.5) / s
                cov = 0.5 - sdf(dx, dy) * edge
                if cov <= 0.0:
                    continue
                if cov > 1.0:
                    cov = 1.0
                if dynamic:
                    cr, cg, cb, ca = colour(dx, dy)
                sa = ca * cov
                if sa <= 0.0:
                    continue
                inv = 1.0 - sa
                i = base + x * 4
                px[i] = cr * sa + px[i] * inv
                px[i + 1] = cg * sa + px[i + 1] * inv
                px[i + 2] = cb * sa + px[i + 2] * inv
                px[i + 3] = sa + px[i + 3] * inv

    def downsampled(self):
        s = self.scale
        if s == 1:
            return self
        out = Canvas(self.w // s, self.h // s, 1)
        n = float(s * s)
        for y in range(out.h):
            for x in range(out.w):
                acc = [0.0, 0.0, 0.0, 0.0]
                for sy in range(s):
                    i = ((y * s + sy) * self.w + x * s) * 4
                    for _ in range(s):
                        acc[0] += self.px[i]
                        acc[1] += self.px[i + 1]
                        acc[2] += self.px[i + 2]
                        acc[3] += self.px[i + 3]
                        i += 4
                o = (y * out.w + x) * 4
                out.px[o:o + 4] = [v / n for v in acc]
        return out

    def blit(self, other, left, top):
        """Copies another canvas of the same scale into this one."""
        for y in range(other.h):
            src = y * other.w * 4
            dst = ((top * self.scale + y) * self.w + left * self.scale) * 4
            self.px[dst:dst + other.w * 4] = other.px[src:src + other.w * 4]

    def png(self):
        c = self.downsampled()
        out = bytearray(c.w * c.h * 4)
        px = c.px
        for i in range(0, len(px), 4):
            a = px[i + 3]
            if a <= 0.0:
                continue
            inv = 1.0 / a
            out[i] = int(clamp01(px[i] * inv) * 255.0 + 0.5)
            out[i + 1] = int(clamp01(px[i + 1] * inv) * 255.0 + 0.5)
            out[i + 2] = int(clamp01(px[i + 2] * inv) * 255.0 + 0.5)
            out[i + 3] = int(clamp01(a) * 255.0 + 0.5)
        return encode_png(c.w, c.h, bytes(out))


def sd_circle(cx, cy, r):
    return (lambda x, y: math.hypot(x - cx, y - cy) - r,
            (cx - r, cy - r, cx + r, cy + r))


def sd_ring(cx, cy, r, width):
    half = width / 2.0
    return (lambda x, y: abs(math.hypot(x - cx, y - cy) - r) - half,
            (cx - r - half, cy - r - half, cx + r + half, cy + r + half))


def sd_round_rect(x0, y0, x1, y1, radius):
    cx, cy = (x0 + x1) / 2.0, (y0 + y1) / 2.0
    hx, hy = (x1 - x0) / 2.0 - radius, (y1 - y0) / 2.0 - radius

    def f(x, y):
        qx = abs(x - cx) - hx
        qy = abs(y - cy) - hy
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - radius

    return f, (x0, y0, x1, y1)


def sd_capsule(ax, ay, bx, by, width):
    half = width / 2.0
    vx, vy = bx - ax, by - ay
    length2 = vx * vx + vy * vy or 1e-12

    def f(x, y):
        t = clamp01(((x - ax) * vx + (y - ay) * vy) / length2)
        return math.hypot(x - ax - vx * t, y - ay - vy * t) - half

    return f, (min(ax, bx) - half, min(ay, by) - half, max(ax, bx) + half,
               max(ay, by) + half)


def sd_arc(cx, cy, r, width, a0, a1):
    """A band along a circle from angle a0 to a1 (degrees, clockwise on screen,
    0 pointing right) with round ends."""
    half = width / 2.0
    start = math.radians(a0)
    span = math.radians(a1 - a0)
    ends = [(cx + r * math.cos(math.radians(a)), cy + r * math.sin(math.radians(a)))
            for a in (a0, a1)]

    def f(x, y):
        ang = (math.atan2(y - cy, x - cx) - start) % (2.0 * math.pi)
        if ang <= span:
            return abs(math.hypot(x - cx, y - cy) - r) - half
        return min(math.hypot(x - ex, y - ey) for ex, ey in ends) - half

    return f, (cx - r - half, cy - r - half, cx + r + half, cy + r + half)


def sd_intersect(a, b):
    fa, fb = a[0], b[0]
    box = (max(a[1][0], b[1][0]), max(a[1][1], b[1][1]),
           min(a[1][2], b[1][2]), min(a[1][3], b[1][3]))
    return (lambda x, y: max(fa(x, y), fb(x, y))), box


def sd_translate(shape, dx, dy):
    f, b = shape
    return (lambda x, y: f(x - dx, y - dy)), (b[0] + dx, b[1] + dy, b[2] + dx,
                                              b[3] + dy)


def vertical(top_colour, bottom_colour, top, bottom):
    """A colour function of (x, y) that changes from top to bottom."""
    def colour(x, y):
        return mix(top_colour, bottom_colour, clamp01((y - top) / (bottom - top)))
    return colour


# ---------------------------------------------------------------------------
# SVG icon geometry
#
# Icons are filled outlines rather than strokes: the program recolours an icon
# by rewriting the "fill" of its top-level elements and fades it with
# "fill-opacity", neither of which would reach a stroke. Each glyph is one
# path of sub-paths that all turn the same way, so overlapping outlines unite
# under the non-zero rule and holes are sub-paths turning the other way.
# ---------------------------------------------------------------------------


def polar(cx, cy, r, degrees):
    a = math.radians(degrees)
    return (cx + r * math.cos(a), cy + r * math.sin(a))


class SubPath:
    """A closed outline: a start point and segments, each ("L", end) or
    ("A", end, centre, radius, from_degrees, to_degrees)."""

    def __init__(self, start):
        self.start = start
        self.segments = []
        self.pen = start

    def line(self, end):
        self.segments.append(("L", end))
        self.pen = end
        return self

    def arc(self, cx, cy, r, a0, a1):
        end = polar(cx, cy, r, a1)
        self.segments.append(("A", end, (cx, cy), r, a0, a1))
        self.pen = end
        return self

    def points(self):
        pts = [self.start]
        for seg in self.segments:
            if seg[0] == "L":
                pts.append(seg[1])
            else:
                _, _, (cx, cy), r, a0, a1 = seg
                steps = max(2, int(abs(a1 - a0) / 6.0))
                for k in range(1, steps + 1):
                    pts.append(polar(cx, cy, r, a0 + (a1 - a0) * k / steps))
        return pts

    def area(self):
        pts = self.points()
        total = 0.0
        for (x0, y0), (x1, y1) in zip(pts, pts[1:] + pts[:1]):
            total += x0 * y1 - x1 * y0
        return total / 2.0

    def reversed(self):
        starts = [self.start] + [seg[1] for seg in self.segments[:-1]]
        out = SubPath(self.pen)
        for seg, begin in reversed(list(zip(self.segments, starts))):
            if seg[0] == "L":
                out.line(begin)
            else:
                _, _, (cx, cy), r, a0, a1 = seg
                out.segments.append(("A", begin, (cx, cy), r, a1, a0))
                out.pen = begin
        return out

    def oriented(self, hole=False):
        # Positive area in screen coordinates turns clockwise on screen.
        if (self.area() < 0.0) != hole:
            return self.reversed()
        return self

    def svg(self):
        commands = ["M" + fmt_point(self.start)]
        for seg in self.segments:
            if seg[0] == "L":
                commands.append("L" + fmt_point(seg[1]))
            else:
                _, end, _, r, a0, a1 = seg
                large = 1 if abs(a1 - a0) > 180.0 else 0
                sweep = 1 if a1 > a0 else 0
                commands.append("A%s %s 0 %d %d %s" % (fmt_num(r), fmt_num(r), large,
                                                       sweep, fmt_point(end)))
        commands.append("Z")
        return "".join(commands)


def fmt_num(v):
    text = "%.2f" % v
    text = text.rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


def fmt_point(p):
    return fmt_num(p[0]) + " " + fmt_num(p[1])


class Glyph:
    """Outlines in a square design box, written as one SVG path."""

    def __init__(self):
        self.subpaths = []

    def add(self, sub, hole=False):
        self.subpaths.append(sub.oriented(hole))
        return self

    # Primitives -----------------------------------------------------------

    def circle(self, cx, cy, r, hole=False):
        sub = SubPath(polar(cx, cy, r, 0)).arc(cx, cy, r, 0, 180).arc(cx, cy, r, 180, 360)
        return self.add(sub, hole)

    def ring(self, cx, cy, r, width):
        self.circle(cx, cy, r + width / 2.0)
        return self.circle(cx, cy, r - width / 2.0, hole=True)

    def capsule(self, a, b, width):
        (ax, ay), (bx, by) = a, b
        half = width / 2.0
        angle = math.degrees(math.atan2(by - ay, bx - ax))
        sub = SubPath(polar(ax, ay, half, angle - 90.0))
        sub.line(polar(bx, by, half, angle - 90.0))
        sub.arc(bx, by, half, angle - 90.0, angle + 90.0)
        sub.line(polar(ax, ay, half, angle + 90.0))
        sub.arc(ax, ay, half, angle + 90.0, angle + 270.0)
        return self.add(sub)

    def polyline(self, points, width, closed=False):
        pts = list(points) + ([points[0]] if closed else [])
        for a, b in zip(pts, pts[1:]):
            self.capsule(a, b, width)
        return self

    def arc(self, cx, cy, r, width, a0, a1):
        """A band along a circle with round ends (a0 < a1, clockwise)."""
        half = width / 2.0
        sub = SubPath(polar(cx, cy, r + half, a0))
        sub.arc(cx, cy, r + half, a0, a1)
        ex, ey = polar(cx, cy, r, a1)
        sub.arc(ex, ey, half, a1, a1 + 180.0)
        sub.arc(cx, cy, r - half, a1, a0)
        sx, sy = polar(cx, cy, r, a0)
        sub.arc(sx, sy, half, a0 + 180.0, a0 + 360.0)
        return self.add(sub)

    def polygon(self, points, hole=False):
        sub = SubPath(points[0])
        for p in points[1:]:
            sub.line(p)
        sub.line(points[0])
        return self.add(sub, hole)

    def rect(self, x0, y0, x1, y1, radius=0.0, hole=False):
        if radius <= 0.0:
            return self.polygon([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], hole)
        r = radius
        sub = SubPath((x0 + r, y0)).line((x1 - r, y0)).arc(x1 - r, y0 + r, r, 270, 360)
        sub.line((x1, y1 - r)).arc(x1 - r, y1 - r, r, 0, 90)
        sub.line((x0 + r, y1)).arc(x0 + r, y1 - r, r, 90, 180)
        sub.line((x0, y0 + r)).arc(x0 + r, y0 + r, r, 180, 270)
        return self.add(sub, hole)

    def d(self):
        return "".join(s.svg() for s in self.subpaths)


def rotate_points(points, quarter_turns, cx=12.0, cy=12.0):
    """Turns points clockwise on screen by quarter turns about (cx, cy)."""
    out = []
    for x, y in points:
        dx, dy = x - cx, y - cy
        for _ in range(quarter_turns % 4):
            dx, dy = -dy, dx
        out.append((cx + dx, cy + dy))
    return out


SVG_HEADER = '<?xml version="1.0" encoding="UTF-8"?>\n'
SVG_NS = "http://www.w3.org/2000/svg"


def svg_document(width, height, elements):
    body = "".join("  " + e + "\n" for e in elements)
    return (SVG_HEADER + '<svg xmlns="%s" width="%s" height="%s" viewBox="0 0 %s %s">\n%s</svg>\n'
            % (SVG_NS, width, height, width, height, body)).encode("utf-8")


def black_path(glyph):
    return '<path fill="#000000" stroke="none" d="%s"/>' % glyph.d()


def glyph_svg(glyph, size=24):
    return svg_document(size, size, [black_path(glyph)])


# Glyphs in a 24-unit box with 2-unit lines -----------------------------------

LINE = 2.0


def g_chevron(turns):
    return Glyph().polyline(rotate_points([(9, 5), (16, 12), (9, 19)], turns), LINE)


def g_arrow(turns):
    g = Glyph()
    g.polyline(rotate_points([(4.5, 12), (19, 12)], turns), LINE)
    return g.polyline(rotate_points([(13, 6), (19, 12), (13, 18)], turns), LINE)


def g_arrow_from_bar(turns):
    """Turn 0: an arrow pointing down away from a bar along the top."""
    g = Glyph()
    g.polyline(rotate_points([(5, 4), (19, 4)], turns), LINE)
    g.polyline(rotate_points([(12, 8.5), (12, 20)], turns), LINE)
    return g.polyline(rotate_points([(7, 15), (12, 20), (17, 15)], turns), LINE)


def g_cross():
    return Glyph().capsule((6, 6), (18, 18), LINE).capsule((18, 6), (6, 18), LINE)


def g_plus():
    return Glyph().capsule((12, 5), (12, 19), LINE).capsule((5, 12), (19, 12), LINE)


def g_plus_in_box():
    g = Glyph().rect(3, 3, 21, 21, 4).rect(5, 5, 19, 19, 2, hole=True)
    return g.capsule((12, 8), (12, 16), LINE).capsule((8, 12), (16, 12), LINE)


def g_check():
    return Glyph().polyline([(5, 12.5), (10, 17.5), (19.5, 7)], LINE)


def g_question():
    g = Glyph().ring(12, 12, 9.5, LINE)
    g.arc(12, 9.6, 3.1, LINE, 180, 400)
    hook_end = polar(12, 9.6, 3.1, 400)
    g.polyline([hook_end, (12, 13.2), (12, 14.2)], LINE)
    return g.circle(12, 17.4, 1.3)


def g_sliders():
    g = Glyph()
    for y, knob in ((6.5, 15.5), (12, 8.5), (17.5, 13.5)):
        g.capsule((4, y), (20, y), LINE)
        g.circle(knob, y, 2.6)
    return g


def g_gear():
    g = Glyph()
    teeth = 8
    pts = []
    for k in range(teeth):
        base = 360.0 * k / teeth
        for da, r in ((-14, 7.2), (-9, 10), (9, 10), (14, 7.2)):
            pts.append(polar(12, 12, r, base + da))
    g.polygon(pts)
    return g.circle(12, 12, 3.2, hole=True)


def g_folder():
    outline = [(3.5, 5.5), (9.5, 5.5), (11.5, 8), (20.5, 8), (20.5, 19), (3.5, 19)]
    return Glyph().polyline(outline, LINE, closed=True)


def g_disk():
    g = Glyph().polyline([(4.5, 4.5), (16, 4.5), (19.5, 8), (19.5, 19.5), (4.5, 19.5)],
                         LINE, closed=True)
    g.polyline([(8, 4.5), (8, 9), (15, 9), (15, 4.5)], LINE)
    return g.polyline([(7.5, 19.5), (7.5, 14), (16.5, 14), (16.5, 19.5)], LINE)


def g_pedal():
    g = Glyph().capsule((3, 19.5), (21, 19.5), LINE)
    g.capsule((5, 15.5), (19, 8), 3.0)
    return g.polyline([(16, 19.5), (18.5, 11)], LINE)


def g_metronome():
    g = Glyph().polyline([(6.5, 20), (9.5, 4), (14.5, 4), (17.5, 20)], LINE, closed=True)
    return g.capsule((12, 16), (17.5, 7.5), LINE).circle(12, 16, 1.8)


def g_eject():
    return Glyph().polygon([(12, 4.5), (20, 13), (4, 13)]).rect(4, 16, 20, 19.5, 1)


def g_refresh():
    g = Glyph().arc(12, 12, 7.5, LINE, -60, 205)
    tip_at = 205
    centre = polar(12, 12, 7.5, tip_at)
    tangent = math.radians(tip_at + 90)
    radial = math.radians(tip_at)
    tx, ty = math.cos(tangent), math.sin(tangent)
    rx, ry = math.cos(radial), math.sin(radial)
    tip = (centre[0] + tx * 3.6, centre[1] + ty * 3.6)
    left = (centre[0] + rx * 3.4 - tx * 0.8, centre[1] + ry * 3.4 - ty * 0.8)
    right = (centre[0] - rx * 3.4 - tx * 0.8, centre[1] - ry * 3.4 - ty * 0.8)
    return g.polygon([tip, left, right])


def g_undo():
    g = Glyph().polyline([(9.5, 3), (5.5, 7), (9.5, 11)], LINE)
    g.capsule((5.5, 7), (13, 7), LINE)
    g.arc(13, 13, 6, LINE, -90, 90)
    return g.capsule((13, 19), (7.5, 19), LINE)


def g_tray_arrow(up):
    g = Glyph().polyline([(4.5, 14.5), (4.5, 19.5), (19.5, 19.5), (19.5, 14.5)], LINE)
    if up:
        g.capsule((12, 15.5), (12, 4), LINE)
        return g.polyline([(7.5, 8.5), (12, 4), (16.5, 8.5)], LINE)
    g.capsule((12, 4), (12, 15), LINE)
    return g.polyline([(7.5, 10.5), (12, 15), (16.5, 10.5)], LINE)


def g_archive(up):
    g = Glyph().rect(3, 4, 21, 9, 1).polyline([(4.5, 10.5), (4.5, 20), (19.5, 20), (19.5, 10.5)], LINE)
    if up:
        g.capsule((12, 17.5), (12, 12), LINE)
        return g.polyline([(9.5, 14.5), (12, 12), (14.5, 14.5)], LINE)
    g.capsule((12, 12), (12, 17.5), LINE)
    return g.polyline([(9.5, 15), (12, 17.5), (14.5, 15)], LINE)


def g_document():
    g = Glyph().polyline([(6, 3.5), (14, 3.5), (18.5, 8), (18.5, 20.5), (6, 20.5)], LINE, closed=True)
    g.polyline([(14, 3.5), (14, 8), (18.5, 8)], LINE)
    return g.capsule((9.5, 12.5), (15, 12.5), LINE).capsule((9.5, 16.5), (15, 16.5), LINE)


def g_list():
    g = Glyph()
    for y in (6.5, 12, 17.5):
        g.circle(5, y, 1.5)
        g.capsule((9, y), (20, y), LINE)
    return g


def g_globe():
    g = Glyph().ring(12, 12, 9, LINE)
    g.capsule((3.5, 12), (20.5, 12), LINE).capsule((12, 3.5), (12, 20.5), LINE)
    g.arc(12, 1.5, 13.5, 1.6, 61, 119)
    return g.arc(12, 22.5, 13.5, 1.6, 241, 299)


def g_knob():
    g = Glyph().ring(12, 12, 7.5, LINE)
    return g.capsule(polar(12, 12, 1.5, -60), polar(12, 12, 5, -60), LINE)


def g_warning():
    g = Glyph().polyline([(12, 3.5), (21, 19.5), (3, 19.5)], LINE, closed=True)
    return g.capsule((12, 9), (12, 13.5), LINE).circle(12, 16.5, 1.25)


def g_chain_start():
    return Glyph().ring(6.5, 12, 3, LINE).capsule((10.5, 12), (20, 12), LINE)


def g_dot_ring():
    return Glyph().ring(12, 12, 7, LINE).circle(12, 12, 2.5)


# Generic placeholders, told apart by shape so that a wrong id is visible.
def g_generic(index):
    kind = index % 6
    g = Glyph()
    if kind == 0:
        return g.ring(12, 12, 7.5, LINE)
    if kind == 1:
        return g.rect(4.5, 4.5, 19.5, 19.5, 2).rect(6.5, 6.5, 17.5, 17.5, 0.5, hole=True)
    if kind == 2:
        return g.polyline([(12, 3.5), (20.5, 12), (12, 20.5), (3.5, 12)], LINE, closed=True)
    if kind == 3:
        return g.polyline([(12, 4), (20, 19), (4, 19)], LINE, closed=True)
    if kind == 4:
        return g.polyline([polar(12, 12, 8.5, 30 + 60 * k) for k in range(6)], LINE, closed=True)
    return g.circle(12, 12, 6)


def update_icon():
    """The update icon: a downward arrow into a tray inside a circle."""
    g = Glyph().ring(32, 32, 27, 4)
    g.capsule((32, 14), (32, 36), 4.5)
    g.polyline([(22.5, 27.5), (32, 37), (41.5, 27.5)], 4.5)
    g.polyline([(18.5, 37), (18.5, 45.5), (45.5, 45.5), (45.5, 37)], 4.5)
    return svg_document(64, 64, [black_path(g)])


def tuner_dial_svg():
    """Background of the tuner: a scale of fifteen ticks on an arc with a needle."""
    cx, cy = 32.0, 37.0
    g = Glyph().arc(cx, cy, 24, 1.5, 200, 340)
    for k in range(15):
        a = 200 + 10 * k
        outer = 31.5 if k == 7 else 30.0
        g.capsule(polar(cx, cy, 26.5, a), polar(cx, cy, outer, a), 1.5)
    g.capsule((cx, cy), polar(cx, cy, 20, 270), 1.5)
    g.circle(cx, cy, 2.5)
    return svg_document(64, 40, [black_path(g)])


def svg_fill_only():
    """Every element with fill "#000000" and no stroke attribute."""
    return svg_document(24, 24, [
        '<rect x="4" y="4" width="16" height="16" rx="3" fill="#000000"/>',
        '<circle cx="12" cy="12" r="4" fill="#000000"/>',
    ])


def svg_fill_without_attribute():
    """Elements without a fill attribute, so they draw black by default."""
    return svg_document(24, 24, [
        '<path d="M12 3L21 12L12 21L3 12Z"/>',
        '<circle cx="12" cy="12" r="3"/>',
    ])


def svg_fill_and_red_stroke():
    """Elements filled "#000000" and outlined "#FF0000"."""
    return svg_document(24, 24, [
        '<rect x="4" y="4" width="16" height="16" rx="2" fill="#000000" stroke="#FF0000" stroke-width="1.5"/>',
        '<path d="M12 6L18 12L12 18L6 12Z" fill="#000000" stroke="#FF0000" stroke-width="1.5"/>',
    ])


# Which glyph each icon id draws: (builder, file name).
ICONS = {
    1: (g_dot_ring, "disabled"),
    2: (lambda: g_chevron(0), "next-patch"),
    3: (lambda: g_chevron(2), "prev-patch"),
    4: (lambda: g_arrow(2), "back"),
    5: (lambda: g_arrow(2), "browser-back"),
    6: (lambda: g_arrow(0), "browser-forward"),
    8: (g_cross, "cross"),
    9: (g_plus_in_box, "add-placeholder"),
    10: (g_pedal, "expression-pedal"),
    12: (g_folder, "browse"),
    13: (g_question, "help"),
    15: (g_list, "patch-list"),
    20: (g_gear, "options"),
    21: (g_sliders, "effect-properties"),
    22: (lambda: g_chevron(1), "chevron-down"),
    23: (lambda: g_chevron(3), "chevron-up"),
    24: (g_disk, "save"),
    25: (g_gear, "options-ribbon"),
    28: (g_plus, "add"),
    31: (lambda: g_arrow_from_bar(0), "arrow-down-from-top"),
    32: (lambda: g_arrow_from_bar(1), "arrow-left-from-right"),
    33: (lambda: g_arrow_from_bar(3), "arrow-right-from-left"),
    34: (lambda: g_arrow_from_bar(2), "arrow-up-from-bottom"),
    35: (g_metronome, "tap-tempo"),
    101: (g_chain_start, "chain-start"),
    103: (lambda: g_arrow(0), "chain-end"),
    106: (lambda: g_archive(False), "backup-create"),
    111: (g_knob, "editor-mode"),
    113: (g_globe, "online-mode"),
    116: (g_document, "patch"),
    117: (g_eject, "eject"),
    121: (lambda: g_tray_arrow(False), "install"),
    125: (lambda: g_arrow(2), "ribbon-back"),
    129: (lambda: g_arrow(0), "ribbon-forward"),
    131: (g_refresh, "refresh"),
    140: (g_question, "template-help"),
    141: (g_refresh, "rescan"),
    142: (lambda: g_archive(True), "backup-restore"),
    143: (g_undo, "revert"),
    145: (g_check, "apply"),
    151: (g_metronome, "ribbon-tap-tempo"),
    156: (g_warning, "status"),
}

DRAWN_SVGS = {
    16: (update_icon, "update"),
    39: (tuner_dial_svg, "tuner-dial"),
    150: (svg_fill_only, "test-fill-black"),
    152: (svg_fill_without_attribute, "test-fill-missing"),
    155: (svg_fill_and_red_stroke, "test-fill-black-stroke-red"),
}


def icon_entry(rid):
    if rid in DRAWN_SVGS:
        builder, name = DRAWN_SVGS[rid]
        return name, builder
    if rid in ICONS:
        make, name = ICONS[rid]
        return name, (lambda: glyph_svg(make()))
    return "icon", (lambda: glyph_svg(g_generic(rid)))


# ---------------------------------------------------------------------------
# Pictures
# ---------------------------------------------------------------------------

NAVY = rgb("#1B2440")
INK = rgb("#1F2A4F")
TEAL = rgb("#2BB3A3")
AMBER = rgb("#F2A541")
CORAL = rgb("#E8604C")
SLATE = rgb("#5A6172")
WHITE = rgb("#FFFFFF")
BLACK = rgb("#000000")


def sd_scaled(shape, k):
    """The shape drawn k times as large."""
    f, b = shape
    return (lambda x, y: f(x / k, y / k) * k), (b[0] * k, b[1] * k, b[2] * k,
                                                 b[3] * k)


class ScaledCanvas:
    """Draws a design made for a canvas of one size onto a canvas of another:
    shapes, colour functions and soft edges are scaled by k. With k = 1 every
    distance is computed exactly as on the plain canvas."""

    def __init__(self, canvas, k):
        self.canvas = canvas
        self.k = k

    def draw(self, shape, colour, soft=1.0):
        k = self.k
        if callable(colour):
            design_colour = colour

            def colour(x, y):
                return design_colour(x / k, y / k)
        # An edge never gets sharper than one pixel, however small the copy.
        self.canvas.draw(sd_scaled(shape, k), colour, soft=max(1.0, soft * k))


APP_PICTURE_DESIGN_SIZE = 128


def app_picture(size=APP_PICTURE_DESIGN_SIZE):
    """The application picture: a knob inside a rounded square, ringed by a
    level arc, on a deep blue ground. The embedded resource is 128 pixels
    across; the desktop icons are the same drawing at their own sizes."""
    canvas = Canvas(size, size, scale=4)
    c = ScaledCanvas(canvas, size / float(APP_PICTURE_DESIGN_SIZE))
    body = sd_round_rect(8, 6, 120, 118, 26)
    c.draw(sd_translate(body, 0, 4), with_alpha(BLACK, 0.32), soft=5.0)

    top_left, bottom_right = rgb("#3D5598"), rgb("#141A35")

    def ground(x, y):
        return mix(top_left, bottom_right, clamp01(((x - 8) + (y - 6)) / 224.0))

    c.draw(body, ground)
    # A faint light along the upper rim gives the square some depth.
    rim = (lambda x, y: abs(body[0](x, y) + 1.2) - 0.8, body[1])
    c.draw(rim, lambda x, y: with_alpha(WHITE, 0.16 * clamp01((70 - y) / 64.0)))

    cx, cy = 64.0, 63.0
    c.draw(sd_arc(cx, cy, 39, 7, 135, 405), with_alpha(WHITE, 0.13))
    warm, hot = rgb("#FFC35C"), rgb("#FF5F52")

    def level(x, y):
        a = (math.degrees(math.atan2(y - cy, x - cx)) - 135.0) % 360.0
        return mix(warm, hot, clamp01(a / 195.0))

    c.draw(sd_arc(cx, cy, 39, 7, 135, 330), level)
    c.draw(sd_circle(cx, cy + 3.5, 26), with_alpha(BLACK, 0.45), soft=4.0)
    outer_face = vertical(rgb("#F5F7FB"), rgb("#AEB7C7"), cy - 25, cy + 25)
    inner_face = vertical(rgb("#D9DEE7"), rgb("#F6F7FA"), cy - 20, cy + 20)
    c.draw(sd_circle(cx, cy, 25.5), outer_face)
    c.draw(sd_circle(cx, cy, 20.5), inner_face)
    tip = polar(cx, cy, 16, 330)
    start = polar(cx, cy, 6.5, 330)
    c.draw(sd_capsule(start[0], start[1], tip[0], tip[1], 5), INK)
    return canvas.png()


def knob_strip():
    """127 frames of 53 x 53 pixels, one above the other, turning from -135 to
    +135 degrees."""
    size, frames = 53, 127
    base = Canvas(size, size)
    cx = cy = size / 2.0
    base.draw(sd_ring(cx, cy, 22.5, 2.5), with_alpha(SLATE, 0.6))
    base.draw(sd_circle(cx, cy + 1.5, 18), with_alpha(BLACK, 0.35), soft=2.5)
    face = vertical(rgb("#535B6C"), rgb("#262B36"), cy - 17, cy + 17)
    base.draw(sd_circle(cx, cy, 17.5), face)
    strip = Canvas(size, size * frames)
    for i in range(frames):
        strip.blit(base, 0, i * size)
        angle = -225.0 + 270.0 * i / (frames - 1)  # screen degrees, 0 = right
        top = i * size
        a = polar(cx, top + cy, 6, angle)
        b = polar(cx, top + cy, 14.5, angle)
        strip.draw(sd_capsule(a[0], a[1], b[0], b[1], 3), WHITE)
    return strip.png()


def indicator(on):
    c = Canvas(20, 20)
    if on:
        c.draw(sd_circle(10, 10, 7.5), with_alpha(rgb("#FF4A3D"), 0.35), soft=3.0)
        c.draw(sd_circle(10, 10, 5.5), rgb("#F23B2F"))
        c.draw(sd_circle(9, 8.6, 2), with_alpha(WHITE, 0.5))
    else:
        c.draw(sd_circle(10, 10, 5.5), rgb("#4B505B"))
        c.draw(sd_ring(10, 10, 5, 1), with_alpha(BLACK, 0.35))
    return c.png()


def on_off_button():
    """Two 40 x 30 frames: on above off."""
    c = Canvas(40, 60)
    for frame, lit in ((0, True), (1, False)):
        top = frame * 30
        c.draw(sd_round_rect(3, top + 3, 37, top + 27, 6), rgb("#2A2F3A"))
        c.draw(sd_round_rect(4, top + 4, 36, top + 15, 5), with_alpha(WHITE, 0.06))
        if lit:
            c.draw(sd_circle(20, top + 15, 7), with_alpha(AMBER, 0.45), soft=3.0)
            c.draw(sd_circle(20, top + 15, 4.5), AMBER)
        else:
            c.draw(sd_circle(20, top + 15, 4.5), rgb("#4B505B"))
    return c.png()


def switch_picture(off_on):
    """Two 194 x 50 frames: on above off. With off_on the off state is grey;
    otherwise both states are coloured (a choice between two values)."""
    c = Canvas(194, 100)
    for frame, on in ((0, True), (1, False)):
        top = frame * 50
        track = TEAL if (on or not off_on) else rgb("#8A909C")
        c.draw(sd_round_rect(22, top + 10, 172, top + 40, 15), track)
        knob_x = 157 if on else 37
        c.draw(sd_circle(knob_x, top + 26.5, 12.5), with_alpha(BLACK, 0.3), soft=2.5)
        c.draw(sd_circle(knob_x, top + 25, 12), WHITE)
    return c.png()


def placeholder_square(size, ground, mark):
    c = Canvas(size, size)
    c.draw(sd_round_rect(0, 0, size, size, size * 0.12), ground)
    c.draw(sd_ring(size / 2.0, size / 2.0, size * 0.22, size * 0.06), mark)
    return c.png()


def avatar():
    c = Canvas(96, 96)
    c.fill_rows(lambda x, y: rgb("#C9CED6"))
    figure = rgb("#F4F5F7")
    c.draw(sd_circle(48, 37, 16), figure)
    c.draw(sd_intersect(sd_circle(48, 100, 33), sd_round_rect(0, 0, 96, 96, 0)), figure)
    return c.png()


def product_picture(accent, waves):
    c = Canvas(96, 96)
    c.draw(sd_round_rect(4, 4, 92, 92, 18), vertical(accent, mix(accent, NAVY, 0.55), 4, 92))
    if waves:
        for k in range(3):
            c.draw(sd_arc(48, 48, 12 + 9 * k, 4, 300, 420), with_alpha(WHITE, 0.95 - 0.2 * k))
        c.draw(sd_circle(48, 48, 6), WHITE)
    else:
        c.draw(sd_circle(48, 48, 24), with_alpha(WHITE, 0.95))
        a = polar(48, 48, 7, -60)
        b = polar(48, 48, 19, -60)
        c.draw(sd_capsule(a[0], a[1], b[0], b[1], 5), accent)
    return c.png()


def card_picture(width, height, number, count, accent):
    """A light page with a card and a row of dots marking which of `count` it is."""
    c = Canvas(width, height)
    c.fill_rows(vertical(rgb("#EEF1F6"), rgb("#DCE1EA"), 0, height))
    m = min(width, height)
    card = sd_round_rect(width * 0.1, height * 0.1, width * 0.9, height * 0.78, m * 0.04)
    c.draw(sd_translate(card, 0, 3), with_alpha(BLACK, 0.18), soft=5.0)
    c.draw(card, WHITE)
    c.draw(sd_circle(width * 0.5, height * 0.44, m * 0.13), accent)
    spacing = min(22.0, width * 0.7 / count)
    left = width / 2.0 - spacing * (count - 1) / 2.0
    dot = max(2.5, min(m * 0.022, spacing * 0.24))
    for k in range(count):
        r = dot * 1.4 if k == number else dot
        c.draw(sd_circle(left + spacing * k, height * 0.88, r),
               accent if k == number else with_alpha(SLATE, 0.45))
    return c.png()


def banner():
    w, h = 486, 120
    c = Canvas(w, h)
    c.fill_rows(vertical(rgb("#2C3E78"), rgb("#141A35"), 0, h))

    def wave(amp, period, phase, y0):
        def f(x, y):
            t = 2.0 * math.pi * x / period + phase
            slope = amp * 2.0 * math.pi / period * math.cos(t)
            return abs(y - (y0 + amp * math.sin(t))) / math.sqrt(1.0 + slope * slope) - 1.25
        return f, (0, y0 - amp - 2, w, y0 + amp + 2)

    c.draw(wave(18, 160, 0.0, 62), with_alpha(TEAL, 0.9))
    c.draw(wave(11, 110, 1.3, 66), with_alpha(AMBER, 0.8))
    c.draw(wave(6, 70, 2.1, 58), with_alpha(WHITE, 0.35))
    return c.png()


def flat_bar(width, height, colour):
    c = Canvas(width, height)
    c.draw(sd_round_rect(0, 0, width, height, height / 2.0), colour)
    c.draw(sd_circle(height / 2.0, height / 2.0, height * 0.28), with_alpha(WHITE, 0.9))
    return c.png()


PEDAL_COLOURS = ["#C8453B", "#3A6FB0", "#2E8C6A", "#D08A2E", "#6A4FA3",
                 "#3B8A9E", "#9E3B6E", "#5C6B2E", "#B0563A", "#2E5C8C",
                 "#8C2E2E", "#4A4A58", "#2E7A8C", "#7A5C2E", "#5A3A8C"]


def pedal_picture(index):
    """A pedal seen from above: body, knobs, a display on the larger models and
    a footswitch. Each model gets its own colour and knob count."""
    size = 160
    c = Canvas(size, size)
    colour = rgb(PEDAL_COLOURS[index % len(PEDAL_COLOURS)])
    wide = index < 8
    x0, x1 = (18, 142) if wide else (38, 122)
    body = sd_round_rect(x0, 14, x1, 148, 12)
    c.draw(sd_translate(body, 0, 3), with_alpha(BLACK, 0.3), soft=4.0)
    c.draw(body, vertical(mix(colour, WHITE, 0.2), mix(colour, BLACK, 0.25), 14, 148))
    knobs = 2 + index % (3 if wide else 2)
    span = (x1 - x0) - 36
    for k in range(knobs):
        kx = x0 + 18 + span * k / max(1, knobs - 1)
        c.draw(sd_circle(kx, 38, 8.5), rgb("#22252C"))
        a = polar(kx, 38, 2, -120 + 40 * k)
        b = polar(kx, 38, 6.5, -120 + 40 * k)
        c.draw(sd_capsule(a[0], a[1], b[0], b[1], 2), WHITE)
    if wide:
        c.draw(sd_round_rect(x0 + 22, 60, x1 - 22, 84, 3), rgb("#101318"))
        c.draw(sd_round_rect(x0 + 26, 64, x1 - 26, 80, 2), with_alpha(TEAL, 0.6))
    c.draw(sd_circle((x0 + x1) / 2.0, 118, 14), rgb("#B9BFCA"))
    c.draw(sd_circle((x0 + x1) / 2.0, 118, 9), rgb("#8F96A3"))
    return c.png()


# ---------------------------------------------------------------------------
# Archives and documents
# ---------------------------------------------------------------------------

ZIP_TIME = (1980, 1, 1, 0, 0, 0)


def make_zip(entries):
    """entries: (name, bytes, compress). Fixed times and attributes keep the
    archive the same from run to run."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as archive:
        for name, data, compress in entries:
            info = zipfile.ZipInfo(name, date_time=ZIP_TIME)
            info.compress_type = zipfile.ZIP_DEFLATED if compress else zipfile.ZIP_STORED
            info.create_system = 3
            info.external_attr = 0o100644 << 16  # a regular file, rw-r--r--
            archive.writestr(info, data, compresslevel=9 if compress else None)
    return buffer.getvalue()


XML_HEADER = '<?xml version="1.0" encoding="UTF-8"?>\n'


def effects_catalogue():
    return (XML_HEADER + "<effects/>\n").encode("utf-8")


def module_list():
    return (json.dumps({"vdl_url": "", "models": []}, indent=2) + "\n").encode("utf-8")


OFFLINE_PAGE = """<!DOCTYPE html>
<html>
<head>
<meta charset="utf-8">
<meta http-equiv="X-UA-Compatible" content="IE=11">
<title>No internet connection</title>
<style>
html, body { height: 100%; margin: 0; }
body {
  background: #f1f1f1;
  color: #101010;
  font-family: Helvetica, Arial, sans-serif;
  display: flex;
  align-items: center;
  justify-content: center;
}
.content { text-align: center; max-width: 520px; padding: 20px; }
.button {
  display: block;
  width: 200px;
  margin: 30px auto 0 auto;
  padding: 15px 20px 16px;
  border: 1px solid #c8c9cb;
  border-radius: 6px;
  font-size: 20px;
  cursor: pointer;
  color: inherit;
  text-decoration: none;
}
</style>
</head>
<body>
<div class="content">
<h1>No internet connection</h1>
<p>You appear to be offline. An internet connection is required to connect to the Corvane Online Service.</p>
<a class="button" href="__URL_PLACEHOLDER__">Try again</a>
</div>
</body>
</html>
"""


def offline_page():
    return OFFLINE_PAGE.encode("utf-8")


# ---------------------------------------------------------------------------
# The table
# ---------------------------------------------------------------------------


def kept():
    """Builder for a hand-made file: the script leaves it as it is."""
    return None


def build_table():
    table = {}

    def put(rid, folder, name, extension, builder):
        assert rid not in table, rid
        table[rid] = ("%s/%s/%03d-%s.%s" % (FILES_DIR, folder, rid, name, extension), builder)

    for rid in list(range(1, 40)) + list(range(99, 157)):
        name, builder = icon_entry(rid)
        put(rid, "svg", name, "svg", builder)

    # The classic catalogues and their pictures come from make_classic_catalogues.py.
    put(40, "zip", "effect-pictures", "zip", kept)
    put(41, "xml", "effects-1on", "xml", kept)
    put(42, "xml", "effects-unused", "xml", effects_catalogue)
    put(43, "xml", "effects-zivuvozoru", "xml", kept)
    # The built-in description lists come from tools/factory_set (the factory set of the pedals).
    for rid, models in ((44, "r1ad"), (45, "d1uva"), (46, "z1ed-v1id-iv"), (47, "z1are-d1adu-z")):
        put(rid, "xml", "descriptions-" + models, "xml", kept)
    for rid, name in ((48, "modules-a"), (49, "modules-b")):
        put(rid, "json", name, "json", module_list)
    # The n/FOUR family's library, pictures, modules and catalogue come from make_zxn_catalogue.py.
    put(50, "json", "modules-nfour", "json", kept)
    put(51, "zip", "nfour-effect-pictures", "zip", kept)
    put(52, "zip", "nfour-effect-modules", "zip", kept)
    put(53, "xml", "effects-nfour", "xml", kept)

    put(54, "png", "knob-strip", "png", knob_strip)
    put(55, "png", "indicator-off", "png", lambda: indicator(False))
    put(56, "png", "indicator-on", "png", lambda: indicator(True))
    put(57, "png", "on-off-button", "png", on_off_button)
    put(58, "png", "switch-off-on", "png", lambda: switch_picture(True))
    put(59, "png", "switch-two-values", "png", lambda: switch_picture(False))
    put(60, "png", "unused-square", "png",
        lambda: placeholder_square(128, rgb("#C9CED6"), with_alpha(SLATE, 0.8)))
    put(61, "png", "default-avatar", "png", avatar)
    for step, rid in enumerate((62, 63, 64, 67)):
        put(rid, "png", "start-step-%d" % (step + 1), "png",
            lambda step=step: card_picture(300, 200, step, 4, TEAL))
    put(65, "png", "promotion-a", "png", lambda: product_picture(TEAL, False))
    put(66, "png", "promotion-b", "png", lambda: product_picture(CORAL, True))
    put(68, "png", "application", "png", app_picture)
    put(69, "png", "info-banner", "png", banner)
    put(70, "png", "unused-bar-a", "png", lambda: flat_bar(200, 44, TEAL))
    put(71, "png", "unused-bar-b", "png", lambda: flat_bar(200, 44, AMBER))
    for index, rid in enumerate(range(72, 87)):
        put(rid, "png", "pedal-%02d" % (index + 1), "png", lambda index=index: pedal_picture(index))
    for page, rid in enumerate(range(87, 99)):
        put(rid, "png", "guide-page-%02d" % (page + 1), "png",
            lambda page=page: card_picture(620, 360, page, 12, AMBER))
    put(157, "html", "offline", "html", offline_page)

    missing = [rid for rid in range(FIRST_ID, LAST_ID + 1) if rid not in table]
    assert not missing, missing
    assert set(table) == set(range(FIRST_ID, LAST_ID + 1))
    return table


def write_if_changed(path, data):
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return False
    except FileNotFoundError:
        pass
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    return True


# ---------------------------------------------------------------------------
# Desktop icons
#
# The application picture at the sizes of the desktop's icon theme, laid out
# as they are installed (cmake --install puts packaging/icons/hicolor under
# share/icons). The name is the program's desktop id (packaging/).
# ---------------------------------------------------------------------------

ICONS_DIR = os.path.join(HERE, os.pardir, "packaging", "icons", "hicolor")
ICON_NAME = "org.corvane.Vora"
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)


def write_icons():
    changed = 0
    for size in ICON_SIZES:
        path = os.path.join(ICONS_DIR, "%dx%d" % (size, size), "apps", ICON_NAME + ".png")
        if write_if_changed(os.path.normpath(path), app_picture(size)):
            changed += 1
    return changed


def main():
    table = build_table()
    changed = 0
    for rid in sorted(table):
        relative, builder = table[rid]
        path = os.path.join(HERE, relative)
        if builder is kept:
            if not os.path.isfile(path):
                sys.exit("resource %d: hand-made file %s is missing" % (rid, relative))
            continue
        if write_if_changed(path, builder()):
            changed += 1

    lines = ["# id\tfile relative to resources/ (ids 1 to 157, each once, in order)"]
    lines += ["%d\t%s" % (rid, table[rid][0]) for rid in sorted(table)]
    if write_if_changed(os.path.join(HERE, TABLE_NAME), ("\n".join(lines) + "\n").encode("utf-8")):
        changed += 1

    changed += write_icons()

    named = {os.path.normpath(os.path.join(HERE, rel)) for rel, _ in table.values()}
    for root, _, names in os.walk(os.path.join(HERE, FILES_DIR)):
        for name in names:
            path = os.path.normpath(os.path.join(root, name))
            if path not in named:
                print("not in the table: %s" % os.path.relpath(path, HERE))
    print("%d resources, %d files written" % (len(table), changed))


if __name__ == "__main__":
    main()
