#!/usr/bin/python3
"""Writes quadrants.bmp, quadrants.gif and quadrants.jpg with Pillow: 40 x 40 pixels, each 20 x 20
quarter one solid colour (top-left red, top-right green, bottom-left blue, bottom-right
yellow), so that where a map shows the picture can be told at a glance."""
import os

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
COLOURS = [(200, 30, 30), (30, 160, 40), (40, 50, 210), (230, 220, 30)]

im = Image.new("RGB", (40, 40))
im.putdata([COLOURS[(y >= 20) * 2 + (x >= 20)] for y in range(40) for x in range(40)])
im.save(os.path.join(HERE, "quadrants.bmp"))
im.save(os.path.join(HERE, "quadrants.jpg"), quality=95)
im.quantize(4).save(os.path.join(HERE, "quadrants.gif"))
