#!/usr/bin/env python3
"""Draws the issue's two pictures: the interface picture and the splash picture.

    python3 content/generators/gen_pictures.py [ASSETS_DIR]     (default: content/issue/)

Both are 800 x 600, 24-bit bottom-up Windows bitmaps of 1440054 bytes with their pixel
data at byte 54 (interface.bmp and splash.bmp). Everything is drawn here: the display
lettering from polygon letters of our own (anti-aliased with exact span coverage), the
small lettering with the issue's own font (font_bitmap.bin, made by gen_font.py, which
must run first), gradients, stars and glows. The same bytes come out on every run.

The interface picture carries what the viewer's hit tests and text drawing rely on: the
eleven menu labels inside their bands, the close box, the two arrow buttons, the black
text window with its top decoration and right border, and the frame; the generator
checks those before it writes anything.
"""

import math
import os
import struct
import sys

from prng import Prng

WIDTH, HEIGHT = 800, 600

# ---------------------------------------------------------------------------------------
# Geometry the viewer relies on.

MENU_LEFT, MENU_RIGHT = 582, 782
MENU_TOPS = [8, 20, 32, 43, 54, 66, 77, 89, 100, 112, 123]
MENU_BAND = 11                       # rows top .. top + 10 belong to an entry
MENU_LABELS = [
    ("F1", "EDITORIAL"),
    ("F2", "GROUP STATISTICS"),
    ("F3", "MONTHLY CHART"),
    ("F4", "MONTHLY OVERVIEW"),
    ("F5", "YEARLY STATISTICS"),
    ("F6", "YEARLY OVERVIEW"),
    ("F7", "ALL-TIME STATISTICS"),
    ("F8", "ALL-TIME OVERVIEW"),
    ("F9", "GROUP OF THE MONTH"),
    ("F10", "GROUP OF THE YEAR"),
    ("F11", "MUSIC ON/OFF"),
]
CLOSE_BOX = (0, 0, 9, 9)             # inclusive x0, y0, x1, y1
DOWN_ARROW = (712, 182, 728, 196)    # row 197 already belongs to the black window
UP_ARROW = (739, 182, 755, 196)
WINDOW_LEFT, WINDOW_RIGHT, WINDOW_TOP, WINDOW_BOTTOM = 42, 765, 185, 579
INTERIOR = (42, 197, 761, 579)       # every pixel exactly black
DECORATION_BOTTOM = 196
RIGHT_BORDER = (762, 765)

# Exact colours that the lettering of the menu uses and nothing else in the picture does,
# so that a check can find every label pixel.
MENU_KEY_COLOR = (255, 181, 67)
MENU_TEXT_COLOR = (213, 229, 253)

# ---------------------------------------------------------------------------------------
# Canvas: three planes of floats 0..255, row-major, top row first.


class Canvas:
    def __init__(self, w=WIDTH, h=HEIGHT):
        self.w, self.h = w, h
        self.r = [0.0] * (w * h)
        self.g = [0.0] * (w * h)
        self.b = [0.0] * (w * h)

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            i = y * self.w + x
            self.r[i], self.g[i], self.b[i] = c

    def blend(self, x, y, c, a):
        if a <= 0.0 or not (0 <= x < self.w and 0 <= y < self.h):
            return
        if a > 1.0:
            a = 1.0
        i = y * self.w + x
        self.r[i] += (c[0] - self.r[i]) * a
        self.g[i] += (c[1] - self.g[i]) * a
        self.b[i] += (c[2] - self.b[i]) * a

    def add(self, x, y, c, a):
        """Additive light, clipped at white."""
        if a <= 0.0 or not (0 <= x < self.w and 0 <= y < self.h):
            return
        i = y * self.w + x
        self.r[i] = min(255.0, self.r[i] + c[0] * a)
        self.g[i] = min(255.0, self.g[i] + c[1] * a)
        self.b[i] = min(255.0, self.b[i] + c[2] * a)

    def set_rect(self, x0, y0, x1, y1, c):
        for y in range(max(0, y0), min(self.h - 1, y1) + 1):
            for x in range(max(0, x0), min(self.w - 1, x1) + 1):
                self.set(x, y, c)

    def bytes_bmp(self):
        """The bottom-up 24-bit bitmap, quantised with a 4 x 4 ordered dither so that
        gradients show no bands; a value of exactly 0 or 255 stays as it is."""
        bayer = [0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5]
        header = b"BM" + struct.pack("<IHHI", 54 + self.w * self.h * 3, 0, 0, 54)
        header += struct.pack("<IiiHHIIiiII", 40, self.w, self.h, 1, 24, 0, self.w * self.h * 3,
                              2835, 2835, 0, 0)
        rows = []
        for y in range(self.h - 1, -1, -1):
            row = bytearray(self.w * 3)
            base = y * self.w
            for x in range(self.w):
                d = (bayer[(y & 3) * 4 + (x & 3)] + 0.5) / 16.0 - 0.5
                i = base + x
                for k, plane in enumerate((self.b, self.g, self.r)):
                    v = plane[i]
                    q = 0 if v <= 0.0 else 255 if v >= 255.0 else int(math.floor(v + 0.5 + d))
                    row[3 * x + k] = min(255, max(0, q))
            rows.append(bytes(row))
        return header + b"".join(rows)


def mix(a, b, t):
    return (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t)


def ramp(stops, t):
    """Colour at t along a list of (position, colour) stops."""
    if t <= stops[0][0]:
        return stops[0][1]
    for (p0, c0), (p1, c1) in zip(stops, stops[1:]):
        if t <= p1:
            return mix(c0, c1, (t - p0) / (p1 - p0) if p1 > p0 else 1.0)
    return stops[-1][1]


def hexc(v):
    return ((v >> 16) & 255, (v >> 8) & 255, v & 255)


# ---------------------------------------------------------------------------------------
# Display letters: polygons on a grid of cap height 10, filled with the nonzero rule so
# that overlapping pieces join and holes are contours of the other direction.

CAP = 10.0
STROKE = 2.3
CHAMFER = 2.4
INNER = CHAMFER - STROKE * 0.414      # the inner chamfer that keeps the stroke even


def octagon(x0, y0, x1, y1, c):
    return [(x0 + c, y0), (x1 - c, y0), (x1, y0 + c), (x1, y1 - c), (x1 - c, y1), (x0 + c, y1),
            (x0, y1 - c), (x0, y0 + c)]


def rect(x0, y0, x1, y1):
    return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]


def bar(x0, y0, x1, y1, width):
    """A stroke of the given width along the segment, with square ends."""
    dx, dy = x1 - x0, y1 - y0
    n = math.hypot(dx, dy)
    ox, oy = -dy / n * width / 2, dx / n * width / 2
    return [(x0 + ox, y0 + oy), (x1 + ox, y1 + oy), (x1 - ox, y1 - oy), (x0 - ox, y0 - oy)]


def area(points):
    return sum(x0 * y1 - x1 * y0 for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1])) / 2


def oriented(points, hole):
    """Outer contours clockwise on screen (positive area with y down), holes the other way."""
    if (area(points) > 0) == hole:
        return list(reversed(points))
    return points


def glyph_O(w=8.0):
    return w, [(octagon(0, 0, w, CAP, CHAMFER), False),
               (octagon(STROKE, STROKE, w - STROKE, CAP - STROKE, INNER), True)]


def glyph_Q():
    w, contours = glyph_O()
    return w, contours + [(bar(5.0, 6.9, 8.6, 10.5, STROKE), False)]


def glyph_U():
    w, s, c, i = 8.0, STROKE, CHAMFER, INNER
    return w, [([(0, 0), (s, 0), (s, CAP - s - i), (s + i, CAP - s), (w - s - i, CAP - s),
                 (w - s, CAP - s - i), (w - s, 0), (w, 0), (w, CAP - c), (w - c, CAP), (c, CAP),
                 (0, CAP - c)], False)]


def glyph_R():
    w, s, c, i = 8.0, STROKE, CHAMFER, INNER
    bowl = 6.0
    return w, [([(0, 0), (w - c, 0), (w, c), (w, bowl - i - 0.4), (w - i - 0.4, bowl), (0, bowl)], False),
               ([(s, s), (w - s - i, s), (w - s, s + i), (w - s, bowl - s - 0.2), (s, bowl - s - 0.2)], True),
               (rect(0, 0, s, CAP), False),
               ([(3.0, bowl - 0.6), (3.0 + s * 1.25, bowl - 0.6), (w, CAP), (w - s * 1.25, CAP)], False)]


def glyph_V():
    w, s = 8.4, STROKE
    return w, [([(0, 0), (s + 0.2, 0), (w / 2, CAP - 3.0), (w - s - 0.2, 0), (w, 0), (w / 2 + 1.35, CAP),
                 (w / 2 - 1.35, CAP)], False)]


def glyph_E():
    w, s, c = 7.4, STROKE, CHAMFER
    m = CAP / 2
    return w, [([(c, 0), (w, 0), (w, s), (s, s), (s, m - s / 2), (w - 1.0, m - s / 2), (w - 1.0, m + s / 2),
                 (s, m + s / 2), (s, CAP - s), (w, CAP - s), (w, CAP), (c, CAP), (0, CAP - c), (0, c)], False)]


def glyph_L():
    w, s, c = 7.0, STROKE, CHAMFER
    return w, [([(0, 0), (s, 0), (s, CAP - s), (w, CAP - s), (w, CAP), (c, CAP), (0, CAP - c)], False)]


def glyph_I():
    return STROKE, [(rect(0, 0, STROKE, CAP), False)]


def s_points(w):
    s, c, m = STROKE, CHAMFER, CAP / 2
    return [(0, c), (c, 0), (w, 0), (w, s), (s, s), (s, m - s / 2), (w - c, m - s / 2), (w, m - s / 2 + c),
            (w, CAP - c), (w - c, CAP), (0, CAP), (0, CAP - s), (w - s, CAP - s), (w - s, m + s / 2),
            (c, m + s / 2), (0, m + s / 2 - c)]


def glyph_S():
    return 8.0, [(s_points(8.0), False)]


def glyph_2():
    w = 8.0
    return w, [([(w - x, y) for x, y in s_points(w)], False)]


def glyph_D():
    w, s, c, i = 8.0, STROKE, CHAMFER, INNER
    return w, [([(0, 0), (w - c, 0), (w, c), (w, CAP - c), (w - c, CAP), (0, CAP)], False),
               ([(s, s), (w - s - i, s), (w - s, s + i), (w - s, CAP - s - i), (w - s - i, CAP - s), (s, CAP - s)], True)]


def glyph_C():
    w, s, c, i = 7.6, STROKE, CHAMFER, INNER
    return w, [([(c, 0), (w, 0), (w, s), (s + i, s), (s, s + i), (s, CAP - s - i), (s + i, CAP - s), (w, CAP - s),
                 (w, CAP), (c, CAP), (0, CAP - c), (0, c)], False)]


def glyph_M():
    w, s = 9.6, STROKE
    return w, [([(0, 0), (s + 0.3, 0), (w / 2, 3.9), (w - s - 0.3, 0), (w, 0), (w, CAP), (w - s, CAP), (w - s, 3.9),
                 (w / 2, 7.1), (s, 3.9), (s, CAP), (0, CAP)], False)]


def glyph_B():
    w, s, c, i = 8.0, STROKE, CHAMFER, INNER
    m = 4.8
    return w, [([(0, 0), (w - c, 0), (w, c), (w, m - 0.9), (w - 0.9, m + s / 2 - 0.2), (w, m + s + 0.6),
                 (w, CAP - c), (w - c, CAP), (0, CAP)], False),
               ([(s, s), (w - s - 0.9, s), (w - s, s + 0.9), (w - s, m - 0.3), (s, m - 0.3)], True),
               ([(s, m + s - 0.3), (w - s, m + s - 0.3), (w - s, CAP - s - i), (w - s - i, CAP - s), (s, CAP - s)], True)]


def glyph_0():
    w, contours = glyph_O(7.6)
    return w, contours + [(bar(2.9, 6.6, 4.7, 3.4, STROKE * 0.8), False)]


def glyph_1():
    s = STROKE
    return 5.2, [(rect(5.2 - s, 0, 5.2, CAP), False), (bar(0.7, 2.6, 3.6, 0.4, s), False)]


def glyph_6():
    w, s, c = 8.0, STROKE, CHAMFER
    m = CAP / 2 - 0.4
    return w, [([(c, 0), (w, 0), (w, s), (s, s), (s, m - s / 2), (w - c, m - s / 2), (w, m - s / 2 + c),
                 (w, CAP - c), (w - c, CAP), (c, CAP), (0, CAP - c), (0, c)], False),
               ([(s, m + s / 2), (w - s - 0.8, m + s / 2), (w - s, m + s / 2 + 0.8), (w - s, CAP - s), (s, CAP - s)], True)]


def glyph_space():
    return 3.6, []


def glyph_dot():
    return 2.8, [([(1.4, 3.6), (2.8, 5.0), (1.4, 6.4), (0.0, 5.0)], False)]


GLYPHS = {
    "Q": glyph_Q, "U": glyph_U, "O": glyph_O, "R": glyph_R, "V": glyph_V, "E": glyph_E, "L": glyph_L,
    "I": glyph_I, "S": glyph_S, "D": glyph_D, "C": glyph_C, "M": glyph_M, "B": glyph_B,
    "0": glyph_0, "1": glyph_1, "2": glyph_2, "6": glyph_6, " ": glyph_space,
    "\u00b7": glyph_dot,
}


def layout(text, x, y, unit, tracking=1.6, slant=0.0):
    """Contours of a line of display letters in pixels, the top of the capitals at y, and
    the line's width. slant shears the letters (pixels per pixel of height)."""
    contours = []
    pen = 0.0
    for ch in text:
        w, glyph = GLYPHS[ch]()
        for points, hole in glyph:
            pts = [(x + (pen + px) * unit + (CAP - py) * unit * slant, y + py * unit) for px, py in points]
            contours.append(oriented(pts, hole))
        pen += w + tracking
    return contours, (pen - tracking) * unit


class Mask:
    """Coverage 0..1 over a rectangle of the canvas."""

    def __init__(self, x0, y0, w, h):
        self.x0, self.y0, self.w, self.h = x0, y0, w, h
        self.v = [0.0] * (w * h)

    def at(self, x, y):
        x -= self.x0
        y -= self.y0
        if 0 <= x < self.w and 0 <= y < self.h:
            return self.v[y * self.w + x]
        return 0.0


SUBROWS = 6


def rasterize(contours, mask):
    """Adds the coverage of the contours (nonzero rule) into the mask: each pixel row is
    sampled on SUBROWS lines, and each line's spans are laid on the pixels exactly."""
    edges = []
    for pts in contours:
        for (x0, y0), (x1, y1) in zip(pts, pts[1:] + pts[:1]):
            if y0 != y1:
                edges.append((x0, y0, x1, y1, 1 if y1 > y0 else -1))
    if not edges:
        return
    ymin = max(mask.y0, int(math.floor(min(min(e[1], e[3]) for e in edges))))
    ymax = min(mask.y0 + mask.h - 1, int(math.ceil(max(max(e[1], e[3]) for e in edges))))
    share = 1.0 / SUBROWS
    for py in range(ymin, ymax + 1):
        row = (py - mask.y0) * mask.w
        for k in range(SUBROWS):
            ys = py + (k + 0.5) / SUBROWS
            crossings = []
            for x0, y0, x1, y1, d in edges:
                if (y0 <= ys < y1) or (y1 <= ys < y0):
                    crossings.append((x0 + (ys - y0) * (x1 - x0) / (y1 - y0), d))
            crossings.sort()
            winding = 0
            for j, (xc, d) in enumerate(crossings):
                before = winding
                winding += d
                if before == 0 and winding != 0:
                    start = xc
                elif before != 0 and winding == 0:
                    span_cover(mask, row, start, xc, share)


def span_cover(mask, row, xa, xb, share):
    xa -= mask.x0
    xb -= mask.x0
    xa = max(0.0, xa)
    xb = min(float(mask.w), xb)
    if xb <= xa:
        return
    i0, i1 = int(xa), int(xb)
    if i0 == i1:
        mask.v[row + i0] += (xb - xa) * share
        return
    mask.v[row + i0] += (i0 + 1 - xa) * share
    for i in range(i0 + 1, min(i1, mask.w)):
        mask.v[row + i] += share
    if i1 < mask.w:
        mask.v[row + i1] += (xb - i1) * share


def clamp_mask(mask):
    mask.v = [1.0 if v > 1.0 else v for v in mask.v]


def blur(mask, radius, passes=3):
    """Box blur repeated, close to a Gaussian; coverage outside the mask counts as 0."""
    w, h = mask.w, mask.h
    v = list(mask.v)
    for _ in range(passes):
        out = [0.0] * (w * h)
        n = 2 * radius + 1
        for y in range(h):
            base = y * w
            acc = 0.0
            for x in range(-radius, radius + 1):
                if 0 <= x < w:
                    acc += v[base + x]
            for x in range(w):
                out[base + x] = acc / n
                xo, xi = x - radius, x + radius + 1
                if 0 <= xo < w:
                    acc -= v[base + xo]
                if xi < w:
                    acc += v[base + xi]
        v = out
        out = [0.0] * (w * h)
        for x in range(w):
            acc = 0.0
            for y in range(-radius, radius + 1):
                if 0 <= y < h:
                    acc += v[y * w + x]
            for y in range(h):
                out[y * w + x] = acc / n
                yo, yi = y - radius, y + radius + 1
                if 0 <= yo < h:
                    acc -= v[yo * w + x]
                if yi < h:
                    acc += v[yi * w + x]
        v = out
    m = Mask(mask.x0, mask.y0, w, h)
    m.v = v
    return m


def dilate(mask, radius):
    """Grows the coverage by a disc of the given radius (in whole pixels)."""
    offsets = [(dx, dy) for dy in range(-radius, radius + 1) for dx in range(-radius, radius + 1)
               if dx * dx + dy * dy <= radius * radius + radius]
    w, h = mask.w, mask.h
    out = [0.0] * (w * h)
    v = mask.v
    for y in range(h):
        for x in range(w):
            best = 0.0
            for dx, dy in offsets:
                xx, yy = x + dx, y + dy
                if 0 <= xx < w and 0 <= yy < h:
                    c = v[yy * w + xx]
                    if c > best:
                        best = c
                        if best >= 1.0:
                            break
            out[y * w + x] = best
    m = Mask(mask.x0, mask.y0, w, h)
    m.v = out
    return m


def paint(canvas, mask, color, opacity=1.0, additive=False):
    """Lays a colour (or a function of x, y giving one) through the mask."""
    fn = color if callable(color) else None
    for y in range(mask.h):
        cy = mask.y0 + y
        if not 0 <= cy < canvas.h:
            continue
        for x in range(mask.w):
            a = mask.v[y * mask.w + x] * opacity
            if a <= 0.002:
                continue
            cx = mask.x0 + x
            c = fn(cx, cy) if fn else color
            if additive:
                canvas.add(cx, cy, c, a)
            else:
                canvas.blend(cx, cy, c, a)


# ---------------------------------------------------------------------------------------
# The issue's own font for small lettering.

CELL_W, CELL_H, STRIP_W = 9, 12, 2048


def load_font(assets):
    with open(os.path.join(assets, "font_bitmap.bin"), "rb") as f:
        strip = f.read()
    if len(strip) != STRIP_W * CELL_H:
        sys.exit("font_bitmap.bin has the wrong size: run gen_font.py first")
    return strip


def font_ink(strip, code, r, k):
    return strip[r * STRIP_W + (code - 32) * CELL_W + k] != 0


def text_width(text, advance=CELL_W, scale=1):
    return len(text) * advance * scale


def draw_text(canvas, strip, x, y, text, color, advance=CELL_W, scale=1, alpha=1.0, exact=False):
    """Draws text with its first cell's top-left at (x, y); exact writes the colour as it
    stands (no blending), so the pixels keep exactly that value."""
    for n, ch in enumerate(text.encode("cp437")):
        code = max(32, ch)
        for r in range(CELL_H):
            for k in range(CELL_W):
                if font_ink(strip, code, r, k):
                    for sy in range(scale):
                        for sx in range(scale):
                            px = x + n * advance * scale + k * scale + sx
                            py = y + r * scale + sy
                            if exact:
                                canvas.set(px, py, color)
                            else:
                                canvas.blend(px, py, color, alpha)


def text_mask(strip, x, y, text, advance=CELL_W, scale=1, pad=4):
    w = len(text) * advance * scale + 2 * pad
    h = CELL_H * scale + 2 * pad
    m = Mask(x - pad, y - pad, w, h)
    for n, ch in enumerate(text.encode("cp437")):
        code = max(32, ch)
        for r in range(CELL_H):
            for k in range(CELL_W):
                if font_ink(strip, code, r, k):
                    for sy in range(scale):
                        for sx in range(scale):
                            px = pad + n * advance * scale + k * scale + sx
                            py = pad + r * scale + sy
                            if px < w:
                                m.v[py * w + px] = 1.0
    return m


# ---------------------------------------------------------------------------------------
# Chrome lettering.

CHROME = [(0.00, hexc(0x1E3A8A)), (0.20, hexc(0x6FA8FF)), (0.44, hexc(0xEAF6FF)), (0.50, hexc(0xFFFFFF)),
          (0.505, hexc(0x1A0B36)), (0.60, hexc(0x46206E)), (0.80, hexc(0xD4589A)), (1.00, hexc(0xFFD9A8))]
SILVER = [(0.00, hexc(0xFFFFFF)), (0.45, hexc(0xB8C6DA)), (0.50, hexc(0x5C6B86)), (0.56, hexc(0x2A3450)),
          (1.00, hexc(0xA9BEDC))]


def chrome_text(canvas, text, x, y, unit, stops=CHROME, outline=2, shadow=(4, 5), glow=None,
                slant=0.0, tracking=1.6, bevel=0.9):
    """Display letters with a metallic fill: the ramp runs down the capitals' height, a
    bevel lit from the top left, a dark outline, a drop shadow and an optional glow."""
    contours, width = layout(text, x, y, unit, tracking, slant)
    cap = CAP * unit
    pad = int(cap * 0.5) + 12
    x0, y0 = int(x) - pad, int(y) - pad
    w, h = int(width + cap * slant) + 2 * pad, int(cap * 1.1) + 2 * pad
    mask = Mask(x0, y0, w, h)
    rasterize(contours, mask)
    clamp_mask(mask)
    rim = dilate(mask, outline) if outline else mask
    if glow:
        color, radius, strength = glow
        paint(canvas, blur(rim, radius), color, strength, additive=True)
    if shadow:
        soft = blur(rim, 2)
        soft.x0 += shadow[0]
        soft.y0 += shadow[1]
        paint(canvas, soft, (0, 0, 6), 0.85)
    if outline:
        paint(canvas, rim, (4, 5, 16), 1.0)
    height = blur(mask, 1, 2)

    def fill(px, py):
        t = (py - y) / cap
        base = ramp(stops, t)
        hx = height.at(px + 1, py) - height.at(px - 1, py)
        hy = height.at(px, py + 1) - height.at(px, py - 1)
        light = (hx + hy) * bevel
        if light > 0:
            return mix(base, (255, 255, 255), min(1.0, light))
        return mix(base, (0, 0, 0), min(1.0, -light))

    paint(canvas, mask, fill)
    return width


def glint(canvas, cx, cy, size, color=(255, 255, 255), strength=1.0):
    """A star-shaped lens glint: a bright core and four fading rays."""
    for d in range(-size, size + 1):
        a = (1.0 - abs(d) / (size + 1)) ** 2 * strength
        canvas.add(cx + d, cy, color, a)
        if d:
            canvas.add(cx, cy + d, color, a)
    for dy in range(-2, 3):
        for dx in range(-2, 3):
            r = math.hypot(dx, dy)
            canvas.add(cx + dx, cy + dy, color, max(0.0, 1 - r / 2.5) * strength * 0.6)


def starfield(canvas, seed, count, x0, y0, x1, y1, brightness=1.0, avoid=None):
    rng = Prng(seed)
    for _ in range(count):
        sx = x0 + int(rng.unit() * (x1 - x0))
        sy = y0 + int(rng.unit() * (y1 - y0))
        level = rng.unit() ** 3
        tint = rng.unit()
        color = mix((170, 200, 255), (255, 230, 200), tint)
        if avoid and avoid(sx, sy):
            continue
        if level > 0.75:
            glint(canvas, sx, sy, 5 + int(level * 4), color, 0.8 * brightness)
        else:
            canvas.add(sx, sy, color, (0.25 + level) * brightness)
            if level > 0.35:
                for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                    canvas.add(sx + dx, sy + dy, color, 0.25 * level * brightness)


def vertical_gradient(canvas, y0, y1, stops, x0=0, x1=WIDTH - 1):
    for y in range(y0, y1 + 1):
        c = ramp(stops, (y - y0) / max(1, y1 - y0))
        for x in range(x0, x1 + 1):
            canvas.set(x, y, c)


# ---------------------------------------------------------------------------------------
# The splash picture: the cover. A night sky over a chart-bar skyline, a striped
# sun, a glowing grid floor, the name in chrome and the issue line beneath it. Large soft
# shapes and bright lettering, so that it reads while only every n-th pixel is shown.

HORIZON = 400
SUN = (400, 292, 168)                # centre x, y and radius


def splash_sky(canvas):
    vertical_gradient(canvas, 0, HORIZON, [(0.0, hexc(0x03040E)), (0.45, hexc(0x0E0E34)),
                                           (0.8, hexc(0x32145C)), (1.0, hexc(0x6A1C66))])
    vertical_gradient(canvas, HORIZON + 1, HEIGHT - 1, [(0.0, hexc(0x1C0630)), (0.25, hexc(0x0C0320)),
                                                        (1.0, hexc(0x040110))])
    cx, cy, r = SUN
    starfield(canvas, 12, 520, 0, 0, WIDTH, HORIZON - 40, 1.0,
              avoid=lambda x, y: math.hypot(x - cx, y - cy) < r + 24)


def splash_sun(canvas):
    cx, cy, r = SUN
    # halo
    for y in range(max(0, cy - 2 * r), HORIZON + 1):
        for x in range(cx - 2 * r, cx + 2 * r + 1):
            d = math.hypot(x - cx, y - cy) / r
            if 1.0 < d < 2.0:
                canvas.add(x, y, (255, 70, 150), 0.22 * (2.0 - d) ** 2.2)
    top = cy - r
    for y in range(top, min(HORIZON, cy + r) + 1):
        t = (y - top) / (2 * r)
        # stripes cut into the lower part, wider towards the horizon
        if t > 0.38:
            k = (t - 0.38) / 0.62
            period = 20 - 7 * k
            gap = 1.5 + 6.5 * k
            if ((y - (top + 0.38 * 2 * r)) % period) < gap:
                continue
        color = ramp([(0.0, hexc(0xFFF27A)), (0.35, hexc(0xFFB347)), (0.7, hexc(0xFF4F8B)),
                      (1.0, hexc(0xB0207A))], t)
        span = math.sqrt(max(0.0, r * r - (y + 0.5 - cy) ** 2))
        for x in range(int(cx - span) - 1, int(cx + span) + 2):
            cover = min(1.0, max(0.0, span - abs(x + 0.5 - cx) + 0.5))
            canvas.blend(x, y, color, cover)


# Heights of the skyline's bars in grid steps, left to right: a bar chart on the horizon.
SKYLINE = [3, 5, 4, 8, 6, 11, 7, 9, 14, 10, 6, 12, 17, 13, 9, 15, 20, 16, 11, 8, 13, 18, 12, 7, 10,
           15, 9, 6, 11, 8, 5, 7, 4, 6, 3]


def splash_skyline(canvas):
    bar_w, gap = 19, 4
    total = len(SKYLINE) * (bar_w + gap) - gap
    x = (WIDTH - total) // 2
    rng = Prng(7)
    for level in SKYLINE:
        height = 12 + level * 5
        top = HORIZON - height
        for yy in range(top, HORIZON + 1):
            t = (yy - top) / height
            body = mix((34, 12, 66), (10, 4, 26), t)
            for xx in range(x, x + bar_w):
                canvas.set(xx, yy, body)
        # lit top edge and a faint column of windows
        for xx in range(x, x + bar_w):
            canvas.set(xx, top, (120, 230, 255))
            canvas.blend(xx, top + 1, (60, 150, 220), 0.8)
        for yy in range(top + 6, HORIZON - 3, 5):
            for xx in range(x + 3, x + bar_w - 3, 4):
                if rng.unit() < 0.32:
                    canvas.set(xx, yy, (255, 190, 110))
                    canvas.set(xx + 1, yy, (255, 170, 90))
        x += bar_w + gap


def splash_floor(canvas):
    cx = WIDTH / 2
    for y in range(HORIZON + 1, HEIGHT):
        dy = y + 0.5 - HORIZON
        depth = 900.0 / dy                     # distance into the floor
        footprint = 900.0 / (dy * dy)          # depth covered by one pixel row
        f = (depth / 12.0) % 1.0
        dist = min(f, 1.0 - f) * 12.0
        across = max(0.0, 1.0 - dist / footprint * 0.7)
        across *= min(1.0, max(0.0, (12.0 / footprint - 3.0) / 8.0))   # lines closer than a few pixels fade out
        fade = min(1.0, dy / 90.0)
        converge = min(1.0, max(0.0, (1.1 * dy - 3.0) / 10.0))
        for x in range(WIDTH):
            u = (x + 0.5 - cx) * depth / 900.0   # floor coordinate across
            g = (u / 1.1) % 1.0
            du = min(g, 1.0 - g) * 1.1
            along = max(0.0, 1.0 - du / (depth / 900.0) * 0.8) * converge
            line = max(across, along)
            if line > 0:
                c = mix((255, 60, 200), (80, 220, 255), min(1.0, dy / 200.0))
                canvas.add(x, y, c, line * (0.25 + 0.75 * fade))
    # the glowing horizon
    for y in range(HORIZON - 14, HORIZON + 20):
        a = math.exp(-abs(y - HORIZON) / 5.0)
        for x in range(WIDTH):
            canvas.add(x, y, (255, 90, 190), 0.55 * a * (0.6 + 0.4 * math.cos((x - cx) / WIDTH * math.pi)))


def splash_picture(strip):
    canvas = Canvas()
    splash_sky(canvas)
    splash_sun(canvas)
    splash_skyline(canvas)
    splash_floor(canvas)

    tagline = "T H E   M O N T H L Y   C H A R T S   M A G A Z I N E"
    tx = (WIDTH - text_width(tagline)) // 2
    paint(canvas, blur(text_mask(strip, tx, 86, tagline), 2), (60, 200, 255), 0.9, additive=True)
    draw_text(canvas, strip, tx, 86, tagline, (190, 240, 255))

    unit = 11.0
    _, width = layout("QUORVEL", 0, 0, unit)
    title_x = (WIDTH - width) / 2
    chrome_text(canvas, "QUORVEL", title_x, 128, unit, outline=3, shadow=(6, 8),
                glow=((255, 80, 200), 10, 0.55))
    glint(canvas, int(title_x + 2.2 * unit), 132, 16, strength=1.0)
    glint(canvas, int(title_x + width - 6), 128 + int(5.5 * unit), 12, strength=0.8)

    line = "ISSUE 12 \u00b7 DECEMBER 2026"
    u2 = 3.3
    _, w2 = layout(line, 0, 0, u2)
    chrome_text(canvas, line, (WIDTH - w2) / 2, 438, u2, stops=SILVER, outline=2, shadow=(3, 4),
                glow=((80, 200, 255), 6, 0.6))

    # A first-time reader is told how to skip the cover (the viewer takes a click, Space or
    # Return).
    hint = "click or press space to read"
    hx = (WIDTH - text_width(hint)) // 2
    paint(canvas, blur(text_mask(strip, hx, 516, hint), 2), (0, 0, 0), 0.85)
    draw_text(canvas, strip, hx, 516, hint, (200, 220, 255))

    credit = "CODE, GRAPHICS AND MUSIC BY THE QUORVEL CREW  \u00b7  FREE TO COPY"
    cx = (WIDTH - text_width(credit)) // 2
    paint(canvas, blur(text_mask(strip, cx, 556, credit), 2), (0, 0, 0), 0.9)
    draw_text(canvas, strip, cx, 556, credit, (255, 196, 120))
    return canvas


# ---------------------------------------------------------------------------------------
# The interface picture: the magazine's page. Title block at the top left, the menu in a
# glass panel at the top right, the black text window below with its steel frame.

PANEL = (574, 2, 791, 140)
HEADER = (38, 176, 765, DECORATION_BOTTOM)
FRAME_BOTTOM = (38, 580, 765, 583)
LEFT_BORDER = (38, 41)
STEEL = [(0.0, hexc(0x9DB8DD)), (0.12, hexc(0x50658C)), (0.5, hexc(0x27324F)), (0.88, hexc(0x141B2E)),
         (1.0, hexc(0x3A4B70))]
ACCENT = hexc(0x48C8FF)
AMBER = hexc(0xFFB240)


def interface_background(canvas):
    vertical_gradient(canvas, 0, HEIGHT - 1, [(0.0, hexc(0x070B1E)), (0.3, hexc(0x0A1028)),
                                              (1.0, hexc(0x0D1634))])
    # a faint grid, brighter towards the top left where the title sits
    for y in range(HEIGHT):
        for x in range(WIDTH):
            if x % 24 == 11 or y % 24 == 11:
                near = max(0.0, 1.0 - math.hypot(x - 220, y - 70) / 520.0)
                canvas.add(x, y, (40, 90, 170), 0.05 + 0.12 * near)
    # a soft light behind the title
    for y in range(0, 175):
        for x in range(0, 570):
            d = math.hypot((x - 250) / 300.0, (y - 70) / 110.0)
            if d < 1.0:
                canvas.add(x, y, (60, 40, 140), 0.28 * (1.0 - d) ** 2)
    starfield(canvas, 5, 90, 8, 8, 566, 168, 0.55)


def steel_rect(canvas, x0, y0, x1, y1, vertical=True):
    """A bevelled steel bar: light top or left edge, dark body, lit lower edge."""
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            t = (y - y0) / max(1, y1 - y0) if vertical else (x - x0) / max(1, x1 - x0)
            canvas.set(x, y, ramp(STEEL, t))


def outer_frame(canvas):
    w, h = WIDTH, HEIGHT
    for i, c in enumerate((hexc(0x8FB0D8), hexc(0x3A4C72), hexc(0x1B2540), hexc(0x0A0F20))):
        for x in range(i, w - i):
            canvas.set(x, i, c)
            canvas.set(x, h - 1 - i, mix(c, (0, 0, 0), 0.35))
        for y in range(i, h - i):
            canvas.set(i, y, c)
            canvas.set(w - 1 - i, y, mix(c, (0, 0, 0), 0.35))
    # corner studs
    for cx, cy in ((10, h - 10), (w - 10, h - 10)):
        for y in range(cy - 3, cy + 4):
            for x in range(cx - 3, cx + 4):
                d = math.hypot(x - cx, y - cy)
                if d <= 3.2:
                    canvas.set(x, y, mix((200, 220, 250), (40, 55, 90), min(1.0, d / 3.2)))


def close_box(canvas):
    x0, y0, x1, y1 = CLOSE_BOX
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            canvas.set(x, y, mix(hexc(0xFF7A4A), hexc(0xB81E3A), (y - y0) / (y1 - y0)))
    for x in range(x0, x1 + 1):
        canvas.set(x, y1, hexc(0x3A0A18))
    for y in range(y0, y1 + 1):
        canvas.set(x1, y, hexc(0x3A0A18))
    for d in range(2, 7):
        canvas.set(x0 + d, y0 + d, (255, 255, 255))
        canvas.set(x0 + 8 - d, y0 + d, (255, 255, 255))


def title_block(canvas, strip):
    unit = 6.2
    width = chrome_text(canvas, "QUORVEL", 26, 28, unit, outline=2, shadow=(4, 5),
                        glow=((255, 80, 200), 7, 0.35), tracking=1.5)
    glint(canvas, 26 + int(2.0 * unit), 31, 9, strength=0.9)
    # the chart emblem beside the name: rising bars lit at the top
    bars = [9, 14, 11, 19, 16, 25, 21, 30]
    bx = int(26 + width + 26)
    base = 28 + int(CAP * unit)
    for n, hgt in enumerate(bars):
        x0 = bx + n * 12
        top = base - int(hgt * 2.0)
        for y in range(top, base + 1):
            t = (y - top) / max(1, base - top)
            for x in range(x0, x0 + 8):
                canvas.set(x, y, mix(hexc(0xFF5FA8), hexc(0x3A1C78), t))
        for x in range(x0, x0 + 8):
            canvas.set(x, top, hexc(0xFFE0A0))
            canvas.set(x, top - 2, ACCENT)
    line = "ISSUE 12 \u00b7 DECEMBER 2026"
    u2 = 1.9
    chrome_text(canvas, line, 28, 110, u2, stops=SILVER, outline=1, shadow=(2, 2), tracking=1.7, bevel=0.5)
    tag = "THE MONTHLY CHARTS MAGAZINE  \u00b7  CHARTS, REVIEWS, STATISTICS"
    draw_text(canvas, strip, 28, 142, tag, AMBER, advance=8)
    # a rule under the block, fading to the right
    for x in range(28, 560):
        a = 1.0 - (x - 28) / 532.0
        canvas.blend(x, 160, ACCENT, 0.9 * a)
        canvas.blend(x, 161, (20, 60, 120), 0.8 * a)


def menu_panel(canvas, strip):
    x0, y0, x1, y1 = PANEL
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            t = (y - y0) / (y1 - y0)
            canvas.blend(x, y, mix(hexc(0x142250), hexc(0x0A1026), t), 0.88)
    for x in range(x0, x1 + 1):
        canvas.set(x, y0, hexc(0x5C7CB0))
        canvas.set(x, y1, hexc(0x1E2C50))
    for y in range(y0, y1 + 1):
        canvas.set(x0, y, hexc(0x3E5A8E))
        canvas.set(x1, y, hexc(0x1E2C50))
    for n, top in enumerate(MENU_TOPS):
        bottom = top + MENU_BAND - 1
        # the entry's own strip: a key cap on the left, a faint lane for the label
        for y in range(top, bottom + 1):
            t = (y - top) / (MENU_BAND - 1)
            for x in range(MENU_LEFT + 1, MENU_LEFT + 30):
                canvas.set(x, y, mix(hexc(0x2A3C68), hexc(0x16203E), t))
            for x in range(MENU_LEFT + 31, MENU_RIGHT):
                canvas.blend(x, y, hexc(0x1A2A58) if n % 2 == 0 else hexc(0x121E44), 0.9)
        for x in range(MENU_LEFT + 1, MENU_LEFT + 30):
            canvas.set(x, top, hexc(0x5A78AE))
        key, label = MENU_LABELS[n]
        kx = MENU_LEFT + 1 + (29 - text_width(key, 8)) // 2
        draw_text(canvas, strip, kx, top, key, MENU_KEY_COLOR, advance=8, exact=True)
        draw_text(canvas, strip, MENU_LEFT + 36, top, label, MENU_TEXT_COLOR, advance=8, exact=True)
    hint = "KEYS OR MOUSE  \u00b7  ESC QUITS"
    draw_text(canvas, strip, x0 + (x1 - x0 + 1 - text_width(hint, 8)) // 2, 148, hint, hexc(0x6F86B8), advance=8)


def arrow_button(canvas, box, pointing_down):
    x0, y0, x1, y1 = box
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            canvas.set(x, y, mix(hexc(0x5E78A8), hexc(0x1C2746), (y - y0) / (y1 - y0)))
    for x in range(x0, x1 + 1):
        canvas.set(x, y0, hexc(0xB8CCEE))
        canvas.set(x, y1, hexc(0x0C1222))
    for y in range(y0, y1 + 1):
        canvas.set(x0, y, hexc(0x9AB2DC))
        canvas.set(x1, y, hexc(0x0C1222))
    cx = (x0 + x1) / 2
    for r in range(6):
        y = (y0 + 5 + r) if pointing_down else (y1 - 5 - r)
        half = 5 - r
        for x in range(int(cx - half), int(cx + half) + 1):
            canvas.set(x, y, ACCENT if r < 5 else (220, 250, 255))
        canvas.set(int(cx - half), y, (220, 250, 255))


def text_window(canvas, strip):
    hx0, hy0, hx1, hy1 = HEADER
    # header: a steel bar, a cyan rule along its lower edge
    steel_rect(canvas, hx0, hy0, hx1, hy1)
    for x in range(hx0, hx1 + 1):
        canvas.set(x, hy1, ACCENT)
        canvas.set(x, hy1 - 1, hexc(0x1C5C8A))
    # the header's lettering and rivets
    title = "QUORVEL  \u00b7  ISSUE 12  \u00b7  DECEMBER 2026"
    draw_text(canvas, strip, 52, 179, title, hexc(0xE6F0FF), advance=8)
    for x in range(52 + text_width(title, 8) + 12, 700, 7):
        canvas.set(x, 185, hexc(0x7D96C0))
        canvas.set(x, 186, hexc(0x10182C))
    arrow_button(canvas, DOWN_ARROW, True)
    arrow_button(canvas, UP_ARROW, False)
    # side borders and the bottom rail
    for x in range(LEFT_BORDER[0], LEFT_BORDER[1] + 1):
        c = ramp(STEEL, (x - LEFT_BORDER[0]) / 3.0 * 0.6)
        for y in range(hy0, FRAME_BOTTOM[3] + 1):
            canvas.set(x, y, c)
    for x in range(RIGHT_BORDER[0], RIGHT_BORDER[1] + 1):
        c = ramp(STEEL, 0.4 + (x - RIGHT_BORDER[0]) / 3.0 * 0.6)
        for y in range(hy0, FRAME_BOTTOM[3] + 1):
            canvas.set(x, y, c)
    for y in range(hy0, FRAME_BOTTOM[3] + 1):
        canvas.set(LEFT_BORDER[1], y, hexc(0x2A86C0))
        canvas.set(RIGHT_BORDER[0], y, hexc(0x2A86C0))
    fx0, fy0, fx1, fy1 = FRAME_BOTTOM
    steel_rect(canvas, fx0, fy0, fx1, fy1)
    for x in range(fx0 + 4, fx1 - 3):
        canvas.set(x, fy0, hexc(0x2A86C0))
    # the window itself: black, every pixel exactly 0
    ix0, iy0, ix1, iy1 = INTERIOR
    canvas.set_rect(ix0, iy0, ix1, iy1, (0, 0, 0))
    # a soft cyan glow around the frame, outside it
    for y in range(hy0 - 8, FRAME_BOTTOM[3] + 9):
        for x in range(hx0 - 8, hx1 + 9):
            if hx0 <= x <= hx1 and hy0 <= y <= FRAME_BOTTOM[3]:
                continue
            dx = max(hx0 - x, x - hx1, 0)
            dy = max(hy0 - y, y - FRAME_BOTTOM[3], 0)
            d = math.hypot(dx, dy)
            canvas.add(x, y, (40, 140, 220), 0.22 * max(0.0, 1.0 - d / 8.0) ** 2)


def side_meters(canvas):
    """Level meters beside the window, a nod to the charts: two columns of segments on
    each side, lit from the bottom to a level, with a peak segment above."""
    segments = 58
    levels = {14: (0.62, 0.74), 24: (0.48, 0.57), 774: (0.71, 0.80), 784: (0.40, 0.52)}
    for x0, (level, peak) in levels.items():
        for seg in range(segments):
            y = 560 - seg * 6
            t = seg / (segments - 1)
            c = ramp([(0.0, hexc(0x2FC8FF)), (0.55, hexc(0x8A6CFF)), (1.0, hexc(0xFF5FA8))], t)
            if t <= level:
                color, alpha = c, 0.95
            elif abs(t - peak) < 0.5 / segments:
                color, alpha = mix(c, (255, 255, 255), 0.4), 1.0
            else:
                color, alpha = mix(c, hexc(0x0D1634), 0.86), 1.0
            for yy in range(y, y + 4):
                for xx in range(x0, x0 + 8):
                    canvas.blend(xx, yy, color, alpha)


def interface_picture(strip):
    canvas = Canvas()
    interface_background(canvas)
    side_meters(canvas)
    title_block(canvas, strip)
    menu_panel(canvas, strip)
    text_window(canvas, strip)
    outer_frame(canvas)
    close_box(canvas)
    return canvas


# ---------------------------------------------------------------------------------------
# Checks on the finished bitmaps, in the form the viewer reads them.

def decoded(bmp):
    """Pixel (x, y), top row first, as (red, green, blue)."""
    def pixel(x, y):
        j = 54 + ((HEIGHT - 1 - y) * WIDTH + x) * 3
        return bmp[j + 2], bmp[j + 1], bmp[j]
    return pixel


def check_form(name, bmp):
    if len(bmp) != 1440054 or bmp[:2] != b"BM" or struct.unpack_from("<I", bmp, 10)[0] != 54:
        sys.exit(f"{name}: not an 800 x 600 bitmap with its pixels at byte 54")


def check_interface(bmp):
    pixel = decoded(bmp)
    problems = []
    x0, y0, x1, y1 = INTERIOR
    if any(pixel(x, y) != (0, 0, 0) for y in range(y0, y1 + 1) for x in range(x0, x1 + 1)):
        problems.append("the text window's interior is not all black")
    if any(pixel(x, y) == (0, 0, 0) for y in range(WINDOW_TOP, DECORATION_BOTTOM + 1)
           for x in range(WINDOW_LEFT, WINDOW_RIGHT + 1)):
        problems.append("a black pixel in the decoration would let text show through it")
    if any(pixel(x, y) == (0, 0, 0) for y in range(WINDOW_TOP, WINDOW_BOTTOM + 1)
           for x in range(RIGHT_BORDER[0], RIGHT_BORDER[1] + 1)):
        problems.append("the right border has black pixels")
    label_colors = (MENU_KEY_COLOR, MENU_TEXT_COLOR)
    band_of = {}
    for n, top in enumerate(MENU_TOPS):
        for y in range(top, top + MENU_BAND):
            band_of[y] = n
    found = [set() for _ in MENU_TOPS]
    for y in range(HEIGHT):
        for x in range(WIDTH):
            c = pixel(x, y)
            if c in label_colors:
                if y not in band_of or not MENU_LEFT < x < MENU_RIGHT:
                    problems.append(f"menu lettering outside the entries at ({x}, {y})")
                    break
                found[band_of[y]].add(c)
    for n, colors in enumerate(found):
        if len(colors) != 2:
            problems.append(f"menu entry {n + 1} lacks its key or its label")
    for name, (bx0, by0, bx1, by1) in (("close box", CLOSE_BOX), ("down arrow", DOWN_ARROW), ("up arrow", UP_ARROW)):
        if any(pixel(x, y) == (0, 0, 0) for y in range(by0, by1 + 1) for x in range(bx0, bx1 + 1)):
            problems.append(f"the {name} is not drawn over its whole area")
    if problems:
        sys.exit("interface picture: " + "; ".join(problems))


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = argv[0] if argv else os.path.join(here, "..", "issue")
    strip = load_font(out_dir)
    interface = interface_picture(strip).bytes_bmp()
    check_form("interface.bmp", interface)
    check_interface(interface)
    splash = splash_picture(strip).bytes_bmp()
    check_form("splash.bmp", splash)
    with open(os.path.join(out_dir, "interface.bmp"), "wb") as f:
        f.write(interface)
    with open(os.path.join(out_dir, "splash.bmp"), "wb") as f:
        f.write(splash)


if __name__ == "__main__":
    main(sys.argv[1:])
