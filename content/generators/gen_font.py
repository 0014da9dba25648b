#!/usr/bin/env python3
"""Writes the issue's bitmap font: the 224 glyphs of code page 437, codes 32 to 255.

    python3 content/generators/gen_font.py [ASSETS_DIR] [--pcf FILE]   (default: content/issue/)

Letters, digits, punctuation and symbols are taken from the public-domain X11 misc-fixed
8x13 font (Debian's xfonts-base, 8x13.pcf.gz, ISO 10646 encoding): each code page 437
code is mapped to its Unicode character, source rows 1 to 12 become cell rows 0 to 11
(row 0 is blank above the letters) and the 8 source columns become cell columns 0 to 7;
column 8 stays blank. The shades, box-drawing lines and blocks (0xB0 to 0xDF) are drawn
here geometrically so that they join across whole 9 x 12 cells.

Output, the same on every run:
  font_bitmap.bin   2048 x 12 palette indices, row-major; the glyph of code c is the cell
                    of columns (c - 32) * 9 .. + 8; columns 2016 to 2047 are unused
  font_palette.bin  256 x (red, green, blue); index 0 black, index 255 white (the ink)
"""

import gzip
import math
import os
import struct
import sys

CELL_W, CELL_H = 9, 12
STRIP_W = 2048
FIRST_CODE, LAST_CODE = 32, 255
INK = 255
DEFAULT_PCF = "/usr/share/fonts/X11/misc/8x13.pcf.gz"
SOURCE_FIRST_ROW = 1   # row 0 of the 13-row source cell is blank above the letters

# ---------------------------------------------------------------------------------------
# PCF reading: just the tables a fixed-width bitmap font needs.

PCF_METRICS = 1 << 2
PCF_BITMAPS = 1 << 3
PCF_BDF_ENCODINGS = 1 << 5
PCF_BDF_ACCELERATORS = 1 << 8
PCF_ACCELERATORS = 1 << 1
PCF_COMPRESSED_METRICS = 0x100


class PcfTable:
    def __init__(self, data, offset):
        self.data = data
        self.format = struct.unpack_from("<I", data, offset)[0]
        self.big = bool(self.format & (1 << 2))   # byte order of everything after the format
        self.pos = offset + 4

    def read(self, kind):
        value = struct.unpack_from((">" if self.big else "<") + kind, self.data, self.pos)[0]
        self.pos += struct.calcsize(kind)
        return value


def read_pcf(path):
    """Returns ({code point: glyph index}, [glyph metrics], [glyph rows], font ascent).

    A glyph's rows are lists of pixel bits (1 ink) from its own top, ascent rows above the
    baseline and descent rows below; metrics are (left bearing, right bearing, ascent,
    descent)."""
    data = gzip.open(path).read() if path.endswith(".gz") else open(path, "rb").read()
    if data[:4] != b"\x01fcp":
        sys.exit(f"{path}: not a PCF font")
    count = struct.unpack_from("<i", data, 4)[0]
    tables = {}
    for i in range(count):
        kind, _fmt, _size, offset = struct.unpack_from("<iiii", data, 8 + 16 * i)
        tables[kind] = offset

    t = PcfTable(data, tables[PCF_METRICS])
    metrics = []
    if t.format & PCF_COMPRESSED_METRICS:
        n = t.read("h")
        for _ in range(n):
            left, right, _width, ascent, descent = (t.read("B") - 0x80 for _ in range(5))
            metrics.append((left, right, ascent, descent))
    else:
        n = t.read("i")
        for _ in range(n):
            left, right, _width, ascent, descent = (t.read("h") for _ in range(5))
            t.read("H")           # attributes
            metrics.append((left, right, ascent, descent))

    t = PcfTable(data, tables[PCF_BITMAPS])
    pad = 1 << (t.format & 3)
    msb_bits = bool(t.format & (1 << 3))
    n = t.read("i")
    offsets = [t.read("i") for _ in range(n)]
    t.pos += 16                   # the four total sizes, one per padding
    base = t.pos
    glyphs = []
    for g in range(n):
        left, right, ascent, descent = metrics[g]
        width = right - left
        stride = (width + 8 * pad - 1) // (8 * pad) * pad
        rows = []
        for r in range(ascent + descent):
            row = data[base + offsets[g] + r * stride:base + offsets[g] + (r + 1) * stride]
            bits = []
            for b in range(width):
                byte = row[b // 8]
                bits.append((byte >> (7 - b % 8)) & 1 if msb_bits else (byte >> (b % 8)) & 1)
            rows.append(bits)
        glyphs.append(rows)

    t = PcfTable(data, tables[PCF_BDF_ENCODINGS])
    min2, max2, min1, max1, _default = (t.read("h") for _ in range(5))
    encoding = {}
    for b1 in range(min1, max1 + 1):
        for b2 in range(min2, max2 + 1):
            index = t.read("H")
            if index != 0xFFFF:
                encoding[(b1 << 8) | b2] = index

    t = PcfTable(data, tables.get(PCF_BDF_ACCELERATORS, tables.get(PCF_ACCELERATORS)))
    for _ in range(8):
        t.read("B")               # flags
    font_ascent = t.read("i")
    return encoding, metrics, glyphs, font_ascent


def source_cell(encoding, metrics, glyphs, font_ascent, code_point):
    """The 13-row, 8-column source cell of a character, or None when the font lacks it."""
    index = encoding.get(code_point)
    if index is None:
        return None
    left, _right, ascent, _descent = metrics[index]
    cell = [[0] * 8 for _ in range(13)]
    for r, bits in enumerate(glyphs[index]):
        y = font_ascent - ascent + r
        for b, bit in enumerate(bits):
            x = left + b
            if bit and 0 <= y < 13 and 0 <= x < 8:
                cell[y][x] = 1
    return cell


# ---------------------------------------------------------------------------------------
# Code page 437 to Unicode. Python's cp437 codec gives the graphic characters for 128 to
# 255; 127 is the house symbol in the character set the pages are written in.

def cp437_char(code):
    if code == 0x7F:
        return "\u2302"
    return bytes([code]).decode("cp437")


# ---------------------------------------------------------------------------------------
# The geometric glyphs 0xB0 to 0xDF.

MID_X, MID_Y = 4, 5      # single lines run along column 4 and row 5
UP, DOWN, LEFT, RIGHT = range(4)

# Arms of every box-drawing code: weights (up, down, left, right), 0 none, 1 single,
# 2 double.
BOX_ARMS = {
    0xB3: (1, 1, 0, 0), 0xB4: (1, 1, 1, 0), 0xB5: (1, 1, 2, 0), 0xB6: (2, 2, 1, 0),
    0xB7: (0, 2, 1, 0), 0xB8: (0, 1, 2, 0), 0xB9: (2, 2, 2, 0), 0xBA: (2, 2, 0, 0),
    0xBB: (0, 2, 2, 0), 0xBC: (2, 0, 2, 0), 0xBD: (2, 0, 1, 0), 0xBE: (1, 0, 2, 0),
    0xBF: (0, 1, 1, 0), 0xC0: (1, 0, 0, 1), 0xC1: (1, 0, 1, 1), 0xC2: (0, 1, 1, 1),
    0xC3: (1, 1, 0, 1), 0xC4: (0, 0, 1, 1), 0xC5: (1, 1, 1, 1), 0xC6: (1, 1, 0, 2),
    0xC7: (2, 2, 0, 1), 0xC8: (2, 0, 0, 2), 0xC9: (0, 2, 0, 2), 0xCA: (2, 0, 2, 2),
    0xCB: (0, 2, 2, 2), 0xCC: (2, 2, 0, 2), 0xCD: (0, 0, 2, 2), 0xCE: (2, 2, 2, 2),
    0xCF: (1, 0, 2, 2), 0xD0: (2, 0, 1, 1), 0xD1: (0, 1, 2, 2), 0xD2: (0, 2, 1, 1),
    0xD3: (2, 0, 0, 1), 0xD4: (1, 0, 0, 2), 0xD5: (0, 1, 0, 2), 0xD6: (0, 2, 0, 1),
    0xD7: (2, 2, 1, 1), 0xD8: (1, 1, 2, 2), 0xD9: (1, 0, 1, 0), 0xDA: (0, 1, 0, 1),
}


def blank_cell():
    return [[0] * CELL_W for _ in range(CELL_H)]


def vline(cell, x, y0, y1):
    for y in range(y0, y1 + 1):
        cell[y][x] = 1


def hline(cell, y, x0, x1):
    for x in range(x0, x1 + 1):
        cell[y][x] = 1


def box_cell(arms):
    """Lines from the cell's edges to its centre. Single lines lie on column 4 and row 5,
    double lines one pixel either side, so every arm meets its neighbour cell's arm."""
    up, down, left, right = arms
    cell = blank_cell()
    weights = {w for w in arms if w}
    last_x, last_y = CELL_W - 1, CELL_H - 1
    if weights == {1}:
        if up:
            vline(cell, MID_X, 0, MID_Y)
        if down:
            vline(cell, MID_X, MID_Y, last_y)
        if left:
            hline(cell, MID_Y, 0, MID_X)
        if right:
            hline(cell, MID_Y, MID_X, last_x)
    elif weights == {2}:
        # Double lines are the outline, one pixel out, of the single-line path: the path's
        # own pixels stay empty, so corners and crossings come out as nested corners.
        path = set()
        if up:
            path |= {(MID_X, y) for y in range(0, MID_Y + 1)}
        if down:
            path |= {(MID_X, y) for y in range(MID_Y, last_y + 1)}
        if left:
            path |= {(x, MID_Y) for x in range(0, MID_X + 1)}
        if right:
            path |= {(x, MID_Y) for x in range(MID_X, last_x + 1)}
        for y in range(CELL_H):
            for x in range(CELL_W):
                if (x, y) in path:
                    continue
                if any((x + dx, y + dy) in path for dx in (-1, 0, 1) for dy in (-1, 0, 1)):
                    cell[y][x] = 1
    else:
        # One axis single, the other double. The double arms run to the single line; a
        # single arm stops at the nearer double line when the double axis runs through,
        # and reaches the farther one when it does not, so that it meets both.
        vertical_double = max(up, down) == 2
        if vertical_double:
            through = up and down
            for x in (MID_X - 1, MID_X + 1):
                if up:
                    vline(cell, x, 0, MID_Y)
                if down:
                    vline(cell, x, MID_Y, last_y)
            if left:
                hline(cell, MID_Y, 0, MID_X - 1 if through else MID_X + 1)
            if right:
                hline(cell, MID_Y, MID_X + 1 if through else MID_X - 1, last_x)
        else:
            through = left and right
            for y in (MID_Y - 1, MID_Y + 1):
                if left:
                    hline(cell, y, 0, MID_X)
                if right:
                    hline(cell, y, MID_X, last_x)
            if up:
                vline(cell, MID_X, 0, MID_Y - 1 if through else MID_Y + 1)
            if down:
                vline(cell, MID_X, MID_Y + 1 if through else MID_Y - 1, last_y)
    return cell


# Shades. A 9-pixel cell is odd, so no two-column pattern (a checkerboard) repeats inside
# it: every row of a cell needs one seam where the pattern skips a step, and seams at
# the same column in every row would show as a stripe down the cell boundary.
#
# 25 % (0xB0) and 75 % (0xB2, its complement) are a sheared lattice: one ink pixel in
# every fourth row of each column, the column's phase advancing 20/9 rows per column, so
# that 9 columns make whole periods and the steps spread along diagonals.
#
# 50 % (0xB1) starts as a checkerboard whose seams run along a diagonal (18 columns over
# the 12 rows, the least that joins the cells above and below) and then moves ink pixels
# for as long as that makes the blurred, tiled cell more even, which scatters the seams
# so that neither a stripe nor a diagonal line shows. All of it is deterministic.

SHADE_LATTICE_STEP = 20      # rows of phase per 9 columns; a multiple of the period 4
BLUR_SIGMA = 1.0             # pixels; about the scale at which the eye averages a shade


def lattice_quarter():
    cell = blank_cell()
    for y in range(CELL_H):
        for x in range(CELL_W):
            cell[y][x] = 1 if (y - SHADE_LATTICE_STEP * x // CELL_W) % 4 == 0 else 0
    return cell


def diagonal_checkerboard():
    cell = blank_cell()
    for y in range(CELL_H):
        seam = 3 * y // 2                      # 0, 1, 3, 4, 6, 7, 9, ... 16
        for x in range(CELL_W):
            behind = (x - seam) // CELL_W + 1  # seams at or left of x, this cell's and earlier
            cell[y][x] = 1 if (x - behind + y) % 2 == 0 else 0
    return cell


def tiled_blur_kernel():
    """kernel[a][b]: how much ink at pixel b shows at pixel a once the cell is tiled."""
    n = CELL_W * CELL_H
    kernel = [[0.0] * n for _ in range(n)]
    for a in range(n):
        for b in range(n):
            total = 0.0
            for ox in (-CELL_W, 0, CELL_W):
                for oy in (-CELL_H, 0, CELL_H):
                    dx = a % CELL_W - b % CELL_W + ox
                    dy = a // CELL_W - b // CELL_W + oy
                    total += math.exp(-(dx * dx + dy * dy) / (2 * BLUR_SIGMA * BLUR_SIGMA))
            kernel[a][b] = total
    return kernel


def evened(cell):
    """Moves one ink pixel at a time, always the move that makes the blurred tiled cell
    most even, until no move helps. The ink count stays the same."""
    n = CELL_W * CELL_H
    kernel = tiled_blur_kernel()
    ink = [cell[i // CELL_W][i % CELL_W] for i in range(n)]
    blur = [sum(kernel[a][b] for b in range(n) if ink[b]) for a in range(n)]
    mean = sum(blur) / n
    deviation = [v - mean for v in blur]
    energy = sum(d * d for d in deviation)
    while True:
        best = (energy, None, None)
        for a in (i for i in range(n) if ink[i]):
            ka = kernel[a]
            for b in (i for i in range(n) if not ink[i]):
                kb = kernel[b]
                e = sum((deviation[j] - ka[j] + kb[j]) ** 2 for j in range(n))
                if e < best[0] - 1e-9:
                    best = (e, a, b)
        energy, a, b = best
        if a is None:
            break
        ink[a], ink[b] = 0, 1
        deviation = [deviation[j] - kernel[a][j] + kernel[b][j] for j in range(n)]
    return [[ink[y * CELL_W + x] for x in range(CELL_W)] for y in range(CELL_H)]


def shade_cells():
    quarter = lattice_quarter()
    return {
        0xB0: quarter,
        0xB1: evened(diagonal_checkerboard()),
        0xB2: [[1 - v for v in row] for row in quarter],
    }


def block_cell(code):
    cell = blank_cell()
    half_x = (CELL_W + 1) // 2      # columns 0..4 left, 5..8 right
    half_y = CELL_H // 2            # rows 0..5 top, 6..11 bottom
    for y in range(CELL_H):
        for x in range(CELL_W):
            if code == 0xDB:
                ink = True
            elif code == 0xDC:
                ink = y >= half_y
            elif code == 0xDF:
                ink = y < half_y
            elif code == 0xDD:
                ink = x < half_x
            else:                           # 0xDE
                ink = x >= half_x
            cell[y][x] = 1 if ink else 0
    return cell


def geometric_cell(code, shades):
    if code in shades:
        return shades[code]
    if code in BOX_ARMS:
        return box_cell(BOX_ARMS[code])
    return block_cell(code)


# ---------------------------------------------------------------------------------------

def letter_cell(source):
    cell = blank_cell()
    for y in range(CELL_H):
        for x in range(8):
            cell[y][x] = source[y + SOURCE_FIRST_ROW][x]
    return cell


def build_cells(pcf_path):
    encoding, metrics, glyphs, font_ascent = read_pcf(pcf_path)
    cells = {}
    shades = shade_cells()
    missing = []
    for code in range(FIRST_CODE, LAST_CODE + 1):
        if code in (32, 255):
            cells[code] = blank_cell()
        elif 0xB0 <= code <= 0xDF:
            cells[code] = geometric_cell(code, shades)
        else:
            source = source_cell(encoding, metrics, glyphs, font_ascent, ord(cp437_char(code)))
            if source is None:
                missing.append(code)
                source = [[0] * 8 for _ in range(13)]
            cells[code] = letter_cell(source)
    if missing:
        sys.exit("the source font lacks codes " + ", ".join(hex(c) for c in missing))
    return cells


def strip_bytes(cells):
    strip = bytearray(STRIP_W * CELL_H)
    for code, cell in cells.items():
        left = (code - FIRST_CODE) * CELL_W
        for y in range(CELL_H):
            for x in range(CELL_W):
                if cell[y][x]:
                    strip[y * STRIP_W + left + x] = INK
    return bytes(strip)


def palette_bytes():
    palette = bytearray(768)
    palette[3 * INK:3 * INK + 3] = b"\xff\xff\xff"
    return bytes(palette)


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = os.path.join(here, "..", "issue")
    pcf = DEFAULT_PCF
    args = list(argv)
    while args:
        a = args.pop(0)
        if a == "--pcf":
            pcf = args.pop(0)
        else:
            out_dir = a
    cells = build_cells(pcf)
    with open(os.path.join(out_dir, "font_bitmap.bin"), "wb") as f:
        f.write(strip_bytes(cells))
    with open(os.path.join(out_dir, "font_palette.bin"), "wb") as f:
        f.write(palette_bytes())


if __name__ == "__main__":
    main(sys.argv[1:])
