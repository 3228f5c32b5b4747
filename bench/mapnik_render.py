#!/usr/bin/python3
"""Renders a polygon shapefile with mapnik, the second yardstick of the shapefile benchmark: a
shapefile datasource, one rule with a polygon symbolizer and its outline (a line symbolizer,
one pixel), zoomed to the given window, written as the raw pixels of the image (no encoder, as
a BMP costs next to nothing to write).

Usage: mapnik_render.py FILE.shp OUT W H WEST SOUTH EAST NORTH
       mapnik_render.py --startup        (imports mapnik and renders an empty map)
"""
import sys

import mapnik


def main():
    if sys.argv[1:] == ["--startup"]:
        m = mapnik.Map(16, 16)
        mapnik.render(m, mapnik.Image(16, 16))
        return
    shp, out = sys.argv[1], sys.argv[2]
    w, h = int(sys.argv[3]), int(sys.argv[4])
    west, south, east, north = (float(v) for v in sys.argv[5:9])
    m = mapnik.Map(w, h)
    m.background = mapnik.Color("white")
    rule = mapnik.Rule()
    fill = mapnik.PolygonSymbolizer()
    fill.fill = mapnik.Color(0, 128, 0)
    rule.symbols.append(fill)
    outline = mapnik.LineSymbolizer()
    outline.stroke = mapnik.Color(0, 0, 0)
    outline.stroke_width = 1.0
    rule.symbols.append(outline)
    style = mapnik.Style()
    style.rules.append(rule)
    m.append_style("polygons", style)
    layer = mapnik.Layer("polygons")
    layer.datasource = mapnik.Shapefile(file=shp)
    layer.styles.append("polygons")
    m.layers.append(layer)
    m.zoom_to_box(mapnik.Box2d(west, south, east, north))
    image = mapnik.Image(w, h)
    mapnik.render(m, image)
    with open(out, "wb") as f:
        f.write(image.tostring())


if __name__ == "__main__":
    main()
