#!/usr/bin/env bash
# Builds the raster benchmark and the host (Release) and runs it. The inputs (an 8000 x 8000 BMP and
# JPEG, a 1201 x 1201 USGS DEM written by GDAL) are made at the first run in the work folder and kept
# there.
# Usage: bench/run_raster.sh [RUNS] [SIDE]
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VYN_BENCH_BUILD:-$root/build-bench}"
work="${VYN_BENCH_CACHE:-$HOME/.cache/vynmapx-bench}/raster"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS= >/dev/null
cmake --build "$build" --target raster_bench vynhost vynregsvr vynmapx -j"$(nproc)" >/dev/null
# The control registered in a registry of the build's own, for the whole-process runs of the host.
export VYNMAPX_REGISTRY="$build/bench/raster_registry" VYN_BENCH_HOST="$build/host/vynhost"
mkdir -p "$build/bench"
"$build/host/vynregsvr" "$build/src/libVynMapX.so" >/dev/null
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}" \
  "$build/bench/raster_bench" "$work" "${1:-3}" "${2:-8000}"
