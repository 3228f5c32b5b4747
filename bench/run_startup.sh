#!/usr/bin/env bash
# Builds startup_bench, the host and the control (Release, in build-bench/), registers the control
# in a registry of the build's own and times the start-up of an empty map. With valgrind
# installed it also counts the instructions of one start-up (callgrind), the figure that a
# shared machine does not disturb. Usage: bench/run_startup.sh [RUNS]
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VYN_BENCH_BUILD:-$root/build-bench}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS= >/dev/null
cmake --build "$build" --target startup_bench vynhost vynregsvr vynmapx -j"${VYN_BENCH_JOBS:-3}" >/dev/null

out="$build/bench/startup"
mkdir -p "$out"
registry="$out/registry"
VYNMAPX_REGISTRY="$registry" "$build/host/vynregsvr" "$build/src/libVynMapX.so" >/dev/null
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
uptime
"$build/bench/startup_bench" "$build/host/vynhost" "$registry" "$out" "${1:-21}"
if command -v valgrind >/dev/null; then
  VYNMAPX_REGISTRY="$registry" valgrind --tool=callgrind --callgrind-out-file="$out/callgrind.out" \
    "$build/host/vynhost" --script "$out/empty.vms" >/dev/null 2>"$out/callgrind.log"
  echo "instructions of one start-up (host, empty script, callgrind):" \
    "$(sed -n 's/.*Collected : //p' "$out/callgrind.log")"
fi
