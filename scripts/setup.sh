#!/usr/bin/env bash
# Installs the Debian packages the build, the tests, the host and the benchmark need.
# Quick and quiet when everything is there already.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev
  libgif-dev libjpeg62-turbo-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-liberation2 fonts-urw-base35 fontconfig
  python3-pil proj-bin
  gdal-bin  # bench/: the shapefile benchmark's data preparation and its comparison
  python3-mapnik  # bench/: the second yardstick of the shapefile benchmark
  python3-dbfread
  clang libclang-rt-14-dev
  xvfb xdotool x11-apps x11-utils  # scripts/window-check.sh: the real window under a virtual X server
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
