#!/usr/bin/env python3
"""Writes the example issue's two pictures as PNG files, drawn with the issue's own font:
an interface with the menu, the close box, the two arrow buttons and the text window where
the viewer puts them, and a cover.

    gen_example_pictures.py EXAMPLE_DIR            write interface.png and splash.png
    gen_example_pictures.py --check EXAMPLE_DIR    exit 0 when they are what it would write
"""
import struct
import sys
import zlib

W, H = 800, 600
CELL_W, CELL_H, STRIP = 9, 12, 2048


def load_font(path):
    data = open(path, 'rb').read()
    return lambda code, row, col: data[row * STRIP + (code - 32) * CELL_W + col] != 0


class Canvas:
    def __init__(self, color):
        self.px = [list(color) * W for _ in range(H)]

    def set(self, x, y, c):
        if 0 <= x < W and 0 <= y < H:
            self.px[y][3 * x:3 * x + 3] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(max(y0, 0), min(y1, H - 1) + 1):
            for x in range(max(x0, 0), min(x1, W - 1) + 1):
                self.px[y][3 * x:3 * x + 3] = c

    def text(self, font, x, y, s, c, scale=1):
        for i, ch in enumerate(s.encode('cp437')):
            for r in range(CELL_H):
                for k in range(CELL_W):
                    if font(ch, r, k):
                        for dy in range(scale):
                            for dx in range(scale):
                                self.set(x + (i * CELL_W + k) * scale + dx, y + r * scale + dy, c)

    def png(self):
        raw = b''.join(b'\0' + bytes(row) for row in self.px)

        def chunk(kind, data):
            return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
        return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', W, H, 8, 2, 0, 0, 0)) +
                chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


MENU = ['EDITORIAL', 'SINGLES', 'ALBUMS', 'NEWCOMERS', 'CLIMBERS', 'FALLERS', 'LONGEST RUN',
        'BY LABEL', 'ARTIST OF THE MONTH', 'NEXT MONTH', 'MUSIC ON/OFF']
MENU_TOPS = [8, 20, 32, 43, 54, 66, 77, 89, 100, 112, 123]


def interface(font):
    c = Canvas((0x18, 0x10, 0x30))
    for y in range(0, 180):  # a warm band behind the title, darker to the bottom
        shade = 0x60 - y // 4
        c.rect(0, y, 570, y, (shade + 0x40, shade // 2, 0x30))
    c.text(font, 40, 40, 'EXAMPLE', (0xFF, 0xD0, 0x60), 4)
    c.text(font, 44, 100, 'CHARTS', (0xFF, 0xFF, 0xFF), 4)
    c.text(font, 44, 160, 'a small issue for editors to start from', (0xC0, 0xC0, 0xE0))
    for n, (label, top) in enumerate(zip(MENU, MENU_TOPS)):
        c.text(font, 586, top - 1, '%2d %s' % (n + 1, label), (0xE0, 0xE0, 0xFF))
    c.rect(0, 0, 12, 8, (0xC0, 0x30, 0x30))  # the close box
    c.text(font, 2, -2, 'x', (0xFF, 0xFF, 0xFF))
    c.rect(38, 181, 769, 583, (0x40, 0x40, 0x70))  # the text window and its frame
    c.rect(40, 183, 767, 581, (0, 0, 0))
    for x0, down in ((712, True), (739, False)):  # the arrow buttons
        c.rect(x0, 182, x0 + 17, 198, (0x50, 0x50, 0x90))
        for r in range(6):  # a small triangle, pointing down or up
            y = 187 + (r if down else 5 - r)
            c.rect(x0 + 3 + r, y, x0 + 14 - r, y, (0xFF, 0xFF, 0xFF))
    return c


def splash(font):
    c = Canvas((0, 0, 0))
    for y in range(H):
        band = (y // 40) % 2
        c.rect(0, y, W - 1, y, (0x20 + band * 0x10, 0x08, 0x40 + y // 8))
    c.text(font, 130, 220, 'EXAMPLE', (0xFF, 0xD0, 0x60), 8)
    c.text(font, 250, 340, 'CHARTS', (0xFF, 0xFF, 0xFF), 6)
    c.text(font, 290, 520, 'issue 0 - a folder to copy', (0xA0, 0xA0, 0xD0))
    return c


def main(argv):
    check = argv[:1] == ['--check']
    if check:
        argv = argv[1:]
    if len(argv) != 1:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    folder = argv[0]
    font = load_font(folder + '/font_bitmap.bin')
    status = 0
    for name, picture in (('interface.png', interface(font)), ('splash.png', splash(font))):
        data = picture.png()
        path = folder + '/' + name
        if check:
            if open(path, 'rb').read() != data:
                print('%s differs from what gen_example_pictures.py writes' % path, file=sys.stderr)
                status = 1
        else:
            open(path, 'wb').write(data)
    return status


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
