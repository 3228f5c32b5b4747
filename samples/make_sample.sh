#!/bin/sh
# Remakes the sample map's data files from Natural Earth's 1:110m countries and populated places
# as Debian's python3-geopandas package ships them (needs apt-get download, dpkg-deb and gdal-bin). The
# files are committed; nothing runs this script.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
apt-get download python3-geopandas >/dev/null 2>&1
dpkg-deb -x python3-geopandas_*.deb pkg
data=pkg/usr/lib/python3/dist-packages/geopandas/datasets
for ext in shp shx dbf; do cp "$data/naturalearth_cities/naturalearth_cities.$ext" "$here/ne_cities.$ext"; done

# The countries' box reaches 180.00000000000006 east, which makes it wider than 360 degrees, and a
# shapefile that wide is read as projected. GDAL's ogr2ogr (gdal-bin) clips the shapes to the
# world; the table is kept as shipped (the clip would narrow some numeric fields).
countries=$data/naturalearth_lowres/naturalearth_lowres
ogr2ogr -f "ESRI Shapefile" out "$countries.shp" -nln ne_countries -clipsrc -180 -90 180 90 2>/dev/null
cp out/ne_countries.shp out/ne_countries.shx "$here/"
cp "$countries.dbf" "$here/ne_countries.dbf"
