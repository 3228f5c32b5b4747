#!/usr/bin/env python3
"""Turns the country outlines of the Digital Chart of the World netCDF file (as gdalmdiminfo
-detailed dumps it, JSON on stdin) into GeoJSON text sequences, one MultiPolygon feature per
country and line, for ogr2ogr.

Each country X has arrays X_lon and X_lat of 16-bit steps: degrees = min + step / scale. A
longitude step of 65535 starts a new ring. Longitudes are stored 0..360; a ring lying wholly east
of 180 is moved to -180..0, so that the map is centred on Greenwich. Only the two-letter country
codes are taken (the four-letter ones are states inside them). Each ring becomes a polygon of its
own: the file holds outlines only, and both renderers fill every ring alike.
"""
import json
import sys

SEP = 65535


def rings(lon, lat):
    xmin, xs = lon["attributes"]["min"], lon["attributes"]["scale"]
    ymin, ys = lat["attributes"]["min"], lat["attributes"]["scale"]
    ring = []
    for u, v in zip(lon["values"], lat["values"]):
        if u == SEP:
            if len(ring) >= 4:
                yield ring
            ring = []
            continue
        ring.append((xmin + u / xs, ymin + v / ys))
    if len(ring) >= 4:
        yield ring


def attr(a):
    # gdalmdiminfo writes {"datatype": ..., "value": x} with -detailed, a bare value without.
    return {k: (v["value"] if isinstance(v, dict) else v) for k, v in a.items()}


def main():
    data = json.load(sys.stdin)
    arrays = data["arrays"]
    for a in arrays.values():
        a["attributes"] = attr(a.get("attributes", {}))
    codes = sorted(n[:-4] for n in arrays if n.endswith("_lon") and len(n) == 6)
    total = 0
    for code in codes:
        polys = []
        count = 0
        for ring in rings(arrays[code + "_lon"], arrays[code + "_lat"]):
            if ring[0] != ring[-1]:
                ring.append(ring[0])
            if min(x for x, _ in ring) > 180:
                ring = [(x - 360, y) for x, y in ring]
            count += len(ring)
            polys.append("[[" + ",".join("[%.6f,%.6f]" % p for p in ring) + "]]")
        if polys:
            sys.stdout.write('{"type":"Feature","properties":{"ISO2":"%s","NPOINTS":%d},'
                             '"geometry":{"type":"MultiPolygon","coordinates":[%s]}}\n'
                             % (code, count, ",".join(polys)))
            total += count
    print("countries: %d, vertices: %d" % (len(codes), total), file=sys.stderr)


if __name__ == "__main__":
    main()
