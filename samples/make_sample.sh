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

countries=$data/naturalearth_lowres/naturalearth_lowres
for ext in shp shx dbf; do cp "$countries.$ext" "$here/ne_countries.$ext"; done
