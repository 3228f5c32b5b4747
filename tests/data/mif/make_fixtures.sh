#!/bin/sh
# Remakes the MIF/MID fixtures of this folder and their reference listings from public-domain
# Natural Earth data (1:110m countries and populated places, as shipped by Debian's
# python3-geopandas package). Needs gdal-bin (ogr2ogr, ogrinfo) and apt-get download; run it from
# any directory. The files written are committed; the tests never run this script.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
apt-get download python3-geopandas >/dev/null 2>&1
dpkg-deb -x python3-geopandas_*.deb pkg
data=pkg/usr/lib/python3/dist-packages/geopandas/datasets
countries=$data/naturalearth_lowres/naturalearth_lowres.shp
cities=$data/naturalearth_cities/naturalearth_cities.shp

mif() {  # mif <name> <source> <ogr2ogr arguments...>
    name=$1 src=$2
    shift 2
    rm -rf out && ogr2ogr -f "MapInfo File" -dsco FORMAT=MIF out "$src" -nln "$name" "$@" 2>/dev/null
    cp out/"$name".mif out/"$name".mid "$here"/
    # The listing without the layer's coordinate system, which the tests do not use.
    ogrinfo -ro -al "$here/$name.mif" |
        awk '/^Layer SRS WKT:/ {skip=1; next} skip && /^Data axis/ {skip=0} !skip' |
        grep -v '^INFO: Open\|using driver' > "$here/$name.ogrinfo.txt"
}

# Points: one Point clause per city; a label with a comma and double quotes in it.
mif ne_cities "$cities" -dialect sqlite -sql "SELECT geometry, name,
    name || ', \"capital\"' AS label FROM naturalearth_cities
    WHERE name IN ('Vaduz','Paris','Lomé','Canberra','Lima','Ottawa','Tokyo','Nairobi',
                   'Reykjavík','Buenos Aires','Apia','Wellington')"

# Regions: single rings, a ring with a hole (South Africa around Lesotho), several polygons
# (Fiji across the antimeridian, Vanuatu).
mif ne_countries "$countries" -where "name IN ('South Africa','Lesotho','Fiji','Vanuatu','Luxembourg')"

# Lines: Pline (one part), Pline Multiple (South Africa's outer border and its inner one), a
# two-point line (written as a Line clause, which the reader skips), a feature without geometry
# (NONE, skipped) and a line after both, whose attributes must still be its own.
mif ne_borders "$countries" -dialect sqlite -sql "SELECT name, iso_a3, ST_Boundary(geometry)
    AS geometry FROM naturalearth_lowres WHERE name IN ('South Africa','Lesotho','Luxembourg')
    UNION ALL SELECT 'Two points', 'TWO', MakeLine(MakePoint(28.0,-26.2), MakePoint(18.4,-33.9))
    UNION ALL SELECT 'No geometry', 'NUL', NULL
    UNION ALL SELECT 'After, \"skipped\"', 'AFT',
        ST_GeomFromText('LINESTRING(6.0 49.5,6.2 49.7,6.4 49.6)')"

# Texts: a point feature with a LABEL style is written as a Text clause.
mif ne_labels "$cities" -dialect sqlite -sql "SELECT geometry, name,
    'LABEL(t:\"' || name || '\")' AS OGR_STYLE FROM naturalearth_cities
    WHERE name IN ('Vaduz','Paris','Lomé')"

# A file cut short: ne_borders up to two bytes into the second point of its last Pline.
cut=$(grep -b -o '^6.2 49.7' "$here/ne_borders.mif" | cut -d: -f1)
head -c "$cut" "$here/ne_borders.mif" > "$here/ne_borders_cut.mif"
printf '6.2 4' >> "$here/ne_borders_cut.mif"
cp "$here/ne_borders.mid" "$here/ne_borders_cut.mid"

# Two variants of the files above, made from them:
# - ne_borders_450: ne_borders marked Version 450; its Pline n clauses still hold n points (only
#   Pline Multiple n has sections), as ogrinfo reads them.
sed 's/^Version 300$/Version 450/' "$here/ne_borders.mif" > "$here/ne_borders_450.mif"
cp "$here/ne_borders.mid" "$here/ne_borders_450.mid"
# - ne_multipoints: GDAL 3.6 writes a multipoint as one Point clause per point, so the Multipoint
#   clauses (a count, then one coordinate line per point) are written here from ne_cities' points:
#   three cities, one Point, two cities, one city alone.
pts=$(grep '^Point ' "$here/ne_cities.mif" | cut -d' ' -f2-)
at() { echo "$pts" | sed -n "$1p"; }
{
    sed -n '1,/^Data$/p' "$here/ne_cities.mif"
    echo
    printf 'Multipoint 3\n%s\n%s\n%s\n    Symbol (35,0,12)\n' "$(at 1)" "$(at 2)" "$(at 3)"
    printf 'Point %s\n    Symbol (35,0,12)\n' "$(at 4)"
    printf 'MULTIPOINT 2\n  %s\n  %s\n    Symbol (35,0,12)\n' "$(at 5)" "$(at 6)"
    printf 'Multipoint 1\n%s\n' "$(at 7)"
} > "$here/ne_multipoints.mif"
printf '"Three","Apia, Buenos Aires, Canberra"\n"One point","Lima"\n"Two","Lome, Nairobi"\n"One","Ottawa"\n' \
    > "$here/ne_multipoints.mid"
# - ne_shapes: the objects MapInfo writes that GDAL never does: a Rect (corners given north-east
#   first), a Roundrect, an Ellipse, an Arc and a Collection, then a Point whose row must still be
#   its own. ogrinfo lists the Rect as the polygon round its box, the curves as polygons and lines
#   of many points, the Collection as a geometry collection.
cat > "$here/ne_shapes.mif" <<'EOS'
Version 300
Charset "Neutral"
Delimiter ","
CoordSys Earth Projection 1, 104
Columns 1
  NAME Char(20)
Data

Rect 16.5 48.3 9.5 46.4
    Pen (1,2,0)
    Brush (2,16777215,16777215)
Roundrect 5.9 45.8 10.5 47.8
  0.5
    Pen (1,2,0)
Ellipse -5 50 2 58.6
    Pen (1,2,0)
Arc 12 41 19 47
  0 180
    Pen (1,2,0)
Collection 2
  Region 1
    4
  2 2
  3 2
  3 3
  2 2
  Pline 2
  4 4
  5 5
Point 2.35 48.86
    Symbol (35,0,12)
EOS
printf '"Austria box"\n"Switzerland"\n"British Isles"\n"Adriatic"\n"Bits"\n"Paris"\n' > "$here/ne_shapes.mid"
for name in ne_borders_450 ne_multipoints ne_shapes; do
    ogrinfo -ro -al "$here/$name.mif" |
        awk '/^Layer SRS WKT:/ {skip=1; next} skip && /^Data axis/ {skip=0} !skip' |
        grep -v '^INFO: Open\|using driver' > "$here/$name.ogrinfo.txt"
done
