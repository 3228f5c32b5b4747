#!/usr/bin/python3
"""Prints an image as Pillow decodes it: "width height" on one line, then the first frame's
RGB bytes in hex, rows top first. Used by the image tests as an independent decoder."""
import sys

from PIL import Image

im = Image.open(sys.argv[1])
im.seek(0)
rgb = im.convert("RGB")
print(rgb.width, rgb.height)
print(rgb.tobytes().hex())
