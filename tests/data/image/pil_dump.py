#!/usr/bin/python3
"""Prints an image as Pillow decodes it: "width height" on one line, then the first frame's
RGB bytes in hex, rows top first. Used by the image tests as an independent decoder.
With WIDTH HEIGHT after the file, the picture is first resized to that size by nearest neighbour
(each new pixel takes the source pixel its centre lies in)."""
import sys

from PIL import Image

im = Image.open(sys.argv[1])
im.seek(0)
rgb = im.convert("RGB")
if len(sys.argv) >= 4:
    rgb = rgb.resize((int(sys.argv[2]), int(sys.argv[3])), Image.NEAREST)
print(rgb.width, rgb.height)
print(rgb.tobytes().hex())
