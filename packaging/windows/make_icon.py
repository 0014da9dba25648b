#!/usr/bin/env python3
"""Writes packaging/windows/quorvel.ico from the desktop icons in packaging/icons/: every
quorvel-*.png found there (16 to 256 pixels), each stored whole as a PNG image inside the
icon file (the form Windows reads since Vista). Run it again when the icons change:
    python3 packaging/windows/make_icon.py
"""
import glob
import os
import struct
import sys

here = os.path.dirname(os.path.abspath(__file__))
sources = sorted(glob.glob(os.path.join(here, "..", "icons", "quorvel-*.png")))
images = []
for path in sources:
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{path}: not a PNG file")
    width, height = struct.unpack(">II", data[16:24])
    if width > 256 or height > 256:
        continue
    images.append((width, height, data))
if not images:
    sys.exit("no icon of at most 256 x 256 pixels in packaging/icons/")
images.sort()
out = struct.pack("<HHH", 0, 1, len(images))
offset = 6 + 16 * len(images)
for width, height, data in images:
    # A size of 256 is written as 0; 32 bits a pixel, one plane.
    out += struct.pack("<BBBBHHII", width % 256, height % 256, 0, 0, 1, 32, len(data), offset)
    offset += len(data)
for _, _, data in images:
    out += data
open(os.path.join(here, "quorvel.ico"), "wb").write(out)
print(f"quorvel.ico: {len(images)} image(s)")
