#!/usr/bin/env bash
# Builds the control and runs the whole test suite.
#   scripts/test.sh           normal build in build/
#   scripts/test.sh --asan    AddressSanitizer + UndefinedBehaviorSanitizer build in build-asan/
#   scripts/test.sh --release Release build in build-release/ (the control, the host and the
#                             benchmarks), built only: the optimiser's warnings are errors there too
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

dir=build
# Each test program runs as eight processes, each a share of its tests.
flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVYN_TEST_SHARDS=8)
if [ "${1:-}" = "--asan" ]; then
  dir=build-asan
  flags=(-DCMAKE_BUILD_TYPE=Debug -DVYN_SANITIZE=ON -DVYN_TEST_SHARDS=8)
fi
if [ "${1:-}" = "--release" ]; then
  cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  # What ships and what is timed: the control, the host programs and the benchmarks. The tests are
  # built optimised already by the normal build.
  targets=(vynmapx vynhost vynregsvr shp_bench raster_bench sample_bench startup_bench)
  for b in fill_bench userdraw_bench; do
    if grep -q "^build bench/$b:" build-release/build.ninja; then targets+=("$b"); fi
  done
  cmake --build build-release -j "$(nproc)" --target "${targets[@]}"
  exit 0
fi

cmake -S . -B "$dir" -G Ninja "${flags[@]}" >/dev/null
cmake --build "$dir" -j "$(nproc)"
# With nothing changed, configuring and building again must do nothing: a file rewritten at
# configure time, or a step without proper outputs, would rebuild and relink at every build.
cmake -S . -B "$dir" >/dev/null
again=$(cmake --build "$dir")
if grep -qE 'Building|Linking|Generating|Re-running CMake' <<<"$again"; then
  echo "scripts/test.sh: a build with nothing changed did work:" >&2
  echo "$again" >&2
  exit 1
fi
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" --timeout 300
