#!/usr/bin/env bash
# Builds startup_bench, the host and the control (Release, in build-bench/), registers the control
# in a registry of the build's own and times the start-up of an empty map at each size given
# (default 800x600 and 1600x1200), the floor measured at the same size in the same run. With
# valgrind installed it also counts the instructions of one start-up at each size (callgrind),
# the figure that a shared machine does not disturb.
# Usage: bench/run_startup.sh [RUNS] [WxH ...]
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VYN_BENCH_BUILD:-$root/build-bench}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS= >/dev/null
cmake --build "$build" --target startup_bench vynhost vynregsvr vynmapx -j"${VYN_BENCH_JOBS:-3}" >/dev/null

runs="${1:-21}"
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(800x600 1600x1200)
out="$build/bench/startup"
mkdir -p "$out"
registry="$out/registry"
VYNMAPX_REGISTRY="$registry" "$build/host/vynregsvr" "$build/src/libVynMapX.so" >/dev/null
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
for size in "${sizes[@]}"; do
  uptime
  "$build/bench/startup_bench" "$build/host/vynhost" "$registry" "$out" "$runs" "$size"
done
if command -v valgrind >/dev/null; then
  for size in "${sizes[@]}"; do
    # Each thread counted apart, the main thread first: the fonts' reading and the background's
    # kept picture run beside it. Valgrind runs one thread at a time, so the installed fonts are
    # read by whichever thread comes to them first: the main thread's share moves by the ~40 M of
    # that reading from run to run, the sum does not.
    rm -f "$out/callgrind-$size.out"*
    VYNMAPX_REGISTRY="$registry" valgrind --tool=callgrind --separate-threads=yes \
      --callgrind-out-file="$out/callgrind-$size.out" \
      "$build/host/vynhost" --size "$size" --script "$out/empty.vms" >/dev/null 2>"$out/callgrind-$size.log"
    echo "instructions of one start-up at $size (host, empty script, callgrind):" \
      "$(sed -n 's/.*Collected : //p' "$out/callgrind-$size.log") in all; by thread:" \
      "$(for f in "$out/callgrind-$size.out"-*; do sed -n 's/^summary: //p' "$f"; done | paste -sd' ')"
  done
fi
