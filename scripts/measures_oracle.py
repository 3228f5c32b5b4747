#!/usr/bin/env python3
"""Reference values for the geodesic measures test: area, open perimeter and area centroid of
sample country polygons on a sphere of radius 3960 miles.

Perimeters (the sum of the great-circle lengths of consecutive points of every part) come from
PROJ's geod on a sphere of that radius. Areas are those of the regions the rings bound as the map
draws them, every edge straight in longitude and latitude (across the date line the short way):
each edge is cut into pieces of at most 0.005 degree, and the exact spherical excess of the pieces
is summed (signed, over the parts); a ring that winds round a pole is closed along the pole that
gives the smaller region. Centroids come from the area-weighted centroid on the sphere surface.
Writes tests/data/measures/countries.txt: one line per polygon,
  index name points area_km2 perimeter_km centroid_lon centroid_lat
Run from the repository root with /usr/bin/python3; needs geod (proj-bin)."""
import math
import struct
import subprocess
import sys

RADIUS_M = 3960 * 1609.344
SHP = "samples/ne_countries.shp"
DBF = "samples/ne_countries.dbf"
NAMES = ["Luxembourg", "Cyprus", "Jamaica", "Qatar", "Belgium", "Iceland", "France", "Mongolia",
         "Brazil", "Australia", "United States of America", "Canada", "Russia", "Fiji", "Antarctica"]
STEP = 0.005  # degrees: the longest piece of an edge


def read_shapes():
    data = open(SHP, "rb").read()
    pos, shapes = 100, []
    while pos + 8 <= len(data):
        _, length = struct.unpack(">ii", data[pos:pos + 8])
        rec = data[pos + 8:pos + 8 + 2 * length]
        pos += 8 + 2 * length
        kind = struct.unpack("<i", rec[:4])[0]
        if kind != 5:
            shapes.append(None)
            continue
        nparts, npoints = struct.unpack("<ii", rec[36:44])
        starts = list(struct.unpack("<%di" % nparts, rec[44:44 + 4 * nparts]))
        off = 44 + 4 * nparts
        pts = [struct.unpack("<dd", rec[off + 16 * i:off + 16 * i + 16]) for i in range(npoints)]
        starts.append(npoints)
        shapes.append([pts[starts[k]:starts[k + 1]] for k in range(nparts)])
    return shapes


def read_names():
    data = open(DBF, "rb").read()
    nrec, hlen, rlen = struct.unpack("<IHH", data[4:12])
    fields, off = [], 32
    while data[off] != 0x0D:
        fields.append((data[off:off + 11].split(b"\0")[0].decode(), data[off + 16]))
        off += 32
    names = []
    for r in range(nrec):
        rec = data[hlen + r * rlen + 1:hlen + (r + 1) * rlen]
        cols, p = [], 0
        for _, w in fields:
            cols.append(rec[p:p + w].decode("latin-1").strip())
            p += w
        names.append(cols)
    return names


def geod_lengths(pairs):
    inp = "".join("%.12f %.12f %.12f %.12f\n" % (a[1], a[0], b[1], b[0]) for a, b in pairs)
    out = subprocess.run(["geod", "+a=%r" % RADIUS_M, "+b=%r" % RADIUS_M, "-I", "-f", "%.9f"],
                         input=inp, capture_output=True, text=True, check=True).stdout
    return [float(line.split()[2]) for line in out.splitlines()]


def excess(x1, y1, x2, y2):
    """Signed spherical excess between the great-circle piece and the equator (radians)."""
    dl = math.radians(x2 - x1)
    t1, t2 = math.tan(math.radians(y1) / 2), math.tan(math.radians(y2) / 2)
    return 2 * math.atan2(math.tan(dl / 2) * (t1 + t2), 1 + t1 * t2)


def edge_excess(x1, y1, x2, y2):
    """The edge straight in longitude and latitude, as short great-circle pieces."""
    n = max(1, int(math.ceil(max(abs(x2 - x1), abs(y2 - y1)) / STEP)))
    s = 0.0
    for k in range(n):
        a, b = k / n, (k + 1) / n
        s += excess(x1 + (x2 - x1) * a, y1 + (y2 - y1) * a, x1 + (x2 - x1) * b, y1 + (y2 - y1) * b)
    return s


def ring_area(ring):
    """Signed area of a ring in steradians (counter-clockwise positive), closing edge included."""
    s, turn, x = 0.0, 0.0, ring[0][0]
    n = len(ring)
    for i in range(n):
        (x1, y1), (x2, y2) = ring[i], ring[(i + 1) % n]
        dl = ((x2 - x1 + 180) % 360) - 180
        s += edge_excess(x, y1, x + dl, y2)
        x += dl
        turn += dl
    if abs(turn) <= 180:
        return s
    # Winds round a pole: back at the first point (x, y0), the ring is closed down its meridian to
    # either pole, along the pole by -turn and up again; the smaller region is the one meant.
    y0 = ring[0][1]
    closings = [s + edge_excess(x, y0, x, pole) + edge_excess(x, pole, x - turn, pole) +
                edge_excess(x - turn, pole, x - turn, y0) for pole in (-90, 90)]
    return min(closings, key=abs)


def vec(p):
    lon, lat = math.radians(p[0]), math.radians(p[1])
    return (math.cos(lat) * math.cos(lon), math.cos(lat) * math.sin(lon), math.sin(lat))


def tri_centroid(a, b, c):
    """Area and (unnormalised) centroid direction of a small spherical triangle."""
    va, vb, vc = vec(a), vec(b), vec(c)
    det = (va[0] * (vb[1] * vc[2] - vb[2] * vc[1]) - va[1] * (vb[0] * vc[2] - vb[2] * vc[0]) +
           va[2] * (vb[0] * vc[1] - vb[1] * vc[0]))
    dots = 1 + sum(va[i] * vb[i] for i in range(3)) + sum(vb[i] * vc[i] for i in range(3)) + \
        sum(vc[i] * va[i] for i in range(3))
    e = 2 * math.atan2(det, dots)
    m = [va[i] + vb[i] + vc[i] for i in range(3)]
    norm = math.sqrt(sum(v * v for v in m))
    return e, [v / norm * e for v in m]


def centroid(parts):
    a = parts[0][0]
    acc, total = [0.0, 0.0, 0.0], 0.0
    for ring in parts:
        for k in range(1, len(ring) + 1):
            e, m = tri_centroid(a, ring[k - 1], ring[k % len(ring)])
            acc = [acc[i] + m[i] for i in range(3)]
            total += e
    if total < 0:  # clockwise rings: the weighted sum points away from the shape
        acc = [-v for v in acc]
    lon = math.degrees(math.atan2(acc[1], acc[0]))
    lat = math.degrees(math.atan2(acc[2], math.hypot(acc[0], acc[1])))
    return lon, lat


def main():
    shapes, names = read_shapes(), read_names()
    name_col = None
    for c in range(len(names[0])):
        if any(r[c] == "France" for r in names):
            name_col = c
    out = ["# index name points area_km2 perimeter_km centroid_lon centroid_lat"]
    for want in NAMES:
        idx = next(i for i, r in enumerate(names) if r[name_col] == want)
        parts = shapes[idx]
        pairs = [(p[k - 1], p[k]) for p in parts for k in range(1, len(p))]
        perim = sum(geod_lengths(pairs)) / 1000
        area = abs(sum(ring_area(p) for p in parts)) * (RADIUS_M / 1000) ** 2
        clon, clat = centroid(parts)
        out.append("%d %s %d %.6f %.6f %.6f %.6f" % (idx, want.replace(" ", "_"),
                   sum(len(p) for p in parts), area, perim, clon, clat))
    open("tests/data/measures/countries.txt", "w").write("\n".join(out) + "\n")


if __name__ == "__main__":
    sys.exit(main())
