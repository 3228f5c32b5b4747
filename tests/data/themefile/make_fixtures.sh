#!/bin/sh
# Remakes the reference listings of this folder from the sample countries (samples/ne_countries)
# with GDAL's ogrinfo (gdal-bin): the distinct values of a column in the order ogrinfo sorts them,
# one a line, as the table's bytes. The files written are committed; the tests never run this.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
shp=$here/../../../samples/ne_countries.shp
for column in continent name; do
    ogrinfo -ro -q -sql "SELECT DISTINCT $column FROM ne_countries ORDER BY $column" "$shp" |
        grep -a "^  $column (String) = " | sed "s/^  $column (String) = //" >"$here/ne_countries_$column.ogrinfo.txt"
done
