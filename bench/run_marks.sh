#!/usr/bin/env bash
# Builds marks_bench (Release, in build-bench/) and times every mark style at 10,000 and 100,000
# points on a 1600 x 1200 bitmap, then mapnik's closest markers (mapnik_marks.py) as whole
# processes at the same counts; the cost of a mark is the difference of the two counts divided by
# 90,000, so that start-up, datasource and image costs drop out. Usage: bench/run_marks.sh [RUNS]
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VYN_BENCH_BUILD:-$root/build-bench}"
runs="${1:-5}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS= >/dev/null
cmake --build "$build" --target marks_bench -j"${VYN_BENCH_JOBS:-3}" >/dev/null
out="$build/bench/marks"
mkdir -p "$out"
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
uptime
"$build/bench/marks_bench" "$runs"

# The median wall time in ms of RUNS runs of a command.
median() {
  local times=()
  for _ in $(seq "$runs"); do
    local t0 t1
    t0=$(date +%s%N)
    "$@" >/dev/null || { echo "$* failed" >&2; exit 1; }
    t1=$(date +%s%N)
    times+=($(( (t1 - t0) / 1000000 )))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'
}
echo "mapnik, whole processes (median of $runs; us a mark from the difference of the two counts):"
for kind in glyph bitmap square diamond circle triangle ibeam cross ring; do
  small=$(median /usr/bin/python3 "$root/bench/mapnik_marks.py" "$kind" 10000 1600 1200 "$out/mapnik.raw" "$out")
  large=$(median /usr/bin/python3 "$root/bench/mapnik_marks.py" "$kind" 100000 1600 1200 "$out/mapnik.raw" "$out")
  awk -v k="$kind" -v s="$small" -v l="$large" \
    'BEGIN {printf "%-10s 10000: %6d ms  100000: %6d ms  %6.2f us a mark\n", k, s, l, (l - s) * 1000 / 90000}'
done
