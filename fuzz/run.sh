#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (-fsanitize=fuzzer,address,undefined) in build-fuzz/
# and runs every target for the given number of seconds.
#   fuzz/run.sh <seconds> [target...]     all targets when none is named
# VYN_FUZZ_JOBS targets run at once (default 4, at most the number of cores).
# Each target starts from its seeds in tests/fuzz/corpus/<target>/ (never written to) and grows
# its own corpus in build-fuzz/corpus/<target>/. A crash, hang, leak or sanitizer report leaves
# the input in build-fuzz/findings/<target>/ and makes the script fail; the log of each run is
# build-fuzz/logs/<target>.log. To replay an input: build-fuzz/fuzz/fuzz_<target> <file>.
set -uo pipefail
cd "$(dirname "$0")/.."

all=(bmp gif jpeg style_block style_lines base64_block expr xstream mif shp dbf zxf theme_block dem raster_rows zix
     profile views_file zlc zlu)
seconds=${1:-}
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
  echo "usage: fuzz/run.sh <seconds> [target...]" >&2
  exit 2
fi
shift
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all[@]}")
for t in "${targets[@]}"; do
  [[ " ${all[*]} " == *" $t "* ]] || { echo "unknown target: $t (one of: ${all[*]})" >&2; exit 2; }
done

scripts/setup.sh || exit 1  # clang and its fuzzer runtime among the rest

jobs=${VYN_FUZZ_JOBS:-4}
cores=$(nproc)
[ "$jobs" -gt "$cores" ] && jobs=$cores
[ "$jobs" -lt 1 ] && jobs=1

dir=build-fuzz
# -O1 keeps the targets fast without dropping the assertions (no NDEBUG).
cmake -S . -B "$dir" -G Ninja \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
  -DVYN_SANITIZE=ON -DVYN_FUZZ=ON >/dev/null || exit 1
cmake --build "$dir" --target $(printf 'fuzz_%s ' "${targets[@]}") -j "$cores" || exit 1

# Longest input per target: a few style blocks, a one-line expression with its fields, images
# and files that span several read-ahead blocks.
max_len() {
  case "$1" in
    expr) echo 512 ;;
    style_lines) echo 4096 ;;
    style_block|base64_block|theme_block) echo 16384 ;;
    xstream) echo 20480 ;;
    zix) echo 1024 ;;
    dem) echo 131072 ;;
    *) echo 65536 ;;
  esac
}

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

run_one() {
  local t=$1
  local corpus=$dir/corpus/$t findings=$dir/findings/$t/ log=$dir/logs/$t.log
  mkdir -p "$corpus" "$findings" "$dir/logs"
  local extra=()
  [ -f "fuzz/dict/$t.dict" ] && extra+=("-dict=fuzz/dict/$t.dict")
  "$dir/fuzz/fuzz_$t" "$corpus" "tests/fuzz/corpus/$t" \
    -max_total_time="$seconds" -max_len="$(max_len "$t")" -timeout=10 -rss_limit_mb=2560 \
    -artifact_prefix="$findings" -print_final_stats=1 "${extra[@]}" >"$log" 2>&1
  echo $? >"$dir/logs/$t.rc"
}

status=0
running=0
for t in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
  rm -f "$dir/logs/$t.rc"
  run_one "$t" &
  running=$((running + 1))
done

wait
echo "=== fuzz summary (${seconds} s per target) ==="
printf '%-14s %-6s %12s %8s %8s %8s\n' target result execs cov ft corpus
for t in "${targets[@]}"; do
  if [ "$(cat "$dir/logs/$t.rc" 2>/dev/null)" = 0 ]; then result=ok; else result=FAIL; status=1; fi
  log=$dir/logs/$t.log
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  cov=$(grep -oE 'cov: [0-9]+' "$log" | tail -1 | cut -d' ' -f2)
  ft=$(grep -oE 'ft: [0-9]+' "$log" | tail -1 | cut -d' ' -f2)
  corp=$(grep -oE 'corp: [0-9]+' "$log" | tail -1 | cut -d' ' -f2)
  printf '%-14s %-6s %12s %8s %8s %8s\n' "$t" "$result" "${execs:--}" "${cov:--}" "${ft:--}" "${corp:--}"
  if [ "$result" = FAIL ]; then
    echo "--- $t: end of $log"
    tail -40 "$log"
    ls -1 "$dir/findings/$t/" 2>/dev/null | sed "s|^|    finding: $dir/findings/$t/|"
  fi
done
exit $status
