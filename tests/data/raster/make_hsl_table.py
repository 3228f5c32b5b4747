#!/usr/bin/python3
"""Prints colours through Python's colorsys (the HLS model of Foley and van Dam), each value scaled
to 0..255 and rounded half to even as Python's round does:

    rgb R G B -> H S L      RGB to HSL
    hsl H S L -> R G B      HSL back to RGB

over a sampled RGB cube (greys, primaries and hues near 360 among them) and a sampled HSL box."""
import colorsys

steps = [0, 1, 17, 64, 85, 127, 128, 170, 200, 254, 255]
for r in steps:
    for g in steps:
        for b in steps:
            h, l, s = colorsys.rgb_to_hls(r / 255, g / 255, b / 255)
            print("rgb", r, g, b, round(h * 255), round(s * 255), round(l * 255))
for r, g, b in [(255, 0, 1), (255, 1, 0), (254, 0, 2), (255, 0, 255), (1, 0, 0)]:
    h, l, s = colorsys.rgb_to_hls(r / 255, g / 255, b / 255)
    print("rgb", r, g, b, round(h * 255), round(s * 255), round(l * 255))
hsteps = [0, 1, 42, 43, 85, 128, 170, 212, 213, 254, 255]
lsteps = [0, 1, 64, 127, 128, 200, 255]
ssteps = [0, 1, 100, 128, 255]
for h in hsteps:
    for s in ssteps:
        for l in lsteps:
            r, g, b = colorsys.hls_to_rgb(h / 255, l / 255, s / 255)
            print("hsl", h, s, l, round(r * 255), round(g * 255), round(b * 255))
