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

The icons and pictures that the program shows are its own artwork, drawn
here: the application picture (68), the icons, the pictures of the welcome
view (the start steps 62 to 67, the backdrop 69, one picture of each
supported pedal model 72 to 86) and the pages of the quick-start guide (87 to
98). A small stroke font below puts names on them. Ids that nothing shows
keep placeholders of the right kind and size. The application picture is also
written as the desktop icons, at the icon theme's sizes, under
packaging/icons/. Drawing everything takes a minute or two.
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
    """A globe: outline, equator, one meridian and two parallels."""
    g = Glyph().ring(12, 12, 9, LINE)
    g.capsule((3.5, 12), (20.5, 12), LINE)
    meridian = [(12 + 4 * math.cos(math.radians(a)), 12 + 9 * math.sin(math.radians(a)))
                for a in range(0, 360, 15)]
    g.polyline(meridian, 1.6, closed=True)
    for y in (7.2, 16.8):
        half = math.sqrt(9 * 9 - (y - 12) ** 2) - 1.4
        g.capsule((12 - half, y), (12 + half, y), 1.6)
    return g


def g_knob():
    g = Glyph().ring(12, 12, 7.5, LINE)
    return g.capsule(polar(12, 12, 1.5, -60), polar(12, 12, 5, -60), LINE)


def g_chain_start():
    return Glyph().ring(6.5, 12, 3, LINE).capsule((10.5, 12), (20, 12), LINE)


def g_dot_ring():
    return Glyph().ring(12, 12, 7, LINE).circle(12, 12, 2.5)


def g_clear_patch():
    """A page crossed out."""
    g = Glyph().polyline([(6, 3.5), (14, 3.5), (18.5, 8), (18.5, 20.5), (6, 20.5)], LINE, closed=True)
    g.polyline([(14, 3.5), (14, 8), (18.5, 8)], LINE)
    return g.capsule((9.5, 11.5), (15, 17), LINE).capsule((15, 11.5), (9.5, 17), LINE)


def g_copy():
    """Two sheets, the one behind showing only where the front one leaves it bare."""
    g = Glyph().polyline([(9.5, 9), (20, 9), (20, 20.5), (9.5, 20.5)], LINE, closed=True)
    return g.polyline([(6.5, 15), (4, 15), (4, 3.5), (14.5, 3.5), (14.5, 6)], LINE)


def g_scissors():
    """Scissors standing on their finger rings, the blades crossed above."""
    g = Glyph()
    for ring_x, tip_x in ((7, 16.5), (17, 7.5)):
        g.ring(ring_x, 17.5, 2.75, LINE)
        # The blade starts on the ring's centre line so that its rounded end stays out of the hole.
        angle = math.degrees(math.atan2(3.5 - 17.5, tip_x - ring_x))
        g.capsule(polar(ring_x, 17.5, 2.75, angle), (tip_x, 3.5), LINE)
    return g


def g_page_with_arrow(outward):
    """A page with an arrow leaving it or coming into it.

    Outward, the page stands on the left and the arrow leaves it through its
    right edge; inward, the page stands on the right and the arrow comes in
    through its left edge. The edge is broken where the arrow passes."""
    g = Glyph()
    if outward:
        tail, tip = 8, 21
        g.polyline([(14.5, 10), (14.5, 8), (10, 3.5), (3.5, 3.5), (3.5, 20.5), (14.5, 20.5), (14.5, 16)], LINE)
        g.polyline([(10, 3.5), (10, 8), (14.5, 8)], LINE)
    else:
        tail, tip = 3, 16
        g.polyline([(9.5, 10), (9.5, 3.5), (16, 3.5), (20.5, 8), (20.5, 20.5), (9.5, 20.5), (9.5, 16)], LINE)
        g.polyline([(16, 3.5), (16, 8), (20.5, 8)], LINE)
    g.capsule((tail, 13), (tip, 13), LINE)
    return g.polyline([(tip - 3, 10), (tip, 13), (tip - 3, 16)], LINE)


def g_paste():
    """A clipboard with a sheet laid over its lower right."""
    g = Glyph().polyline([(7.5, 21), (3.5, 21), (3.5, 4.5), (17, 4.5), (17, 7)], LINE)
    g.rect(7.25, 2.5, 13.25, 6.5, 1)
    g.polyline([(10.5, 10), (20.5, 10), (20.5, 21), (10.5, 21)], LINE, closed=True)
    return g.capsule((13.5, 14), (17.5, 14), LINE).capsule((13.5, 17), (17.5, 17), LINE)


def g_share():
    """Three nodes, one passing to the other two."""
    g = Glyph().capsule((6, 12), (18, 5.5), LINE).capsule((6, 12), (18, 18.5), LINE)
    for x, y in ((6, 12), (18, 5.5), (18, 18.5)):
        g.circle(x, y, 3)
    return g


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
    """The tuner: a scale of seven ticks over an arc, with the needle in
    tune. The lines are as heavy as the other icons' at a toolbar's size."""
    cx, cy = 32.0, 34.5
    g = Glyph().arc(cx, cy, 22.5, 4.0, 205, 335)
    for k in range(7):
        a = 205 + 130.0 * k / 6
        g.capsule(polar(cx, cy, 27, a), polar(cx, cy, 32.4 if k == 3 else 30.5, a), 3.2)
    g.capsule((cx, cy), polar(cx, cy, 19, 270), 4.0)
    g.circle(cx, cy, 4.5)
    return svg_document(64, 40, [black_path(g)])


def status_icon_svg():
    """The warning sign on an effect tile the pedal cannot run: a red triangle
    with a white exclamation mark, in colour so that it reads on the light
    and the dark chain alike."""
    corners = [(12, 3.2), (21.6, 19.8), (2.4, 19.8)]
    sign = Glyph().polygon(corners).polyline(corners, 2.4, closed=True)
    mark = Glyph().capsule((12, 8.6), (12, 13.4), 2.4).circle(12, 16.6, 1.35)
    return svg_document(24, 24, [
        '<path fill="#E0241B" stroke="none" d="%s"/>' % sign.d(),
        '<path fill="#FFFFFF" stroke="none" d="%s"/>' % mark.d(),
    ])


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


def empty_slot_svg():
    """The picture of a button that only keeps a slot: nothing to see. The
    one element paints neither fill nor stroke (recolouring leaves "none"
    alone) and spans the box, so the picture fits like the other icons."""
    return svg_document(24, 24, ['<rect x="0" y="0" width="24" height="24" fill="none" stroke="none"/>'])


# Which glyph each icon id draws: (builder, file name).
ICONS = {
    1: (g_dot_ring, "disabled"),
    2: (lambda: g_chevron(0), "next-patch"),
    3: (lambda: g_chevron(2), "prev-patch"),
    4: (lambda: g_arrow(2), "back"),
    5: (lambda: g_arrow(2), "browser-back"),
    6: (lambda: g_arrow(0), "browser-forward"),
    8: (g_cross, "cross"),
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
    104: (g_clear_patch, "clear-patch"),
    105: (g_copy, "copy-patch"),
    106: (lambda: g_archive(False), "backup-create"),
    107: (g_scissors, "cut-patch"),
    111: (g_knob, "editor-mode"),
    113: (g_globe, "online-mode"),
    116: (g_document, "patch"),
    117: (g_eject, "eject"),
    118: (lambda: g_page_with_arrow(True), "export-patch"),
    119: (lambda: g_page_with_arrow(False), "import-patch"),
    121: (lambda: g_tray_arrow(False), "install"),
    125: (lambda: g_arrow(2), "ribbon-back"),
    129: (lambda: g_arrow(0), "ribbon-forward"),
    131: (g_refresh, "refresh"),
    136: (g_paste, "paste-patch"),
    140: (g_question, "template-help"),
    141: (g_refresh, "rescan"),
    142: (lambda: g_archive(True), "backup-restore"),
    143: (g_undo, "revert"),
    145: (g_check, "apply"),
    151: (g_metronome, "ribbon-tap-tempo"),
    155: (g_share, "share-patch"),
}

DRAWN_SVGS = {
    9: (empty_slot_svg, "empty-slot"),
    16: (update_icon, "update"),
    39: (tuner_dial_svg, "tuner-dial"),
    156: (status_icon_svg, "status"),
    150: (svg_fill_only, "test-fill-black"),
    152: (svg_fill_without_attribute, "test-fill-missing"),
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
    +135 degrees. The knob draws a frame 6 pixels wider than its radius on
    every side while its own edge lies 2 pixels outside that radius, so the
    outer 4 pixels of a frame drawn at the knob's size are cut off: everything
    stays within about three quarters of the half frame, which a knob of
    radius 11 (the smallest the rows make) still shows whole."""
    size, frames = 53, 127
    base = Canvas(size, size)
    cx = cy = size / 2.0
    base.draw(sd_ring(cx, cy, 19.25, 2.0), with_alpha(SLATE, 0.6))
    base.draw(sd_circle(cx, cy + 1.0, 16.5), with_alpha(BLACK, 0.35), soft=2.0)
    face = vertical(rgb("#535B6C"), rgb("#262B36"), cy - 16, cy + 16)
    base.draw(sd_circle(cx, cy, 16.25), face)
    strip = Canvas(size, size * frames)
    for i in range(frames):
        strip.blit(base, 0, i * size)
        angle = -225.0 + 270.0 * i / (frames - 1)  # screen degrees, 0 = right
        top = i * size
        a = polar(cx, top + cy, 5.5, angle)
        b = polar(cx, top + cy, 13.5, angle)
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


def flat_bar(width, height, colour):
    c = Canvas(width, height)
    c.draw(sd_round_rect(0, 0, width, height, height / 2.0), colour)
    c.draw(sd_circle(height / 2.0, height / 2.0, height * 0.28), with_alpha(WHITE, 0.9))
    return c.png()


# ---------------------------------------------------------------------------
# Lettering
#
# A small stroke font, so that pictures can carry names without a font file:
# each character is a few lines and elliptic arcs in a box ten units high
# (capitals and digits from 0 to 10, small letters from 3 to 10, descenders
# to 13.5), drawn with round ends like the icons.
# ---------------------------------------------------------------------------


def arc_points(cx, cy, rx, ry, a0, a1):
    """Points along an ellipse from a0 to a1 degrees (either way round)."""
    steps = max(2, int(math.ceil(abs(a1 - a0) / 10.0)))
    out = []
    for k in range(steps + 1):
        a = math.radians(a0 + (a1 - a0) * k / steps)
        out.append((cx + rx * math.cos(a), cy + ry * math.sin(a)))
    return out


def stroke(*legs):
    """One stroke through points (x, y) and arcs (cx, cy, rx, ry, from, to)."""
    pts = []
    for leg in legs:
        pts.extend(arc_points(*leg) if len(leg) == 6 else [leg])
    return pts


def oval(cx, cy, rx, ry):
    return stroke((cx, cy, rx, ry, 0, 360))


def dot(x, y):
    return [(x, y), (x, y)]


# character: (width, strokes)
LETTERS = {
    " ": (2.6, []),
    "A": (6, [[(0, 10), (3, 0), (6, 10)], [(1.1, 6.6), (4.9, 6.6)]]),
    "B": (6, [stroke((0, 10), (0, 0), (3.2, 0), (3.2, 2.5, 2.4, 2.5, -90, 90), (0, 5)),
              stroke((0, 5), (3.4, 5), (3.4, 7.5, 2.6, 2.5, -90, 90), (0, 10))]),
    "C": (5.8, [stroke((3.2, 5, 3.2, 5, -45, -315))]),
    "D": (6, [stroke((0, 0), (1.5, 0), (1.5, 5, 4.5, 5, -90, 90), (0, 10), (0, 0))]),
    "E": (5.4, [[(5.4, 0), (0, 0), (0, 10), (5.4, 10)], [(0, 5), (4.6, 5)]]),
    "F": (5.2, [[(5.2, 0), (0, 0), (0, 10)], [(0, 5), (4.4, 5)]]),
    "G": (6.4, [stroke((3.2, 5, 3.2, 5, -45, -360), (3.6, 5))]),
    "H": (6, [[(0, 0), (0, 10)], [(6, 0), (6, 10)], [(0, 5), (6, 5)]]),
    "I": (0, [[(0, 0), (0, 10)]]),
    "J": (4.6, [stroke((4.6, 0), (4.6, 7.6), (2.3, 7.6, 2.3, 2.4, 0, 160))]),
    "K": (5.6, [[(0, 0), (0, 10)], [(5.4, 0), (0, 6.2)], [(1.9, 4.1), (5.6, 10)]]),
    "L": (5, [[(0, 0), (0, 10), (5, 10)]]),
    "M": (7.2, [[(0, 10), (0, 0), (3.6, 7), (7.2, 0), (7.2, 10)]]),
    "N": (6, [[(0, 10), (0, 0), (6, 10), (6, 0)]]),
    "O": (7, [oval(3.5, 5, 3.5, 5)]),
    "P": (5.6, [stroke((0, 10), (0, 0), (2.8, 0), (2.8, 2.75, 2.8, 2.75, -90, 90), (0, 5.5))]),
    "Q": (7, [oval(3.5, 5, 3.5, 5), [(4.2, 7.2), (7, 10.4)]]),
    "R": (5.8, [stroke((0, 10), (0, 0), (2.8, 0), (2.8, 2.75, 2.8, 2.75, -90, 90), (0, 5.5)),
                [(2.6, 5.5), (5.8, 10)]]),
    "S": (5.8, [stroke((2.9, 2.5, 2.8, 2.5, -25, -270), (2.9, 7.5, 2.9, 2.5, -90, 155))]),
    "T": (6, [[(0, 0), (6, 0)], [(3, 0), (3, 10)]]),
    "U": (6, [stroke((0, 0), (0, 7), (3, 7, 3, 3, 180, 0), (6, 0))]),
    "V": (6, [[(0, 0), (3, 10), (6, 0)]]),
    "W": (8.4, [[(0, 0), (2.1, 10), (4.2, 2.2), (6.3, 10), (8.4, 0)]]),
    "X": (6, [[(0, 0), (6, 10)], [(6, 0), (0, 10)]]),
    "Y": (6, [[(0, 0), (3, 5.2), (6, 0)], [(3, 5.2), (3, 10)]]),
    "Z": (6, [[(0, 0), (6, 0), (0, 10), (6, 10)]]),
    "a": (5.6, [oval(2.8, 6.5, 2.8, 3.5), [(5.6, 3), (5.6, 10)]]),
    "b": (5.6, [[(0, 0), (0, 10)], oval(2.8, 6.5, 2.8, 3.5)]),
    "c": (5.2, [stroke((2.9, 6.5, 2.9, 3.5, -45, -315))]),
    "d": (5.6, [oval(2.8, 6.5, 2.8, 3.5), [(5.6, 0), (5.6, 10)]]),
    "e": (5.6, [stroke((0.1, 6.6), (5.6, 6.6), (2.8, 6.5, 2.8, 3.5, 0, -315))]),
    "f": (4.4, [stroke((1.6, 10), (1.6, 2.6), (3.6, 2.6, 2.0, 2.3, 180, 300)), [(0, 4), (4.2, 4)]]),
    "g": (5.6, [oval(2.8, 6.5, 2.8, 3.5), stroke((5.6, 3), (5.6, 11), (2.8, 11, 2.8, 2.4, 0, 160))]),
    "h": (5.6, [[(0, 0), (0, 10)], stroke((0, 6.4), (2.8, 6.2, 2.8, 3.2, 180, 360), (5.6, 10))]),
    "i": (0, [[(0, 3.2), (0, 10)], dot(0, 0.6)]),
    "j": (2.2, [stroke((2.2, 3.2), (2.2, 11.4), (0.4, 11.4, 1.8, 2.1, 0, 130)), dot(2.2, 0.6)]),
    "k": (5, [[(0, 0), (0, 10)], [(4.8, 3), (0, 7.2)], [(1.7, 5.9), (5, 10)]]),
    "l": (0, [[(0, 0), (0, 10)]]),
    "m": (8.4, [[(0, 3), (0, 10)], stroke((0, 5.8), (2.1, 5.6, 2.1, 2.6, 180, 360), (4.2, 10)),
                stroke((4.2, 5.6), (6.3, 5.6, 2.1, 2.6, 180, 360), (8.4, 10))]),
    "n": (5.6, [[(0, 3), (0, 10)], stroke((0, 6.4), (2.8, 6.2, 2.8, 3.2, 180, 360), (5.6, 10))]),
    "o": (5.8, [oval(2.9, 6.5, 2.9, 3.5)]),
    "p": (5.6, [[(0, 3), (0, 13.5)], oval(2.8, 6.5, 2.8, 3.5)]),
    "q": (5.6, [oval(2.8, 6.5, 2.8, 3.5), [(5.6, 3), (5.6, 13.5)]]),
    "r": (4.4, [[(0, 3), (0, 10)], stroke((0, 6.6), (3.6, 6.6, 3.6, 3.6, 180, 285))]),
    "s": (5, [stroke((2.5, 4.75, 2.4, 1.75, -30, -270), (2.5, 8.25, 2.5, 1.75, -90, 150))]),
    "t": (4.2, [stroke((1.6, 0.6), (1.6, 8.4), (3.6, 8.4, 2.0, 1.6, 180, 80)), [(0, 3.2), (4.2, 3.2)]]),
    "u": (5.6, [stroke((0, 3), (0, 6.8), (2.8, 6.8, 2.8, 3.2, 180, 0)), [(5.6, 3), (5.6, 10)]]),
    "v": (5.6, [[(0, 3), (2.8, 10), (5.6, 3)]]),
    "w": (8, [[(0, 3), (2, 10), (4, 4.6), (6, 10), (8, 3)]]),
    "x": (5.4, [[(0, 3), (5.4, 10)], [(5.4, 3), (0, 10)]]),
    "y": (5.6, [[(0, 3), (2.9, 10)], [(5.6, 3), (1.6, 13.5)]]),
    "z": (5.2, [[(0, 3), (5.2, 3), (0, 10), (5.2, 10)]]),
    "0": (5.8, [oval(2.9, 5, 2.9, 5)]),
    "1": (3, [[(0, 2.2), (3, 0), (3, 10)]]),
    "2": (5.8, [stroke((2.9, 3, 2.9, 3, 200, 375), (0, 10), (5.8, 10))]),
    "3": (5.6, [stroke((2.8, 2.5, 2.6, 2.5, 205, 450), (2.8, 7.5, 2.9, 2.5, -90, 155))]),
    "4": (6, [[(4.6, 10), (4.6, 0), (0, 7), (6, 7)]]),
    "5": (5.6, [stroke((5.3, 0), (0.6, 0), (0.2, 4.6), (2.8, 6.9, 2.8, 3.1, 230, 510))]),
    "6": (5.8, [oval(2.9, 7, 2.9, 3), stroke((5.6, 7.2, 5.6, 7, 180, 250))]),
    "7": (5.6, [[(0, 0), (5.6, 0), (1.8, 10)]]),
    "8": (5.8, [oval(2.9, 2.6, 2.5, 2.6), oval(2.9, 7.4, 2.9, 2.6)]),
    "9": (5.8, [oval(2.9, 3, 2.9, 3), stroke((0.2, 2.8, 5.6, 7, 0, 70))]),
    "-": (3.4, [[(0, 6), (3.4, 6)]]),
    ".": (0, [dot(0, 10)]),
    ",": (0.8, [[(0.8, 9.4), (0, 11.6)]]),
    ":": (0, [dot(0, 4.4), dot(0, 10)]),
    "/": (4.2, [[(0, 10.6), (4.2, -0.6)]]),
    "'": (0, [[(0, 0), (0, 2.8)]]),
    "!": (0, [[(0, 0), (0, 6.8)], dot(0, 10)]),
    "(": (1.8, [stroke((4.6, 5, 4.6, 6.4, 130, 230))]),
    ")": (1.8, [stroke((-2.8, 5, 4.6, 6.4, -50, 50))]),
    "+": (5, [[(0, 5.5), (5, 5.5)], [(2.5, 3), (2.5, 8)]]),
}

LETTER_GAP = 2.2
LETTER_WEIGHT = 1.5


def sd_strokes(polylines, width):
    """Round-ended lines through each list of points, as one shape."""
    half = width / 2.0
    segs = []
    xs, ys = [], []
    for pts in polylines:
        for (ax, ay), (bx, by) in zip(pts, pts[1:]):
            vx, vy = bx - ax, by - ay
            segs.append((ax, ay, vx, vy, 1.0 / (vx * vx + vy * vy or 1e-12)))
        xs.extend(p[0] for p in pts)
        ys.extend(p[1] for p in pts)

    def f(x, y):
        best = 1e18
        for ax, ay, vx, vy, inv in segs:
            wx, wy = x - ax, y - ay
            t = (wx * vx + wy * vy) * inv
            t = 0.0 if t < 0.0 else (1.0 if t > 1.0 else t)
            dx, dy = wx - vx * t, wy - vy * t
            d = dx * dx + dy * dy
            if d < best:
                best = d
        return math.sqrt(best) - half

    return f, (min(xs) - half, min(ys) - half, max(xs) + half, max(ys) + half)


def text_width(text, size, weight=LETTER_WEIGHT):
    """Width of the ink of a line of text whose capitals are size high."""
    units = sum(LETTERS[ch][0] + weight + LETTER_GAP for ch in text) - LETTER_GAP
    return max(0.0, units) * size / 10.0


def draw_text(c, text, x, baseline, size, colour, weight=LETTER_WEIGHT, align="left"):
    """A line of text with capitals size high standing on the baseline; x is
    the left end, the middle or the right end as align says."""
    k = size / 10.0
    width = text_width(text, size, weight)
    left = x - {"left": 0.0, "centre": width / 2.0, "right": width}[align]
    pen = weight / 2.0
    for ch in text:
        glyph_width, strokes = LETTERS[ch]
        if strokes:
            placed = [[(left + k * (pen + gx), baseline + k * (gy - 10.0)) for gx, gy in pts]
                      for pts in strokes]
            c.draw(sd_strokes(placed, weight * k), colour)
        pen += glyph_width + weight + LETTER_GAP


# ---------------------------------------------------------------------------
# Pictures of the welcome view and the quick-start guide
#
# One set of drawings (pedals, a laptop, editor panels, effect tiles, a mouse
# pointer) drawn in one palette and reused at different sizes, so that every
# picture looks like the same program and the same pedals.
# ---------------------------------------------------------------------------

PAPER = rgb("#FFFFFF")
PANEL_BAR = rgb("#EEF1F6")
RULE = rgb("#C9CFDA")
GLASS = rgb("#101318")
GRAPHITE = rgb("#2A2F3A")
METAL_LIGHT = rgb("#DDE1E8")
METAL_DARK = rgb("#8F96A3")
SELECTED_ROW = rgb("#AABFDF")
LED_RED = rgb("#F23B2F")
LED_GREEN = rgb("#37D67A")


class View:
    """Draws a design onto another surface, moved by (ox, oy) and scaled by k.
    Edges stay one pixel wide at any scale; only soft shapes (shadows, glows)
    grow and shrink with the design."""

    def __init__(self, target, k=1.0, ox=0.0, oy=0.0):
        self.target = target
        self.k = k
        self.ox = ox
        self.oy = oy

    def draw(self, shape, colour, soft=1.0):
        f, b = shape
        k, ox, oy = self.k, self.ox, self.oy
        box = (ox + b[0] * k, oy + b[1] * k, ox + b[2] * k, oy + b[3] * k)
        if callable(colour):
            design_colour = colour

            def colour(x, y):
                return design_colour((x - ox) / k, (y - oy) / k)
        moved = (lambda x, y: f((x - ox) / k, (y - oy) / k) * k), box
        self.target.draw(moved, colour, soft=max(1.0, soft * k) if soft > 1.0 else soft)


def sd_polygon(points):
    """A filled polygon (any winding, simple outline)."""
    pts = [tuple(p) for p in points]
    n = len(pts)

    def f(x, y):
        d = (x - pts[0][0]) ** 2 + (y - pts[0][1]) ** 2
        inside = False
        j = n - 1
        for i in range(n):
            xi, yi = pts[i]
            xj, yj = pts[j]
            ex, ey = xj - xi, yj - yi
            wx, wy = x - xi, y - yi
            t = clamp01((wx * ex + wy * ey) / (ex * ex + ey * ey or 1e-12))
            bx, by = wx - ex * t, wy - ey * t
            d = min(d, bx * bx + by * by)
            if (yi > y) != (yj > y) and x < xi + (y - yi) * ex / (ey or 1e-12):
                inside = not inside
            j = i
        return -math.sqrt(d) if inside else math.sqrt(d)

    xs = [p[0] for p in pts]
    ys = [p[1] for p in pts]
    return f, (min(xs), min(ys), max(xs), max(ys))


def sd_grown(shape, amount):
    f, b = shape
    return (lambda x, y: f(x, y) - amount), (b[0] - amount, b[1] - amount, b[2] + amount,
                                             b[3] + amount)


def sd_outline(shape, width):
    """A band of the given width along the edge of a shape, centred on it."""
    f, b = shape
    half = width / 2.0
    return (lambda x, y: abs(f(x, y)) - half), (b[0] - half, b[1] - half, b[2] + half, b[3] + half)


def bezier(p0, p1, p2, p3, steps=32):
    out = []
    for k in range(steps + 1):
        t = k / float(steps)
        u = 1.0 - t
        out.append((u * u * u * p0[0] + 3 * u * u * t * p1[0] + 3 * u * t * t * p2[0] + t * t * t * p3[0],
                    u * u * u * p0[1] + 3 * u * u * t * p1[1] + 3 * u * t * t * p2[1] + t * t * t * p3[1]))
    return out


def dashes(points, dash, gap):
    """The dashes that a dashed pen draws along a line."""
    runs, current = [], [points[0]]
    on, left = True, dash
    for (ax, ay), (bx, by) in zip(points, points[1:]):
        length = math.hypot(bx - ax, by - ay)
        pos = 0.0
        while length - pos > left:
            pos += left
            p = (ax + (bx - ax) * pos / length, ay + (by - ay) * pos / length)
            if on:
                current.append(p)
                runs.append(current)
            current = [p]
            on = not on
            left = dash if on else gap
        left -= length - pos
        if on:
            current.append((bx, by))
    if on and len(current) > 1:
        runs.append(current)
    return runs


def shadow(c, shape, alpha=0.28, dy=2.0, soft=3.0):
    c.draw(sd_translate(shape, 0, dy), with_alpha(BLACK, alpha), soft=soft)


def arrow(c, points, colour, width=3.0, head=9.0, dashed=False):
    """A line through the points ending in an arrow head."""
    (ax, ay), (bx, by) = points[-2], points[-1]
    angle = math.atan2(by - ay, bx - ax)
    back = (bx - math.cos(angle) * head * 0.6, by - math.sin(angle) * head * 0.6)
    body = list(points[:-1]) + [back]
    lines = dashes(body, width * 2.4, width * 1.8) if dashed else [body]
    c.draw(sd_strokes(lines, width), colour)
    tip = (bx + math.cos(angle) * width * 0.3, by + math.sin(angle) * width * 0.3)
    left = (bx - math.cos(angle - 0.5) * head, by - math.sin(angle - 0.5) * head)
    right = (bx - math.cos(angle + 0.5) * head, by - math.sin(angle + 0.5) * head)
    c.draw(sd_grown(sd_polygon([tip, left, right]), width * 0.25), colour)


def pointer(c, x, y, size=1.0):
    """The mouse pointer with its tip at (x, y)."""
    outline = [(0, 0), (0, 17), (4.1, 13.3), (6.9, 19.6), (9.7, 18.4), (7.0, 12.3), (12.4, 12.3)]
    pts = [(x + px * size, y + py * size) for px, py in outline]
    shape = sd_polygon(pts)
    shadow(c, shape, 0.35, 1.5 * size, 2.0 * size)
    c.draw(sd_grown(shape, 1.1 * size), rgb("#15181E"))
    c.draw(shape, WHITE)


def text_caret(c, x, top, bottom, colour=INK):
    """The text cursor of a field (an I-beam)."""
    c.draw(sd_strokes([[(x, top), (x, bottom)], [(x - 2.5, top), (x + 2.5, top)],
                       [(x - 2.5, bottom), (x + 2.5, bottom)]], 1.4), colour)


def click_marks(c, x, y, colour=AMBER):
    """Three short rays around the place of a click."""
    for a in (200, 245, 290):
        p = polar(x, y, 7, a)
        q = polar(x, y, 13, a)
        c.draw(sd_capsule(p[0], p[1], q[0], q[1], 2.2), colour)


def glow_ring(c, shape, colour=AMBER):
    """Marks what the sentence of a picture talks about."""
    c.draw(sd_outline(sd_grown(shape, 3.5), 5.0), with_alpha(colour, 0.35), soft=3.0)
    c.draw(sd_outline(sd_grown(shape, 3.0), 2.2), colour)


def card_ground(c, width, height):
    """The light card behind the welcome view's step pictures."""
    card = sd_round_rect(0.5, 0.5, width - 0.5, height - 0.5, 10)
    c.draw(card, vertical(rgb("#F2F4F8"), rgb("#DFE4EC"), 0, height))
    c.draw(sd_outline(card, 1.0), with_alpha(SLATE, 0.25))


# Pedals ----------------------------------------------------------------------
#
# Drawn from above in a box of 120 x 60 units, the size of a row picture of
# the supported-devices list. The kind gives the shape: a processor (wide, a
# row of footswitches), a multi-effects pedal, a pedal with an expression
# treadle, a small multi-effects pedal and a single stomp box.


class PedalModel:
    def __init__(self, rid, name, kind, colour, switches, knobs):
        self.rid = rid
        self.name = name
        self.kind = kind
        self.colour = rgb(colour)
        self.switches = switches
        self.knobs = knobs


PEDAL_MODELS = [
    PedalModel(72, "V1a", "multi", "#2B6A8A", 3, 3),
    PedalModel(73, "R1ad", "compact", "#4A5A72", 2, 2),
    PedalModel(74, "R1Ov", "multi", "#3C4C86", 3, 3),
    PedalModel(75, "D1Uva", "treadle", "#2F4F6F", 2, 2),
    PedalModel(76, "V3i", "processor", "#5B4B91", 3, 5),
    PedalModel(77, "Z1u", "multi", "#2D7D68", 3, 3),
    PedalModel(78, "Z1ed", "compact", "#B7832B", 2, 2),
    PedalModel(79, "R1Uv", "multi", "#B8502C", 3, 3),
    PedalModel(80, "Z1Are", "treadle", "#7A2E4E", 2, 2),
    PedalModel(81, "V3e", "processor", "#2F6C8F", 3, 5),
    PedalModel(82, "V3Az", "processor", "#9A3432", 3, 5),
    PedalModel(83, "V5i", "processor", "#353A46", 4, 6),
    PedalModel(84, "DU-50V", "stomp", "#D9822B", 1, 3),
    PedalModel(85, "RA-60Z", "stomp", "#2F7FB8", 1, 3),
    PedalModel(86, "RU-70ROZ", "stomp", "#7C4FA8", 1, 3),
]


def pedal_model(name):
    return next(m for m in PEDAL_MODELS if m.name == name)


# kind: body, display, knob row (y, first x, last x, radius), name (x, baseline,
# size, centred), footswitch row (y, first x, last x, radius)
PEDAL_LAYOUTS = {
    "processor": ((2, 5, 118, 56), (7, 10, 39, 22), (16, 48, 112, 3.3), (7, 33, 6.4, False),
                  (47, 20, 104, 4.6)),
    "multi": ((8, 6, 112, 56), (14, 11, 50, 23), (17, 64, 98, 3.5), (14, 34, 6.4, False),
              (47, 30, 90, 4.8)),
    "treadle": ((3, 8, 83, 56), (9, 13, 41, 24), (18.5, 54, 72, 3.5), (9, 35.5, 6.4, False),
                (47.5, 25, 61, 4.8)),
    "compact": ((18, 6, 102, 56), (24, 11, 56, 23), (17, 70, 88, 3.5), (24, 34, 6.4, False),
                (47, 40, 80, 4.8)),
    "stomp": ((33, 2, 87, 58), (41, 15, 79, 25), (9, 44, 76, 3.0), (60, 33, 5.6, True),
              (47.5, 60, 60, 5.6)),
}


def knob_top(c, x, y, r, turn):
    shadow(c, sd_circle(x, y, r), 0.4, r * 0.25, max(1.0, r * 0.4))
    c.draw(sd_circle(x, y, r), vertical(rgb("#3A3F4A"), rgb("#1A1D23"), y - r, y + r))
    a = polar(x, y, r * 0.25, turn)
    b = polar(x, y, r * 0.8, turn)
    c.draw(sd_capsule(a[0], a[1], b[0], b[1], max(0.7, r * 0.28)), WHITE)


def footswitch(c, x, y, r):
    shadow(c, sd_circle(x, y, r), 0.45, r * 0.2, max(1.0, r * 0.4))
    c.draw(sd_circle(x, y, r), vertical(METAL_LIGHT, METAL_DARK, y - r, y + r))
    c.draw(sd_circle(x, y, r * 0.62), vertical(rgb("#A9B0BC"), rgb("#E4E7EC"), y - r, y + r))


def led(c, x, y, r, colour, lit=True):
    if lit:
        c.draw(sd_circle(x, y, r * 2.0), with_alpha(colour, 0.35), soft=max(1.0, r * 1.5))
        c.draw(sd_circle(x, y, r), colour)
    else:
        c.draw(sd_circle(x, y, r), rgb("#3B3F48"))


def screen(c, box, lines=None, glow=TEAL):
    """A display: dark glass with a lit screen; lines are (text, size,
    colour) drawn centred, else the screen shows two bars of text."""
    x0, y0, x1, y1 = box
    glass = sd_round_rect(x0, y0, x1, y1, min(3.0, (y1 - y0) * 0.15))
    c.draw(glass, GLASS)
    inset = max(1.2, (y1 - y0) * 0.1)
    lit = sd_round_rect(x0 + inset, y0 + inset, x1 - inset, y1 - inset, min(2.0, inset))
    c.draw(lit, vertical(mix(glow, GLASS, 0.55), mix(glow, GLASS, 0.75), y0, y1))
    if lines is None:
        h = y1 - y0
        c.draw(sd_capsule(x0 + h * 0.45, y0 + h * 0.38, x1 - h * 0.9, y0 + h * 0.38, max(0.8, h * 0.12)),
               with_alpha(mix(glow, WHITE, 0.5), 0.9))
        c.draw(sd_capsule(x0 + h * 0.45, y0 + h * 0.66, x0 + (x1 - x0) * 0.5, y0 + h * 0.66,
                          max(0.8, h * 0.1)), with_alpha(mix(glow, WHITE, 0.3), 0.7))
        return
    total = sum(size * 1.55 for _, size, _ in lines) - lines[-1][1] * 0.55
    baseline = (y0 + y1) / 2.0 - total / 2.0
    for text, size, colour in lines:
        baseline += size
        draw_text(c, text, (x0 + x1) / 2.0, baseline, size, colour, weight=1.7, align="centre")
        baseline += size * 0.55


def pedal(c, model, display_lines=None):
    """One pedal, with its model name printed on it."""
    body_box, disp, knobs, name, switches = PEDAL_LAYOUTS[model.kind]
    x0, y0, x1, y1 = body_box
    if model.kind == "treadle":
        treadle = sd_round_rect(87, 3, 117, 57, 4)
        shadow(c, treadle, 0.35, 2.0, 3.0)
        c.draw(treadle, vertical(rgb("#3A3E47"), rgb("#1C1F25"), 3, 57))
        for k in range(10):
            y = 9 + k * 4.4
            c.draw(sd_capsule(92, y, 112, y, 1.3), with_alpha(BLACK, 0.45))
            c.draw(sd_capsule(92, y + 0.9, 112, y + 0.9, 0.6), with_alpha(WHITE, 0.08))
    body = sd_round_rect(x0, y0, x1, y1, 5)
    shadow(c, body, 0.35, 2.0, 3.0)
    c.draw(body, vertical(mix(model.colour, WHITE, 0.18), mix(model.colour, BLACK, 0.28), y0, y1))
    c.draw(sd_round_rect(x0 + 1.5, y0 + 0.8, x1 - 1.5, y0 + 3.0, 1.5), with_alpha(WHITE, 0.16))
    screen(c, disp, display_lines)
    ky, kx0, kx1, kr = knobs
    for k in range(model.knobs):
        kx = kx0 + (kx1 - kx0) * k / max(1, model.knobs - 1)
        knob_top(c, kx, ky, kr, -130 + 47 * ((k * 3) % 5))
    nx, nb, ns, centred = name
    draw_text(c, model.name, nx, nb, ns, with_alpha(WHITE, 0.95), weight=1.8,
              align="centre" if centred else "left")
    sy, sx0, sx1, sr = switches
    for k in range(model.switches):
        sx = sx0 + (sx1 - sx0) * k / max(1, model.switches - 1)
        if model.kind == "stomp":
            led(c, sx, sy - sr - 3.0, 1.3, LED_RED, lit=True)
        else:
            led(c, sx, sy - sr - 3.6, 1.2, LED_RED if k == 0 else LED_GREEN, lit=k == 0)
        footswitch(c, sx, sy, sr)


def pedal_picture(model):
    c = Canvas(120, 60, scale=4)
    pedal(c, model)
    return c.png()


# Panels and controls of the program ----------------------------------------

TILE_COLOURS = {
    "Comp": "#3A8FB7", "Drive": "#E0673A", "Chorus": "#3AAE8F", "Delay": "#4A6FD0",
    "Reverb": "#7A5CC8", "Phaser": "#C8487A", "Wah": "#D9A23A", "EQ": "#5C7A8C",
    "Amp": "#B8502C", "Cab": "#6B5A48",
}


def tile(c, x, y, w, h, name, on=True, selected=False, faded=1.0):
    """An effect tile of the chain: its colour, an on/off light, a picture of
    two knobs and the effect's name."""
    colour = rgb(TILE_COLOURS[name])
    if not on:
        colour = mix(colour, rgb("#8A909C"), 0.7)
    r = h * 0.12
    body = sd_round_rect(x, y, x + w, y + h, r)
    if selected:
        glow_ring(c, body)
    shadow(c, body, 0.3 * faded, h * 0.04, max(1.5, h * 0.06))
    c.draw(body, vertical(with_alpha(mix(colour, WHITE, 0.15), faded),
                          with_alpha(mix(colour, BLACK, 0.2), faded), y, y + h))
    u = h / 10.0
    led(c, x + 1.6 * u, y + 1.6 * u, 0.6 * u, LED_GREEN if on else LED_RED, lit=on)
    for k, turn in ((0, -60), (1, -150)):
        kx = x + w / 2.0 + (k - 0.5) * 3.4 * u
        ky = y + h * 0.42
        c.draw(sd_circle(kx, ky, 1.35 * u), with_alpha(WHITE, 0.9 * faded))
        a = polar(kx, ky, 0.3 * u, turn)
        b = polar(kx, ky, 1.05 * u, turn)
        c.draw(sd_capsule(a[0], a[1], b[0], b[1], 0.4 * u), with_alpha(colour, faded))
    size = min(1.45 * u, (w - 2 * u) / max(1.0, text_width(name, 10.0) / 10.0))
    draw_text(c, name, x + w / 2.0, y + h - 1.5 * u, size, with_alpha(WHITE, 0.95 * faded), weight=1.7,
              align="centre")


def empty_slot(c, x, y, w, h, colour=SLATE):
    body = sd_round_rect(x, y, x + w, y + h, h * 0.12)
    c.draw(body, with_alpha(colour, 0.06))
    pts = [(x + 4, y), (x + w - 4, y), (x + w, y + 4), (x + w, y + h - 4), (x + w - 4, y + h),
           (x + 4, y + h), (x, y + h - 4), (x, y + 4), (x + 4, y)]
    c.draw(sd_strokes(dashes(pts, 5, 4), 1.4), with_alpha(colour, 0.6))


def panel(c, box, title, title_size=9.5):
    """A panel of the editor: a white sheet with its title in a bar."""
    x0, y0, x1, y1 = box
    sheet = sd_round_rect(x0, y0, x1, y1, 6)
    shadow(c, sheet, 0.18, 2.0, 4.0)
    c.draw(sheet, PAPER)
    bar = sd_intersect(sheet, sd_round_rect(x0, y0, x1, y0 + 24, 0))
    c.draw(bar, PANEL_BAR)
    c.draw(sd_capsule(x0, y0 + 24, x1, y0 + 24, 1.0), RULE)
    c.draw(sd_outline(sheet, 1.0), RULE)
    draw_text(c, title, x0 + 10, y0 + 12 + title_size / 2.0, title_size, SLATE, weight=1.8)


def button(c, box, text, accent=False, size=9.0):
    x0, y0, x1, y1 = box
    face = sd_round_rect(x0, y0, x1, y1, 5)
    shadow(c, face, 0.15, 1.0, 2.0)
    if accent:
        c.draw(face, vertical(mix(TEAL, WHITE, 0.1), mix(TEAL, BLACK, 0.12), y0, y1))
        colour = WHITE
    else:
        c.draw(face, vertical(rgb("#FFFFFF"), rgb("#E6E9EF"), y0, y1))
        c.draw(sd_outline(face, 1.0), RULE)
        colour = INK
    draw_text(c, text, (x0 + x1) / 2.0, (y0 + y1) / 2.0 + size / 2.0, size, colour, weight=1.8,
              align="centre")


def text_lines(c, x, y, widths, step, colour=RULE, width=3.0):
    """Grey bars standing for lines of text."""
    for k, w in enumerate(widths):
        c.draw(sd_capsule(x, y + k * step, x + w, y + k * step, width), colour)


def avatar_dot(c, x, y, r, colour):
    c.draw(sd_circle(x, y, r), mix(colour, WHITE, 0.55))
    c.draw(sd_circle(x, y - r * 0.22, r * 0.38), WHITE)
    c.draw(sd_intersect(sd_circle(x, y + r * 0.95, r * 0.68), sd_circle(x, y, r)), WHITE)


def laptop(c, x0, y0, x1, y1):
    """A laptop whose screen spans (x0, y0) to (x1, y1); returns the screen's
    inner box."""
    lid = sd_round_rect(x0, y0, x1, y1, 5)
    shadow(c, lid, 0.25, 2.0, 3.0)
    c.draw(lid, GRAPHITE)
    c.draw(sd_outline(lid, 1.0), with_alpha(WHITE, 0.18))
    base_w = (x1 - x0) * 0.08
    base = sd_round_rect(x0 - base_w, y1 - 1, x1 + base_w, y1 + 7, 3)
    shadow(c, base, 0.3, 2.0, 3.0)
    c.draw(base, vertical(METAL_LIGHT, METAL_DARK, y1, y1 + 7))
    mid = (x0 + x1) / 2.0
    c.draw(sd_round_rect(mid - 12, y1 - 1, mid + 12, y1 + 2, 1.5), with_alpha(BLACK, 0.25))
    return (x0 + 5, y0 + 5, x1 - 5, y1 - 5)


def mini_editor(c, box, model_name):
    """The editor of a connected pedal as a small screen: title bar, toolbar,
    patch list, effect chain and knobs. Designed 200 x 120, fitted to box."""
    x0, y0, x1, y1 = box
    k = min((x1 - x0) / 200.0, (y1 - y0) / 120.0)
    v = View(c, k, x0 + ((x1 - x0) - 200 * k) / 2.0, y0 + ((y1 - y0) - 120 * k) / 2.0)
    v.draw(sd_round_rect(0, 0, 200, 120, 0), rgb("#F4F6FA"))
    v.draw(sd_round_rect(0, 0, 200, 14, 0), rgb("#3D4558"))
    draw_text(v, "Vora " + model_name, 6, 10, 6.5, WHITE, weight=1.8)
    v.draw(sd_round_rect(0, 14, 200, 28, 0), rgb("#E3E7EE"))
    for i, x in enumerate((8, 20, 32, 150, 162, 188)):
        v.draw(sd_circle(x, 21, 3.6), with_alpha(SLATE, 0.75 if i != 3 else 0.35))
    v.draw(sd_round_rect(84, 17, 126, 25, 2), PAPER)
    v.draw(sd_round_rect(3, 31, 48, 117, 3), PAPER)
    for r in range(7):
        y = 36 + r * 11.5
        if r == 2:
            v.draw(sd_round_rect(4, y - 3.5, 47, y + 7.5, 2), SELECTED_ROW)
        v.draw(sd_capsule(8, y + 2, 13, y + 2, 2.2), with_alpha(SLATE, 0.7))
        v.draw(sd_capsule(18, y + 2, 18 + 18 + (r * 7) % 12, y + 2, 2.2), with_alpha(SLATE, 0.45))
    v.draw(sd_round_rect(52, 31, 197, 72, 3), PAPER)
    for i, name in enumerate(("Comp", "Drive", "Amp", "Delay", "Reverb")):
        tile(v, 57 + i * 28, 37, 24, 30, name, on=i != 3)
    v.draw(sd_round_rect(52, 76, 197, 117, 3), PAPER)
    for i in range(5):
        cx = 68 + i * 28
        v.draw(sd_arc(cx, 95, 9, 2.2, 135, 405), with_alpha(SLATE, 0.25))
        v.draw(sd_arc(cx, 95, 9, 2.2, 135, 200 + 40 * ((i * 2) % 5)), TEAL)
        knob_top(v, cx, 95, 6, 200 + 40 * ((i * 2) % 5))
    return v


def usb_cable(c, points, colour=rgb("#3B4150")):
    """A cable along the points, with a plug at each end."""
    c.draw(sd_strokes([points], 3.2), colour)
    c.draw(sd_strokes([points], 1.0), with_alpha(WHITE, 0.12))
    for end, before in ((points[0], points[1]), (points[-1], points[-2])):
        angle = math.atan2(end[1] - before[1], end[0] - before[0])
        ux, uy = math.cos(angle), math.sin(angle)
        a = (end[0] - ux * 9, end[1] - uy * 9)
        c.draw(sd_capsule(a[0], a[1], end[0] - ux * 2, end[1] - uy * 2, 6.5), rgb("#2A2F3A"))
        c.draw(sd_capsule(end[0] - ux * 2, end[1] - uy * 2, end[0] + ux * 2, end[1] + uy * 2, 4.2),
               METAL_DARK)


# The welcome view's steps (320 x 120) ---------------------------------------

STEP_SIZE = (320, 120)


def step_canvas():
    c = Canvas(STEP_SIZE[0], STEP_SIZE[1], scale=3)
    card_ground(c, *STEP_SIZE)
    return c


def step_boot_screen():
    """Step 1: a DU-50V showing its firmware version on the boot screen,
    with the screen enlarged beside it."""
    c = step_canvas()
    k = 1.8
    v = View(c, k, 20 - 33 * k, 7 - 2 * k)
    model = pedal_model("DU-50V")
    lines = [("DU-50V", 3.4, WHITE), ("Ver 3.10", 3.0, mix(TEAL, WHITE, 0.5))]
    pedal(v, model, lines)
    sx0, sy0, sx1, sy1 = [20 - 33 * k + 41 * k, 7 - 2 * k + 15 * k, 20 - 33 * k + 79 * k,
                          7 - 2 * k + 25 * k]
    big = (148, 20, 304, 100)
    c.draw(sd_polygon([(sx1, sy0), (big[0], big[1] + 4), (big[0], big[3] - 4), (sx1, sy1)]),
           with_alpha(TEAL, 0.18))
    c.draw(sd_strokes([[(sx1, sy0), (big[0], big[1] + 4)], [(sx1, sy1), (big[0], big[3] - 4)]], 1.0),
           with_alpha(TEAL, 0.6))
    shadow(c, sd_round_rect(*big, 8), 0.3, 3.0, 4.0)
    c.draw(sd_round_rect(big[0] - 4, big[1] - 4, big[2] + 4, big[3] + 4, 10), GRAPHITE)
    screen(c, big, [("DU-50V", 17, WHITE), ("Ver 3.10", 14, mix(TEAL, WHITE, 0.55))])
    return c.png()


def step_connect():
    """Step 2: a USB cable from the pedal to a computer."""
    c = step_canvas()
    k = 1.2
    v = View(c, k, 4, 40)
    pedal(v, pedal_model("Z1u"))
    inner = laptop(c, 206, 16, 304, 86)
    c.draw(sd_round_rect(*inner, 1), vertical(rgb("#4E6FB8"), rgb("#22305C"), inner[1], inner[3]))
    c.draw(sd_circle((inner[0] + inner[2]) / 2.0, (inner[1] + inner[3]) / 2.0, 12),
           with_alpha(WHITE, 0.15))
    jack = (4 + 106 * k, 40 + 6 * k)
    usb_cable(c, bezier(jack, (jack[0] + 2, 0), (168, 10), (197, 89), 40))
    draw_text(c, "USB", 104, 30, 10, SLATE, weight=1.9, align="centre")
    return c.png()


def step_editor_appears():
    """Step 3: the computer shows the editor of the connected pedal."""
    c = step_canvas()
    k = 0.78
    v = View(c, k, 4, 62)
    pedal(v, pedal_model("Z1u"))
    inner = laptop(c, 128, 8, 296, 104)
    mini_editor(c, inner, "Z1u")
    usb_cable(c, bezier((4 + 106 * k, 62 + 6 * k), (100, 30), (112, 112), (119, 108), 30))
    return c.png()


def step_ready():
    """Step 4: pedal and computer connected, the editor running: ready."""
    c = step_canvas()
    k = 0.78
    v = View(c, k, 4, 62)
    pedal(v, pedal_model("Z1u"))
    inner = laptop(c, 112, 14, 226, 90)
    mini_editor(c, inner, "Z1u")
    usb_cable(c, bezier((4 + 106 * k, 62 + 6 * k), (92, 30), (100, 98), (104, 93), 30))
    badge = sd_circle(272, 56, 30)
    shadow(c, badge, 0.3, 2.5, 4.0)
    c.draw(badge, vertical(mix(TEAL, WHITE, 0.15), mix(TEAL, BLACK, 0.15), 26, 86))
    c.draw(sd_strokes([[(258, 57), (268, 67), (287, 46)]], 6.5), WHITE)
    for nx, ny, s in ((236, 28, 1.0), (306, 96, 0.8)):
        c.draw(sd_circle(nx, ny, 4.2 * s), AMBER)
        c.draw(sd_capsule(nx + 3.6 * s, ny, nx + 3.6 * s, ny - 16 * s, 2.0 * s), AMBER)
        c.draw(sd_capsule(nx + 3.6 * s, ny - 16 * s, nx + 9 * s, ny - 11 * s, 2.0 * s), AMBER)
    return c.png()


# The maker's two other programs (96 x 96, shown about 65 across) --------------


def program_badge(accent):
    c = Canvas(96, 96, scale=3)
    body = sd_round_rect(4, 4, 92, 92, 18)
    shadow(c, body, 0.3, 2.0, 3.0)
    c.draw(body, vertical(mix(accent, WHITE, 0.1), mix(accent, NAVY, 0.5), 4, 92))
    return c


def amp_badge():
    """The amp and effects modelling program: an amplifier."""
    c = program_badge(TEAL)
    cab = sd_round_rect(17, 25, 79, 75, 6)
    shadow(c, cab, 0.35, 2.0, 3.0)
    c.draw(sd_arc(48, 26, 10, 3.5, 180, 360), rgb("#1E222B"))
    c.draw(cab, rgb("#1E222B"))
    c.draw(sd_round_rect(21, 29, 75, 41, 3), vertical(rgb("#F6E7C8"), rgb("#D9C39A"), 29, 41))
    for k in range(4):
        knob_top(c, 29 + k * 12.5, 35, 3.4, -120 + 60 * k)
    c.draw(sd_round_rect(21, 45, 75, 71, 3), rgb("#3A3F4A"))
    for y in range(48, 70, 3):
        c.draw(sd_capsule(23, y, 73, y, 1.0), with_alpha(BLACK, 0.4))
    draw_text(c, "KIV", 48, 62, 9, with_alpha(WHITE, 0.9), weight=2.0, align="centre")
    return c.png()


def practice_badge():
    """The practice program: a player with a play button over a waveform."""
    c = program_badge(CORAL)
    for k in range(17):
        x = 17 + k * 3.9
        h = 4 + 11 * abs(math.sin(k * 0.9 + 0.4)) * (0.5 + 0.5 * math.sin(k * 0.37))
        c.draw(sd_capsule(x, 66 - h, x, 66 + h, 2.2), with_alpha(WHITE, 0.55))
    disc = sd_circle(48, 40, 17)
    shadow(c, disc, 0.3, 2.0, 3.0)
    c.draw(disc, WHITE)
    c.draw(sd_grown(sd_polygon([(43, 31), (43, 49), (57, 40)]), 1.0), CORAL)
    c.draw(sd_capsule(17, 82, 79, 82, 3), with_alpha(WHITE, 0.35))
    c.draw(sd_capsule(17, 82, 44, 82, 3), WHITE)
    return c.png()


# The backdrop of the welcome view's information panel ---------------------


def banner():
    """Wide and calm: the panel covers it with its own colour at 75 %, and
    shows it from the top-left corner at the window's width."""
    w, h = 1600, 240
    c = Canvas(w, h)
    c.fill_rows(vertical(rgb("#2C3E78"), rgb("#141A35"), 0, h))

    def wave(amp, period, phase, y0, width):
        def f(x, y):
            t = 2.0 * math.pi * x / period + phase
            swell = 0.55 + 0.45 * math.sin(x / 410.0 + phase)
            slope = amp * swell * 2.0 * math.pi / period * math.cos(t)
            return (abs(y - (y0 + amp * swell * math.sin(t))) / math.sqrt(1.0 + slope * slope)
                    - width / 2.0)
        return f, (0, y0 - amp - width, w, y0 + amp + width)

    for k in range(0, w, 40):
        c.draw(sd_capsule(k, 0, k, h, 1.0), with_alpha(WHITE, 0.04))
    c.draw(wave(42, 300, 0.0, 120, 3.0), with_alpha(TEAL, 0.85))
    c.draw(wave(26, 210, 1.3, 128, 2.5), with_alpha(AMBER, 0.75))
    c.draw(wave(14, 130, 2.1, 114, 2.0), with_alpha(WHITE, 0.3))
    return c.png()


# The quick-start guide's pages (620 x 360) ---------------------------------
#
# The guide draws its sentence over the top of the picture, so the pictures
# keep their top 70 pixels empty and leave the ground transparent: the page's
# own light grey shows through.

GUIDE_SIZE = (620, 360)
PATCH_NAMES = ["Clean Sky", "Warm Crunch", "Lead Boost", "Deep Chorus", "Slap Echo", "Big Hall",
               "Fuzz Drive", "Quiet Room"]


def guide_canvas():
    return Canvas(GUIDE_SIZE[0], GUIDE_SIZE[1], scale=2)


def patch_rows(c, x0, y0, x1, count, selected=-1, row_h=30):
    for r in range(count):
        y = y0 + r * row_h
        if r == selected:
            c.draw(sd_round_rect(x0 + 4, y + 2, x1 - 4, y + row_h - 2, 4), SELECTED_ROW)
        draw_text(c, "%02d" % (r + 1), x0 + 14, y + row_h / 2.0 + 4.5, 9, with_alpha(SLATE, 0.8),
                  weight=1.8)
        draw_text(c, PATCH_NAMES[r % len(PATCH_NAMES)], x0 + 44, y + row_h / 2.0 + 4.5, 9.5, INK,
                  weight=1.8)
        if r != selected and r + 1 != selected and r + 1 < count:
            c.draw(sd_capsule(x0 + 8, y + row_h, x1 - 8, y + row_h, 0.8), with_alpha(RULE, 0.7))


def chain(c, box, names, title="Effects chain", off=(), selected=-1, skip=(), tile_w=78, gap=14):
    """The effects chain panel with a row of tiles; returns the tiles' boxes."""
    x0, y0, x1, y1 = box
    panel(c, box, title)
    boxes = []
    th = min(96.0, (y1 - y0) - 46)
    ty = y0 + 24 + ((y1 - y0) - 24 - th) / 2.0
    total = len(names) * tile_w + (len(names) - 1) * gap
    left = (x0 + x1) / 2.0 - total / 2.0
    for i, name in enumerate(names):
        tx = left + i * (tile_w + gap)
        boxes.append((tx, ty, tx + tile_w, ty + th))
        if i in skip:
            continue
        tile(c, tx, ty, tile_w, th, name, on=i not in off, selected=i == selected)
    return boxes


def guide_select_patch():
    """"Click the patch that you want to edit.\""""
    c = guide_canvas()
    panel(c, (40, 80, 300, 350), "Patches")
    patch_rows(c, 40, 108, 300, 8, selected=2)
    pointer(c, 214, 172)
    click_marks(c, 214, 172)
    arrow(c, [(314, 174), (350, 174)], with_alpha(SLATE, 0.7), width=3.5, head=11)
    chain(c, (364, 118, 590, 236), ["Comp", "Drive", "Delay"], title="Lead Boost", tile_w=58, gap=12)
    return c.png()


def guide_edit_name():
    """"Edit the patch name and description on the 'Patch' panel.\""""
    c = guide_canvas()
    panel(c, (150, 80, 470, 350), "Patch")
    draw_text(c, "Name", 170, 126, 9, SLATE, weight=1.8)
    field = sd_round_rect(170, 134, 450, 164, 4)
    c.draw(field, PAPER)
    c.draw(sd_outline(field, 1.2), RULE)
    glow_ring(c, field)
    draw_text(c, "Lead Boost", 180, 154, 11, INK, weight=1.9)
    end = 180 + text_width("Lead Boost", 11, 1.9) + 4
    c.draw(sd_capsule(end, 139, end, 159, 1.6), TEAL)
    draw_text(c, "Description", 170, 196, 9, SLATE, weight=1.8)
    area = sd_round_rect(170, 204, 450, 330, 4)
    c.draw(area, PAPER)
    c.draw(sd_outline(area, 1.2), RULE)
    draw_text(c, "Bright lead with a little", 180, 226, 9.5, INK, weight=1.8)
    draw_text(c, "delay for solos.", 180, 244, 9.5, INK, weight=1.8)
    text_caret(c, 352, 138, 160, GRAPHITE)
    return c.png()


def guide_add_effect():
    """"Drag and drop the effect that you want from the 'Available effects'
    panel to the 'Effects chain' panel.\""""
    c = guide_canvas()
    panel(c, (30, 80, 250, 350), "Available effects")
    names = ["Comp", "Drive", "Chorus", "Delay", "Reverb", "Phaser", "Wah", "EQ"]
    for i, name in enumerate(names):
        tx = 48 + (i % 2) * 100
        ty = 114 + (i // 2) * 58
        if name == "Delay":
            empty_slot(c, tx, ty, 84, 50)
        else:
            tile(c, tx, ty, 84, 50, name)
    boxes = chain(c, (300, 176, 590, 330), ["Comp", "Drive", "Delay"], skip=(2,), tile_w=72, gap=14)
    slot = boxes[2]
    empty_slot(c, slot[0], slot[1], 72, slot[3] - slot[1], colour=TEAL)
    arrow(c, bezier((236, 186), (300, 110), (470, 96), ((slot[0] + slot[2]) / 2.0, slot[1] - 8), 40), TEAL,
          width=3.0, head=11, dashed=True)
    tile(c, 330, 92, 84, 50, "Delay", faded=0.85)
    pointer(c, 394, 98)
    return c.png()


def guide_placement():
    """The page on placing effects: a tile of the 'Effects chain' panel dragged
    to a new place in the chain."""
    c = guide_canvas()
    names = ["Comp", "Drive", "Chorus", "Delay", "Reverb"]
    boxes = chain(c, (40, 150, 580, 300), names, skip=(1,), tile_w=84, gap=18)
    empty_slot(c, boxes[1][0], boxes[1][1], 84, boxes[1][3] - boxes[1][1])
    x_insert = (boxes[3][2] + boxes[4][0]) / 2.0
    c.draw(sd_capsule(x_insert, boxes[3][1] - 4, x_insert, boxes[3][3] + 4, 4.0), AMBER)
    start = ((boxes[1][0] + boxes[1][2]) / 2.0, boxes[1][1] - 36)
    arrow(c, bezier((start[0] + 44, start[1] - 6), (300, 70), (x_insert - 20, 86),
                    (x_insert, boxes[3][1] - 10), 40), AMBER, width=3.0, head=11, dashed=True)
    tile(c, start[0] - 42, start[1] - 44, 84, 88, "Drive", faded=0.9)
    pointer(c, start[0] + 6, start[1] - 4)
    return c.png()


def guide_remove_effect():
    """"Remove effects by dragging them outside 'Effects chain' panel.\""""
    c = guide_canvas()
    names = ["Comp", "Drive", "Chorus", "Delay"]
    boxes = chain(c, (40, 84, 580, 224), names, skip=(2,), tile_w=90, gap=22)
    empty_slot(c, boxes[2][0], boxes[2][1], 90, boxes[2][3] - boxes[2][1])
    sx = (boxes[2][0] + boxes[2][2]) / 2.0
    arrow(c, bezier((sx, boxes[2][3] + 6), (sx, 270), (sx + 70, 250), (sx + 96, 268), 30), CORAL,
          width=3.0, head=11, dashed=True)
    tile(c, sx + 104, 262, 90, 80, "Chorus", faded=0.55)
    badge = sd_circle(sx + 194, 266, 14)
    shadow(c, badge, 0.3, 1.5, 2.5)
    c.draw(badge, CORAL)
    c.draw(sd_strokes([[(sx + 188, 260), (sx + 200, 272)], [(sx + 200, 260), (sx + 188, 272)]], 3.2),
           WHITE)
    pointer(c, sx + 150, 296)
    return c.png()


def on_off_switch(c, x, y, lit):
    """The round-cornered ON / OFF button of an effect, as the editor draws it."""
    face = sd_round_rect(x, y, x + 60, y + 42, 9)
    shadow(c, face, 0.3, 1.5, 2.5)
    c.draw(face, vertical(rgb("#353B48"), rgb("#22262F"), y, y + 42))
    if lit:
        c.draw(sd_circle(x + 30, y + 21, 11), with_alpha(AMBER, 0.45), soft=4.0)
        c.draw(sd_circle(x + 30, y + 21, 7), AMBER)
    else:
        c.draw(sd_circle(x + 30, y + 21, 7), rgb("#4B505B"))


def guide_on_off():
    """"Click the ON / OFF button to toggle the effect activity.\""""
    c = guide_canvas()
    for i, (name, lit) in enumerate((("Drive", True), ("Chorus", False))):
        x = 110 + i * 240
        tile(c, x, 96, 160, 150, name, on=lit)
        on_off_switch(c, x + 50, 264, lit)
        draw_text(c, "ON" if lit else "OFF", x + 80, 330, 12, INK if lit else SLATE, weight=2.0,
                  align="centre")
    glow_ring(c, sd_round_rect(400, 264, 460, 306, 9))
    pointer(c, 436, 290)
    click_marks(c, 436, 290)
    arrow(c, bezier((290, 285), (310, 300), (330, 300), (350, 285), 16), with_alpha(SLATE, 0.7),
          width=3.0, head=10)
    return c.png()


def big_knob(c, x, y, r, value, label):
    c.draw(sd_arc(x, y, r + 7, 3.2, 135, 405), with_alpha(SLATE, 0.22))
    c.draw(sd_arc(x, y, r + 7, 3.2, 135, 135 + 270 * value), TEAL)
    knob_top(c, x, y, r, 135 + 270 * value)
    draw_text(c, label, x, y + r + 24, 9, SLATE, weight=1.8, align="centre")


def guide_effect_settings():
    """"Edit the selected effect settings.\""""
    c = guide_canvas()
    boxes = chain(c, (40, 76, 580, 186), ["Comp", "Drive", "Chorus", "Delay"], selected=1, tile_w=70,
                  gap=26)
    panel(c, (40, 204, 580, 352), "Drive")
    sel = boxes[1]
    mid = (sel[0] + sel[2]) / 2.0
    c.draw(sd_polygon([(mid - 10, 196), (mid + 10, 196), (mid, 206)]), AMBER)
    for i, (label, value) in enumerate((("Gain", 0.7), ("Tone", 0.45), ("Level", 0.6), ("Mix", 0.3))):
        big_knob(c, 130 + i * 120, 272, 20, value, label)
    c.draw(sd_arc(130 + 120, 272, 40, 2.6, 230, 300), AMBER)
    end = polar(250, 272, 40, 300)
    c.draw(sd_polygon([polar(end[0], end[1], 6, 30 + 180), polar(end[0], end[1], 6, 30 - 60),
                       polar(end[0], end[1], 7, 30 + 60 + 30)]), AMBER)
    pointer(c, 262, 262)
    return c.png()


# Online patch sharing

TOPICS = [("Warm blues tone", "Z1u"), ("Ambient swells", "V3i"), ("Tight rhythm", "R1Uv"),
          ("Funky clean", "Z1u"), ("Low growl", "V1a")]
AVATAR_COLOURS = [TEAL, AMBER, CORAL, rgb("#4A6FD0"), rgb("#7A5CC8")]


def model_tag(c, x, y, name):
    w = text_width(name, 8, 1.8) + 14
    tag = sd_round_rect(x, y, x + w, y + 16, 8)
    c.draw(tag, with_alpha(TEAL, 0.18))
    draw_text(c, name, x + 7, y + 12, 8, mix(TEAL, BLACK, 0.35), weight=1.8)
    return w


def topic_rows(c, x0, y0, x1, selected=-1, row_h=48, count=5):
    for r in range(count):
        y = y0 + r * row_h
        title, model = TOPICS[r % len(TOPICS)]
        if r == selected:
            c.draw(sd_round_rect(x0 + 4, y + 2, x1 - 4, y + row_h - 2, 5), SELECTED_ROW)
        avatar_dot(c, x0 + 26, y + row_h / 2.0, 14, AVATAR_COLOURS[r % len(AVATAR_COLOURS)])
        draw_text(c, title, x0 + 50, y + 21, 10, INK, weight=1.9)
        text_lines(c, x0 + 50, y + 33, [90 + (r * 37) % 60], 10, with_alpha(RULE, 0.9), 3.0)
        model_tag(c, x1 - 62, y + 15, model)
        if r != selected and r + 1 != selected and r + 1 < count:
            c.draw(sd_capsule(x0 + 10, y + row_h, x1 - 10, y + row_h, 0.8), with_alpha(RULE, 0.7))


def patch_card(c, box, highlight=None):
    """The 'Patch Panel' of the patch sharing service with its two buttons;
    returns the boxes of the buttons."""
    x0, y0, x1, y1 = box
    panel(c, box, "Patch Panel")
    draw_text(c, "Warm blues tone", x0 + 16, y0 + 56, 12, INK, weight=2.0)
    model_tag(c, x0 + 16, y0 + 68, "Vora Z1u")
    for i, name in enumerate(("Comp", "Drive", "Amp")):
        tile(c, x0 + 16 + i * 52, y0 + 96, 44, 50, name)
    b1 = (x0 + 16, y1 - 84, x1 - 16, y1 - 54)
    b2 = (x0 + 16, y1 - 44, x1 - 16, y1 - 14)
    button(c, b1, "Sound Check", accent=highlight == 0)
    button(c, b2, "Load to Device", accent=highlight == 1)
    if highlight is not None:
        glow_ring(c, sd_round_rect(*(b1 if highlight == 0 else b2), 5))
    return b1, b2


def guide_choose_topic():
    """"Choose a topic you are interested in.\""""
    c = guide_canvas()
    panel(c, (80, 80, 540, 352), "Topics")
    topic_rows(c, 80, 106, 540, selected=1)
    pointer(c, 300, 172)
    click_marks(c, 300, 172)
    return c.png()


def guide_patch_panel():
    """"If the selected topic contains a compatible patch the 'Patch Panel'
    will appear.\""""
    c = guide_canvas()
    panel(c, (30, 80, 330, 352), "Warm blues tone")
    for r in range(3):
        y = 112 + r * 78
        avatar_dot(c, 56, y + 12, 13, AVATAR_COLOURS[r])
        text_lines(c, 80, y + 6, [200, 226, 150][r:] + [180, 120][:r], 12, RULE, 4.0)
    patch_card(c, (356, 92, 590, 352))
    glow_ring(c, sd_round_rect(356, 92, 590, 352, 6))
    arrow(c, [(300, 222), (344, 222)], AMBER, width=3.5, head=11)
    return c.png()


def connected_pedal(c):
    """The pedal on the right of the patch sharing pages, showing the patch
    of their 'Patch Panel'; returns the middle of its top edge."""
    k, ox, oy = 1.7, 372, 170
    pedal(View(c, k, ox, oy), pedal_model("Z1u"), [("Warm blues", 3.0, WHITE)])
    return ox + 60 * k, oy + 6 * k


def guide_sound_check():
    """"Click 'Sound Check' button to load a patch into the device's memory
    to check the sound through the connected device.\""""
    c = guide_canvas()
    b1, _ = patch_card(c, (40, 92, 274, 352), highlight=0)
    arrow(c, bezier((b1[2] + 10, (b1[1] + b1[3]) / 2.0), (320, 250), (340, 236), (362, 226), 20), TEAL,
          width=3.5, head=11, dashed=True)
    pointer(c, b1[0] + 140, b1[1] + 18)
    top_x, top_y = connected_pedal(c)
    for i in range(3):
        c.draw(sd_arc(top_x, top_y - 4, 18 + 14 * i, 3.2, 235, 305), with_alpha(TEAL, 0.9 - 0.25 * i))
    return c.png()


def guide_load_to_device():
    """"Click 'Load to Device' button to install the patch to your
    device.\""""
    c = guide_canvas()
    _, b2 = patch_card(c, (40, 92, 274, 352), highlight=1)
    arrow(c, bezier((b2[2] + 10, (b2[1] + b2[3]) / 2.0), (330, 320), (350, 280), (376, 262), 20), AMBER,
          width=3.5, head=11, dashed=True)
    pointer(c, b2[0] + 150, b2[1] + 18)
    bx, by = connected_pedal(c)
    by -= 30
    badge = sd_circle(bx, by, 18)
    shadow(c, badge, 0.3, 1.5, 2.5)
    c.draw(badge, AMBER)
    c.draw(sd_strokes([[(bx, by - 9), (bx, by + 7)], [(bx - 7, by), (bx, by + 7), (bx + 7, by)]], 3.2),
           WHITE)
    return c.png()


def toolbar_glyph(c, x, y, kind, colour):
    """The toolbar's icons, drawn like the SVG icons of the same commands."""
    if kind == "gear":
        c.draw(sd_circle(x, y, 8.5), colour)
        c.draw(sd_circle(x, y, 3.2), PANEL_BAR)
        for k in range(8):
            a = polar(x, y, 8, 45 * k)
            b = polar(x, y, 11, 45 * k)
            c.draw(sd_capsule(a[0], a[1], b[0], b[1], 3.6), colour)
    elif kind == "knob":
        c.draw(sd_ring(x, y, 8.5, 2.4), colour)
        a = polar(x, y, 1.5, -60)
        b = polar(x, y, 5.5, -60)
        c.draw(sd_capsule(a[0], a[1], b[0], b[1], 2.4), colour)
    elif kind == "globe":
        c.draw(sd_ring(x, y, 9.5, 2.2), colour)
        c.draw(sd_capsule(x - 9, y, x + 9, y, 2.0), colour)
        c.draw(sd_outline(sd_intersect(sd_circle(x, y, 9.5), ((lambda px, py: math.hypot(
            (px - x) / 0.45, py - y) * 0.45 - 9.5 * 0.45), (x - 5, y - 10, x + 5, y + 10))), 2.0), colour)
    elif kind in ("backup", "restore"):
        c.draw(sd_round_rect(x - 10, y - 9, x + 10, y - 4, 1), colour)
        c.draw(sd_strokes([[(x - 8.5, y - 2.5), (x - 8.5, y + 9), (x + 8.5, y + 9), (x + 8.5, y - 2.5)]],
                          2.2), colour)
        tip, tail = (y + 5.5, y + 0.5) if kind == "backup" else (y + 0.5, y + 5.5)
        c.draw(sd_strokes([[(x, tail - (2 if kind == "backup" else -2)), (x, tip)],
                           [(x - 3, tip + (tail - tip) * 0.6), (x, tip), (x + 3, tip + (tail - tip) * 0.6)]],
                          2.0), colour)
    elif kind == "help":
        c.draw(sd_ring(x, y, 9.5, 2.2), colour)
        c.draw(sd_arc(x, y - 2.5, 3.2, 2.2, 180, 400), colour)
        c.draw(sd_capsule(x, y + 1.5, x, y + 2.5, 2.2), colour)
        c.draw(sd_circle(x, y + 6, 1.4), colour)
    elif kind == "refresh":
        c.draw(sd_arc(x, y, 8, 2.2, -60, 205), colour)
        tip = polar(x, y, 8, 205)
        c.draw(sd_polygon([(tip[0] - 4.5, tip[1] - 2), (tip[0] + 4.5, tip[1] - 2), (tip[0], tip[1] + 5)]),
               colour)


def guide_return_to_editor():
    """"Press 'Device Patch Editor' toolbar button to return to the patch
    editor mode.\""""
    c = guide_canvas()
    bar = sd_round_rect(40, 110, 580, 166, 6)
    shadow(c, bar, 0.18, 2.0, 4.0)
    c.draw(bar, PANEL_BAR)
    c.draw(sd_outline(bar, 1.0), RULE)
    slots = [(72, "knob"), (120, "globe"), (184, "backup"), (232, "restore"), (470, "refresh"),
             (548, "help")]
    for x, kind in slots:
        if kind == "globe":
            c.draw(sd_round_rect(x - 20, 118, x + 20, 158, 6), mix(TEAL, WHITE, 0.15))
        toolbar_glyph(c, x, 138, kind, WHITE if kind == "globe" else SLATE)
    field = sd_round_rect(280, 126, 440, 150, 4)
    c.draw(field, PAPER)
    c.draw(sd_outline(field, 1.0), RULE)
    draw_text(c, "Vora Z1u", 292, 143, 9, INK, weight=1.8)
    glow_ring(c, sd_round_rect(52, 118, 92, 158, 6))
    pointer(c, 78, 146)
    words = "Device Patch Editor"
    tip_w = text_width(words, 10, 1.9) + 24
    tip = sd_round_rect(84, 176, 84 + tip_w, 206, 5)
    shadow(c, tip, 0.25, 2.0, 3.0)
    c.draw(tip, rgb("#FFFBEA"))
    c.draw(sd_outline(tip, 1.0), with_alpha(AMBER, 0.8))
    draw_text(c, words, 84 + tip_w / 2.0, 196, 10, INK, weight=1.9, align="centre")
    chain(c, (40, 226, 580, 352), ["Comp", "Drive", "Amp", "Delay", "Reverb"], tile_w=70, gap=22)
    return c.png()


# id, file name, builder; the editor's seven pages, then the five of the patch
# sharing service, each picture showing what its page's sentence says.
GUIDE_PAGES = [
    (87, "add-effect", guide_add_effect),
    (88, "edit-name", guide_edit_name),
    (89, "effect-settings", guide_effect_settings),
    (90, "on-off", guide_on_off),
    (91, "placement", guide_placement),
    (92, "remove-effect", guide_remove_effect),
    (93, "select-patch", guide_select_patch),
    (94, "online-choose-topic", guide_choose_topic),
    (95, "online-load-to-device", guide_load_to_device),
    (96, "online-patch-panel", guide_patch_panel),
    (97, "online-return-to-editor", guide_return_to_editor),
    (98, "online-sound-check", guide_sound_check),
]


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
    for rid, name, builder in ((62, "start-boot-screen", step_boot_screen),
                               (63, "start-usb-cable", step_connect),
                               (64, "start-editor-appears", step_editor_appears),
                               (67, "start-ready", step_ready)):
        put(rid, "png", name, "png", builder)
    put(65, "png", "program-amp-modelling", "png", amp_badge)
    put(66, "png", "program-practice", "png", practice_badge)
    put(68, "png", "application", "png", app_picture)
    put(69, "png", "info-backdrop", "png", banner)
    put(70, "png", "unused-bar-a", "png", lambda: flat_bar(200, 44, TEAL))
    put(71, "png", "unused-bar-b", "png", lambda: flat_bar(200, 44, AMBER))
    for model in PEDAL_MODELS:
        put(model.rid, "png", "pedal-" + model.name.lower(), "png",
            lambda model=model: pedal_picture(model))
    for rid, name, builder in GUIDE_PAGES:
        put(rid, "png", "guide-" + name, "png", builder)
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
