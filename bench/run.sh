#!/usr/bin/env bash
# Builds the shapefile benchmark (Release) and runs it on the DCW country set (prepare_data.sh),
# or on the shapefile given. Usage: bench/run.sh [FILE.shp] [RUNS]
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VYN_BENCH_BUILD:-$root/build-bench}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS= >/dev/null
cmake --build "$build" --target shp_bench -j"$(nproc)" >/dev/null

shp="${1:-$("$root/bench/prepare_data.sh")}"
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}" \
  "$build/bench/shp_bench" "$shp" "${2:-5}" "$build/bench/out"
