#!/usr/bin/env bash
# Builds the user drawing benchmark (Release, in build-bench/) and runs it; arguments go to the
# benchmark (e.g. --benchmark_filter=HitTest --benchmark_repetitions=5).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VYN_BENCH_BUILD:-$root/build-bench}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS= >/dev/null
cmake --build "$build" --target userdraw_bench -j"${VYN_BENCH_JOBS:-3}" >/dev/null
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}" "$build/bench/userdraw_bench" "$@"
