#!/usr/bin/env bash
# Makes the benchmark's shapefile from real public data that a Debian package ships: the country
# outlines of the Digital Chart of the World (1:1,000,000) in the gmt-dcw package. Every country's
# rings become polygon records of their own (one record per polygon with its holes), simplified
# to VYN_BENCH_SIMPLIFY degrees (default 0.005, about 500 m; 0 keeps the full 9.3 million
# vertices) and cut at the 180th meridian. The result is cached; the path of the .shp is printed.
#
# Needs apt-get (download only: nothing is installed), dpkg-deb, python3 and GDAL's tools.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
cache="${VYN_BENCH_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vynmapx-bench}"
tol="${VYN_BENCH_SIMPLIFY:-0.005}"
name="dcw_countries_${tol//./_}"
shp="$cache/$name.shp"
mkdir -p "$cache"

if [ ! -s "$shp" ]; then
  nc="$cache/pkg/usr/share/gmt-dcw/dcw-gmt.nc"
  if [ ! -s "$nc" ]; then
    echo "Downloading gmt-dcw..." >&2
    (cd "$cache" && rm -f gmt-dcw_*.deb && apt-get download -q gmt-dcw >&2)
    dpkg-deb -x "$cache"/gmt-dcw_*.deb "$cache/pkg"
  fi
  if [ ! -s "$cache/countries.geojsonl" ]; then
    echo "Decoding the country outlines (about a minute)..." >&2
    gdalmdiminfo -detailed -nopretty "$nc" | python3 "$here/dcw_to_geojsonl.py" > "$cache/countries.geojsonl.part"
    mv "$cache/countries.geojsonl.part" "$cache/countries.geojsonl"
  fi
  echo "Writing $shp (about two minutes)..." >&2
  simplify=()
  if [ "$tol" != "0" ]; then simplify=(-simplify "$tol"); fi
  rm -f "$cache/$name".*
  ogr2ogr -q -f "ESRI Shapefile" "${simplify[@]}" -wrapdateline -explodecollections -nln "$name" \
    "$cache/$name.part.shp" "$cache/countries.geojsonl" 2>/dev/null
  for ext in dbf prj shx shp; do mv "$cache/$name.part.$ext" "$cache/$name.$ext"; done
fi
echo "$shp"
