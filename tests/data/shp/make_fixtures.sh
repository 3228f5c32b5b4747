#!/bin/sh
# Remakes the shapefile fixtures of this folder and their reference listings. Needs gdal-bin
# (ogr2ogr), proj-bin (invproj), python3-pyshp for /usr/bin/python3, and apt-get download; run it
# from any directory. The files written are committed; the tests never run this script.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
apt-get download python3-geopandas >/dev/null 2>&1
dpkg-deb -x python3-geopandas_*.deb pkg
data=pkg/usr/lib/python3/dist-packages/geopandas/datasets
countries=$data/naturalearth_lowres/naturalearth_lowres.shp

# Natural Earth 1:110m populated places, as shipped (243 points, box -175..179).
for ext in shp shx dbf; do cp "$data/naturalearth_cities/naturalearth_cities.$ext" "$here/ne_cities.$ext"; done

shp() {  # shp <name> <ogr2ogr arguments...>
    name=$1
    shift
    rm -rf out && ogr2ogr -f "ESRI Shapefile" out "$countries" -nln "$name" "$@" 2>/dev/null
    for ext in shp shx dbf; do cp "out/$name.$ext" "$here/"; done
}

# Countries written by GDAL: single rings, a ring with a hole (South Africa around Lesotho),
# several polygons per record (Fiji across the antimeridian, Vanuatu, Canada's islands).
shp ne_countries -where "name IN ('South Africa','Lesotho','Fiji','Vanuatu','Luxembourg','Canada')"

# North American countries in degrees, and the same projected by GDAL (PROJ) into the equal-area
# projection the reader inverts; every point lies within 90° of longitude of its centre.
america="name IN ('Canada','Mexico','Cuba','Guatemala','Belize','Honduras')"
shp ne_america -where "$america"
shp ne_america_laea -where "$america" -t_srs "+proj=laea +lat_0=45 +lon_0=-100 +R=6370997 +units=m +no_defs"

cd "$here"
/usr/bin/python3 make_pyshp.py

for f in ne_cities ne_countries ne_america pyshp_points pyshp_lines pyshp_polygons \
         pyshp_multipoint pyshp_polygonz pyshp_pointm; do
    /usr/bin/python3 shp_dump.py "$f" > "$f.pyshp.txt"
done

# The inverse projection by PROJ on a grid within 2,000 km of the centre, near the edge of its
# range (2R = 12,741,994 m), beyond it, and more than 90 degrees of longitude from the centre:
# x y longitude latitude.
{
    for x in -2000000 -1500000 -1000000 -500000 0 500000 1000000 1500000 2000000; do
        for y in -2000000 -1000000 0 1000000 2000000; do echo "$x $y"; done
    done
    echo "0 0"; echo "123.25 -987.5"; echo "6000000 0"; echo "-6000000 3000000"; echo "0 -9000000"
    echo "3000000 -4000000"; echo "0 12000000"; echo "0 -12741000"; echo "-8000000 -8000000"
    echo "9000000 9000000"
} > "$work/grid.in"
invproj -f %.12f +proj=laea +lat_0=45 +lon_0=-100 +R=6370997 "$work/grid.in" |
    paste -d' ' "$work/grid.in" - | tr '\t' ' ' > laea_invproj.txt
