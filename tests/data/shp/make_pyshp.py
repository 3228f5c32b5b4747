#!/usr/bin/python3
"""Writes the small synthetic shapefiles of this folder with pyshp (Debian's python3-pyshp 2.3),
an independent writer. Run by make_fixtures.sh; coordinates are degrees."""
import shapefile


def fields(w):
    w.field('NAME', 'C', 20)
    w.field('VALUE', 'N', 10, 2)
    w.field('ID', 'N', 6, 0)


# Points, a null shape between them: the records after it keep their own rows.
w = shapefile.Writer('pyshp_points', shapeType=shapefile.POINT)
fields(w)
w.point(6.13, 49.61); w.record('Luxembourg', 1.5, 1)
w.null();             w.record('Nothing', 2.25, 2)
w.point(-77.04, -12.05); w.record('Lima', -3.75, 3)
w.point(179.2166471, -8.5166432); w.record('Funafuti', 0, 4)
w.point(-0.0000005, 0.0000015); w.record('Halves', 5, 5)
w.close()

# Lines: a part of one point (dropped), a null, several parts, a line of two points.
w = shapefile.Writer('pyshp_lines', shapeType=shapefile.POLYLINE)
fields(w)
w.line([[[10, 10]], [[11, 10], [12, 11], [13, 10]], [[14, 14], [15, 15]]]); w.record('Three parts', 1, 1)
w.null(); w.record('No line', 2, 2)
w.line([[[-5.5, 40.25], [-4.75, 41.5]]]); w.record('Two points', 3, 3)
w.line([[[20, -30], [21, -31], [22, -30], [23, -31]], [[24, -30], [25, -31]]]); w.record('Two parts', 4, 4)
w.close()

# Polygons: an outer ring with a hole, two polygons in one record, a null, a triangle.
w = shapefile.Writer('pyshp_polygons', shapeType=shapefile.POLYGON)
fields(w)
w.poly([[[0, 0], [0, 10], [10, 10], [10, 0], [0, 0]],
        [[2, 2], [8, 2], [8, 8], [2, 8], [2, 2]]]); w.record('Holed', 10, 1)
w.poly([[[20, 0], [20, 5], [25, 5], [20, 0]],
        [[30, 0], [30, 5], [35, 5], [30, 0]]]); w.record('Two islands', 20, 2)
w.null(); w.record('No area', 30, 3)
w.poly([[[-60.5, -20.25], [-60, -19.75], [-59.5, -20.25], [-60.5, -20.25]]]); w.record('Triangle', 40, 4)
w.close()

# Types the reader passes over whole: every record keeps its place all the same.
w = shapefile.Writer('pyshp_multipoint', shapeType=shapefile.MULTIPOINT)
fields(w)
w.multipoint([[1, 1], [2, 2], [3, 3]]); w.record('Three', 1, 1)
w.null(); w.record('None', 2, 2)
w.multipoint([[4, 4]]); w.record('One', 3, 3)
w.close()

w = shapefile.Writer('pyshp_polygonz', shapeType=shapefile.POLYGONZ)
fields(w)
w.polyz([[[0, 0, 1], [0, 1, 2], [1, 1, 3], [0, 0, 1]]]); w.record('Z ring', 1, 1)
w.polyz([[[5, 5, 0], [5, 6, 0], [6, 6, 0], [5, 5, 0]]]); w.record('Flat ring', 2, 2)
w.close()

w = shapefile.Writer('pyshp_pointm', shapeType=shapefile.POINTM)
fields(w)
w.pointm(1, 2, 3); w.record('M point', 1, 1)
w.pointm(4, 5, 6); w.record('Another', 2, 2)
w.close()
