#!/usr/bin/env bash
# Checks the host's real window once under a virtual X server, driven by xdotool:
#  1. a zoom box whose button comes up outside the window ends there: the release reaches the
#     host as a MouseUp outside the map, the box no longer follows the pointer, and hovering
#     identifies again at once;
#  2. a distance measurement ended by a right-click leaves the map as it was painted, with no
#     segment left on screen.
# Screenshots come from xwd; pixels are compared inside the map. Needs xvfb, xdotool, x11-apps
# and x11-utils (scripts/setup.sh). Exit status 0 when every check passes, 1 when one fails,
# 2 when the check cannot run.
#
#   scripts/window-check.sh [BUILD_DIR]     (default build/; the host and the library built there)
set -uo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=${1:-build}
HOST=$BUILD/host/vynhost
REGSVR=$BUILD/host/vynregsvr
LIB=$BUILD/src/libVynMapX.so
for f in "$HOST" "$REGSVR" "$LIB"; do
  [ -e "$f" ] || { echo "window-check: $f is not built"; exit 2; }
done
for tool in Xvfb xdotool xwd xdpyinfo python3; do
  command -v "$tool" >/dev/null || { echo "window-check: $tool is missing (scripts/setup.sh installs it)"; exit 2; }
done

WORK=$(mktemp -d /tmp/vyn-window-check.XXXXXX)
XVFB_PID=""
HOST_PID=""
cleanup() {
  [ -n "$HOST_PID" ] && kill "$HOST_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

failures=0
pass() { echo "  ok    $*"; }
fail() { echo "  FAIL  $*"; failures=$((failures + 1)); }

# A display of our own.
DISPLAY_NUM=""
for n in $(seq 91 140); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then DISPLAY_NUM=$n; break; fi
done
[ -n "$DISPLAY_NUM" ] || { echo "window-check: no free display"; exit 2; }
Xvfb ":$DISPLAY_NUM" -screen 0 1280x1024x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
export DISPLAY=":$DISPLAY_NUM"
for _ in $(seq 1 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || { echo "window-check: Xvfb did not start"; cat "$WORK/xvfb.log"; exit 2; }
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

export VYNMAPX_REGISTRY="$WORK/registry"
"$REGSVR" "$LIB" >"$WORK/regsvr.log" 2>&1 || { echo "window-check: registration failed"; cat "$WORK/regsvr.log"; exit 2; }

# Crops an xwd screenshot to a screen rectangle and writes its pixels, as the file holds them,
# to another file (the checks only compare crops of the same screen).
cat >"$WORK/crop.py" <<'EOF'
import struct, sys
src, x0, y0, w, h, out = sys.argv[1], *map(int, sys.argv[2:6]), sys.argv[6]
data = open(src, 'rb').read()
hdr = struct.unpack('>25I', data[:100])
header_size, width, height, bpp, bpl, ncolors = hdr[0], hdr[4], hdr[5], hdr[11], hdr[12], hdr[19]
if bpp % 8 or not (0 <= x0 and x0 + w <= width and 0 <= y0 and y0 + h <= height):
    sys.exit('window-check: cannot crop %dx%d+%d+%d from a %dx%d screen of %d bits a pixel'
             % (w, h, x0, y0, width, height, bpp))
step, base = bpp // 8, header_size + 12 * ncolors
rows = [data[base + y * bpl + step * x0: base + y * bpl + step * (x0 + w)] for y in range(y0, y0 + h)]
open(out, 'wb').write(b''.join(rows))
EOF

# Runs the host on a script of our own; waits for its window.
start_host() {  # script-file log-file
  "$HOST" --size 640x480 "$1" >"$2" 2>&1 &
  HOST_PID=$!
  WID=$(timeout 20 xdotool search --sync --onlyvisible --name "VynMapX host" 2>/dev/null | head -1)
  [ -n "$WID" ] || { echo "window-check: the host's window did not appear"; cat "$2"; exit 2; }
  sleep 1
  eval "$(xdotool getwindowgeometry --shell "$WID")"  # X Y WIDTH HEIGHT
  WX=$X; WY=$Y; WW=$WIDTH; WH=$HEIGHT
}
stop_host() {
  kill "$HOST_PID" 2>/dev/null
  wait "$HOST_PID" 2>/dev/null
  HOST_PID=""
}

# Lines the host printed after line $2 of log $1.
since() { tail -n "+$(($2 + 1))" "$1"; }
lines() { wc -l <"$1"; }

# Where map pixel (0, 0) lies on the screen: the pointer goes to a known screen point and the
# MouseMove event the host prints gives its map pixel.
find_map_origin() {  # log
  local before
  before=$(lines "$1")
  xdotool mousemove $((WX + 200)) $((WY + 200))
  sleep 0.5
  local ev
  ev=$(since "$1" "$before" | grep -m1 '^event MouseMove(')
  [ -n "$ev" ] || { echo "window-check: no MouseMove from the host"; cat "$1"; exit 2; }
  local mx my
  mx=$(echo "$ev" | sed -E 's/^event MouseMove\([^,]*, *(-?[0-9]+), *(-?[0-9]+),.*/\1/')
  my=$(echo "$ev" | sed -E 's/^event MouseMove\([^,]*, *(-?[0-9]+), *(-?[0-9]+),.*/\2/')
  OX=$((WX + 200 - mx)); OY=$((WY + 200 - my))
}

# The map area checked by the pixel comparisons: map pixels (0, 0) to (400, 250).
shot() {  # name
  xwd -root -silent >"$WORK/$1.xwd" || return 1
  python3 "$WORK/crop.py" "$WORK/$1.xwd" "$OX" "$OY" 400 250 "$WORK/$1.rgb"
}
same() { cmp -s "$WORK/$1.rgb" "$WORK/$2.rgb"; }
at() { xdotool mousemove $((OX + $1)) $((OY + $2)); sleep 0.2; }

echo "=== window check (Xvfb $DISPLAY) ==="

# ---- 1. Zoom box released outside the window --------------------------------------------------
# The view's centre lies over Brazil, which fills it: a right-button box zooms out about the same
# centre, so the centre pixel still identifies a country afterwards.
cat >"$WORK/zoom.vms" <<EOF
ConnectTheme "$ROOT/samples/ne_countries.shp" 1
Scale = 400
ZoomCenter -52 -10
EOF
start_host "$WORK/zoom.vms" "$WORK/zoom.log"
find_map_origin "$WORK/zoom.log"
at 150 120
mark=$(lines "$WORK/zoom.log")
xdotool mousedown 3
at 200 160
at 300 220
xdotool mousemove $((WX + WW + 150)) $((WY + WH + 150))   # outside the window
sleep 0.2
xdotool mouseup 3
sleep 1
up=$(since "$WORK/zoom.log" "$mark" | grep -m1 '^event MouseUp(')
if [ -n "$up" ]; then
  ux=$(echo "$up" | sed -E 's/^event MouseUp\([^,]*, *[^,]*, *(-?[0-9]+),.*/\1/')
  if [ "$ux" -ge "$((WW))" ]; then pass "the release outside the window reached the map ($up)"
  else fail "the release was reported inside the map: $up"; fi
else
  fail "no MouseUp for the release outside the window"
fi
# Back over the map without a button: nothing follows the pointer, and hovering identifies.
at 100 100
shot after1
mark=$(lines "$WORK/zoom.log")
at 200 125
at 260 150
shot after2
if same after1 after2; then pass "no zoom box follows the pointer after the release"
else fail "the map changed under a pointer moving with no button down (a box still follows it)"; fi
if since "$WORK/zoom.log" "$mark" | grep -q '^event FindObject('; then pass "hover identify works after the release"
else fail "hovering identified nothing after the release"; fi
stop_host

# ---- 2. Distance measurement ended by a right-click ------------------------------------------------
cat >"$WORK/measure.vms" <<EOF
ConnectTheme "$ROOT/samples/ne_countries.shp" 1
ZoomExtents
AutoQuery = 0
MapMode = 2
EOF
start_host "$WORK/measure.vms" "$WORK/measure.log"
find_map_origin "$WORK/measure.log"
at 20 20
shot before
mark=$(lines "$WORK/measure.log")
at 60 60;   xdotool click 1; sleep 0.2
at 300 80;  xdotool click 1; sleep 0.2
at 250 220; xdotool click 1; sleep 0.2
at 120 200
shot measuring
if since "$WORK/measure.log" "$mark" | grep -q '^event distance('; then pass "the measurement reports its distances"
else fail "no distance events while measuring"; fi
if same before measuring; then fail "no segment on screen while measuring"
else pass "the segments show while measuring"; fi
xdotool click 3
sleep 0.5
at 20 20
shot ended
if same before ended; then pass "the right-click took every segment off the screen"
else fail "lines of the measurement stayed on screen after the right-click"; fi
stop_host

if [ "$failures" -eq 0 ]; then
  echo "window check: all checks passed"
  exit 0
fi
echo "window check: $failures check(s) failed"
exit 1
