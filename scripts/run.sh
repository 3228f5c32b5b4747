#!/usr/bin/env bash
# Builds the control and runs the main job: draws the bundled sample into an image file
# (out/demo.bmp), or shows it in a window when a display is available.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target vyndemo
mkdir -p out
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then export QT_QPA_PLATFORM=offscreen; fi
build/demo/vyndemo out/demo.bmp
echo "wrote out/demo.bmp"
