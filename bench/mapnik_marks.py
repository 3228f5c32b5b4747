#!/usr/bin/python3
"""Draws N point markers with mapnik, the yardstick of the marks benchmark: N points at the same
pseudo-random pixels as marks_bench (a CSV datasource in pixel coordinates on a W x H map), each
drawn with the marker closest to one mark style, the raw image written.

Usage: mapnik_marks.py KIND N W H OUT DIR
  KIND: square, diamond, circle, triangle, ibeam, cross (SVG shapes), ring (an SVG circle with a
  radial gradient), bitmap (a 16 x 16 PNG), glyph (one letter of text); DIR holds the marker files.
"""
import os
import random
import sys

import mapnik

SHAPES = {
    "square": '<rect x="0" y="0" width="8" height="8" fill="#c81e28" stroke="#000" stroke-width="1"/>',
    "diamond": '<path d="M0 4 L4 0 L8 4 L4 8 Z" fill="#c81e28" stroke="#000" stroke-width="1"/>',
    "circle": '<circle cx="4" cy="4" r="4" fill="#c81e28" stroke="#000" stroke-width="1"/>',
    "triangle": '<path d="M0 4 L4 0 L8 4 Z" fill="#c81e28" stroke="#000" stroke-width="1"/>',
    "ibeam": '<path d="M3 4 L3 1 L2 1 L2 0 L6 0 L6 1 L5 1 L5 7 L6 7 L6 8 L2 8 L2 7 L3 7 Z" fill="#c81e28" '
             'stroke="#000" stroke-width="1"/>',
    "cross": '<path d="M0 6 L0 2 L2 2 L2 0 L6 0 L6 2 L8 2 L8 6 L6 6 L6 8 L2 8 L2 6 Z" fill="#c81e28" '
             'stroke="#000" stroke-width="1"/>',
    "ring": '<defs><radialGradient id="g" gradientUnits="userSpaceOnUse" cx="5" cy="5" r="11"><stop offset="0" stop-color="#fff"/>'
            '<stop offset="1" stop-color="#c81e28"/></radialGradient></defs>'
            '<circle cx="8" cy="8" r="8" fill="url(#g)"/>',
}


def marker_file(kind, folder):
    if kind == "bitmap":
        path = os.path.join(folder, "mark.png")
        if not os.path.exists(path):
            image = mapnik.Image(16, 16)
            image.fill(mapnik.Color(200, 30, 40))
            image.save(path, "png")
        return path
    size = 16 if kind == "ring" else 8
    path = os.path.join(folder, kind + ".svg")
    with open(path, "w") as f:
        f.write('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d">%s</svg>' % (size, size, SHAPES[kind]))
    return path


def main():
    kind, n, w, h, out, folder = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), sys.argv[5], sys.argv[6]
    rnd = random.Random(7)
    rows = ["x,y"] + ["%d,%d" % (rnd.randrange(w), rnd.randrange(h)) for _ in range(n)]
    m = mapnik.Map(w, h)
    if kind == "glyph":
        symbolizer = ('<TextSymbolizer face-name="DejaVu Sans Book" size="8" fill="rgb(200,30,40)" '
                      'allow-overlap="true">\'A\'</TextSymbolizer>')
    else:
        symbolizer = ('<MarkersSymbolizer file="%s" allow-overlap="true" ignore-placement="true"/>'
                      % marker_file(kind, folder))
    mapnik.load_map_from_string(
        m, '<Map background-color="white"><Style name="marks"><Rule>%s</Rule></Style></Map>' % symbolizer)
    layer = mapnik.Layer("marks")
    layer.datasource = mapnik.Datasource(type="csv", inline="\n".join(rows) + "\n")
    layer.styles.append("marks")
    m.layers.append(layer)
    m.zoom_to_box(mapnik.Box2d(0, 0, w, h))
    image = mapnik.Image(w, h)
    mapnik.render(m, image)
    with open(out, "wb") as f:
        f.write(image.tostring())


if __name__ == "__main__":
    main()
