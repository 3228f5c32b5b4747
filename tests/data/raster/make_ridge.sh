#!/bin/sh
# Writes ridge_records.dem, a small real USGS DEM in 1024-byte records each ended by a line end
# (as many distributed DEMs are), and ridge_records.gdal.asc, GDAL's own reading of it. Run once:
#
#     sh tests/data/raster/make_ridge.sh
#
# A 13 x 9 grid of elevations 30" apart (a void, sea level and a negative post among them) goes
# through a GeoTIFF to GDAL's USGS DEM writer; an LF is then put after every 1024-byte record.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 - "$work/ridge.asc" <<'PY'
import math, sys
cols, rows = 13, 9
lines = ["ncols %d" % cols, "nrows %d" % rows, "xllcorner 6.0", "yllcorner 49.5",
         "cellsize 0.008333333333333", "NODATA_value -32767"]
for r in range(rows):
    vals = []
    for c in range(cols):
        v = int(200 + 150 * math.sin(c / 2.0) + 40 * r - 3 * r * c)
        v = {(4, 6): -32767, (8, 0): -12, (0, 12): 0}.get((r, c), v)
        vals.append(str(v))
    lines.append(" ".join(vals))
open(sys.argv[1], "w").write("\n".join(lines) + "\n")
PY
gdal_translate -q -of GTiff -a_srs EPSG:4326 -ot Int16 "$work/ridge.asc" "$work/ridge.tif"
gdal_translate -q -of USGSDEM -co PRODUCT=DEFAULT "$work/ridge.tif" "$work/ridge.dem"
/usr/bin/python3 - "$work/ridge.dem" "$here/ridge_records.dem" <<'PY'
import sys
src = open(sys.argv[1], "rb").read()
assert len(src) % 1024 == 0
open(sys.argv[2], "wb").write(b"".join(src[i:i + 1024] + b"\n" for i in range(0, len(src), 1024)))
PY
gdal_translate -q -of AAIGrid "$here/ridge_records.dem" "$work/ridge.asc"
cp "$work/ridge.asc" "$here/ridge_records.gdal.asc"
rm -f "$here"/*.aux.xml
ls -l "$here/ridge_records.dem" "$here/ridge_records.gdal.asc"
