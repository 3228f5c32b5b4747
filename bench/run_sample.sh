#!/usr/bin/env bash
# Builds sample_bench (Release) and runs it on the sample countries densified at run time to
# about 1M and 4M vertices (ogr2ogr -segmentize), with MIF copies. Usage: bench/run_sample.sh [RUNS]
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VYN_BENCH_BUILD:-$root/build-bench}"
cache="${VYN_BENCH_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/vynmapx-bench}/sample"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS= >/dev/null
cmake --build "$build" --target sample_bench vynhost vynregsvr vynmapx -j3 >/dev/null
# The control registered in a registry of the build's own, for the whole-process runs of the host.
export VYNMAPX_REGISTRY="$build/bench/sample_registry" VYN_BENCH_HOST="$build/host/vynhost"
mkdir -p "$build/bench"
"$build/host/vynregsvr" "$build/src/libVynMapX.so" >/dev/null

mkdir -p "$cache"
# Segment lengths (degrees) that give about 1.0M and 4.0M vertices.
for size in 1m:0.0091 4m:0.00228; do
  name="countries_${size%%:*}"
  if [ ! -s "$cache/$name.mif" ]; then
    rm -f "$cache/$name".*
    ogr2ogr -q -segmentize "${size#*:}" "$cache/$name.shp" "$root/samples/ne_countries.shp" 2>/dev/null
    ogr2ogr -q -f "MapInfo File" "$cache/$name.mif" "$cache/$name.shp" 2>/dev/null
  fi
done
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}" \
  "$build/bench/sample_bench" "$cache/countries_1m.shp" "$cache/countries_1m.mif" \
  "$cache/countries_4m.shp" "$cache/countries_4m.mif" "${1:-7}" "$build/bench/out"
