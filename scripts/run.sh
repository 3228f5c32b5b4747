#!/usr/bin/env bash
# Builds the control and the host program and runs the main job on the bundled sample map
# (samples/world.vms): a window when a display is available, otherwise the script mode, which
# writes the map to out/world.bmp. The control is registered into out/registry, never into the
# user's own registry file.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target vynmapx vynhost vynregsvr
mkdir -p out
export VYNMAPX_REGISTRY="$PWD/out/registry"
build/host/vynregsvr build/src/libVynMapX.so
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  echo "showing the sample map in a window (events print here; close the window to end)"
  build/host/vynhost samples/world.vms
else
  build/host/vynhost --script samples/world.vms
  echo "no display: wrote the sample map to $PWD/out/world.bmp"
fi
