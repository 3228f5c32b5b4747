#!/usr/bin/env bash
# Checks the host's real window once under a virtual X server, driven by xdotool:
#  1. a zoom box whose button comes up outside the window ends there: the release reaches the
#     host as a MouseUp outside the map, the box no longer follows the pointer, and hovering
#     identifies again at once;
#  2. a distance measurement ended by a right-click leaves the map as it was painted, with no
#     segment left on screen;
#  3. the anchored toolbar's Zoom In and Zoom Out buttons zoom the map (the scale the host prints
#     halves, then comes back);
#  4. the theme manager opens from the host (Ctrl+T), Add Theme takes a file typed into its file
#     dialog, and after OK the new theme shows on the map;
#  5. a scale typed key by key into the anchored toolbar's scale box changes nothing until Enter,
#     which applies it;
#  6. Enter in a limits box of the theme manager's "Theme" page commits the box and leaves the
#     dialog open, for both corners.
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

# The last scale the host printed (its Message event with code 3), in miles.
last_scale() { grep '^event Message(3,' "$1" | tail -1 | sed -E 's/^event Message\(3, *"? *([0-9.]+).*/\1/'; }
# Waits for a window of the given title; its id in WIN2, its place in W2X and W2Y.
wait_window() {  # title
  WIN2=$(timeout 10 xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -1)
  [ -n "$WIN2" ] || return 1
  sleep 0.5
  eval "$(xdotool getwindowgeometry --shell "$WIN2")"
  W2X=$X; W2Y=$Y
}
near() { python3 -c "import sys; sys.exit(0 if abs(float('$1') - float('$2')) < float('$2') * 0.01 else 1)" 2>/dev/null; }

# ---- 3. The anchored toolbar zooms the map --------------------------------------------------------
cat >"$WORK/toolbar.vms" <<EOF
ConnectTheme "$ROOT/samples/ne_countries.shp" 1
ToolBarMode = 1
Scale = 400
ZoomCenter 10 50
EOF
start_host "$WORK/toolbar.vms" "$WORK/toolbar.log"
find_map_origin "$WORK/toolbar.log"
sleep 0.5
before=$(last_scale "$WORK/toolbar.log")
# The strip lies over the top 31 pixels of the panel, just above the map rectangle; Zoom In is its
# second button (18 to 47 across), Zoom Out the third (47 to 76).
xdotool mousemove $((OX + 30)) $((OY - 15)); sleep 0.2; xdotool click 1; sleep 1
zoomed=$(last_scale "$WORK/toolbar.log")
xdotool mousemove $((OX + 60)) $((OY - 15)); sleep 0.2; xdotool click 1; sleep 1
back=$(last_scale "$WORK/toolbar.log")
if [ -n "$before" ] && [ -n "$zoomed" ] && near "$zoomed" "$(python3 -c "print(float('$before') / 2)")"; then
  pass "the toolbar's Zoom In halved the scale ($before -> $zoomed mi)"
else
  fail "the toolbar's Zoom In did not halve the scale (before '$before', after '$zoomed')"
fi
if [ -n "$before" ] && [ -n "$back" ] && near "$back" "$before"; then
  pass "the toolbar's Zoom Out brought it back ($back mi)"
else
  fail "the toolbar's Zoom Out did not zoom back out (before '$before', after '$back')"
fi
stop_host

# ---- 4. The theme manager from the host adds a theme that shows ------------------------------------
cat >"$WORK/manager.vms" <<EOF
ZoomMapRect -30 -40 60 40
EOF
start_host "$WORK/manager.vms" "$WORK/manager.log"
find_map_origin "$WORK/manager.log"
at 5 5
shot empty
# No window manager runs: the host takes the keyboard focus itself.
xdotool windowfocus --sync "$WID" 2>/dev/null
sleep 0.3
xdotool key ctrl+t
if wait_window "Theme Manager"; then
  pass "the theme manager opened from the host"
  MX=$W2X; MY=$W2Y
  # Add Theme: the second button of the column on the left.
  xdotool mousemove $((MX + 19)) $((MY + 71)); sleep 0.2; xdotool click 1
  if wait_window "Add Theme"; then
    xdotool type --delay 20 "$ROOT/samples/ne_countries.shp"
    xdotool key Return
    sleep 1
    xdotool mousemove $((MX + 337)) $((MY + 408)); sleep 0.2; xdotool click 1  # "&Ok"
    sleep 1.5
    at 5 5
    shot added
    if same empty added; then fail "the theme added in the theme manager does not show on the map"
    else pass "the theme added in the theme manager shows on the map"; fi
  else
    fail "Add Theme showed no file dialog"
  fi
else
  fail "the theme manager did not open from the host (Ctrl+T)"
fi
stop_host

# ---- 5. A scale typed into the toolbar's box applies on Enter ------------------------------------
cat >"$WORK/scale.vms" <<EOF
ConnectTheme "$ROOT/samples/ne_countries.shp" 1
ToolBarMode = 1
Scale = 400
ZoomCenter 10 50
EOF
start_host "$WORK/scale.vms" "$WORK/scale.log"
find_map_origin "$WORK/scale.log"
sleep 0.5
xdotool windowfocus --sync "$WID" 2>/dev/null
before=$(last_scale "$WORK/scale.log")
# The scale box follows the "Scale:" caption (167 pixels in, about 40 wide) on the strip.
xdotool mousemove $((OX + 240)) $((OY - 15)); sleep 0.2; xdotool click 1; sleep 0.3
xdotool key ctrl+a
xdotool type --delay 80 "2170"
sleep 0.5
typing=$(last_scale "$WORK/scale.log")
if [ -n "$before" ] && [ "$typing" = "$before" ]; then pass "the keys of a scale being typed change nothing ($typing mi)"
else fail "the scale changed while it was typed (before '$before', while typing '$typing')"; fi
xdotool key Return
sleep 1
typed=$(last_scale "$WORK/scale.log")
# Miles are measured over the whole panel, the typed scale is set over 100 pixels of the view.
if [ -n "$typed" ] && python3 -c "import sys; sys.exit(0 if abs(float('$typed') - 2170) < 2170 * 0.05 else 1)"; then
  pass "Enter applied the typed scale ($before -> $typed mi)"
else
  fail "Enter did not apply the typed scale 2170 (before '$before', after '$typed')"
fi
stop_host

# ---- 6. Enter in a limits box keeps the theme manager open ----------------------------------------
cat >"$WORK/limits.vms" <<EOF
ConnectTheme "$ROOT/samples/ne_countries.shp" 1
EOF
start_host "$WORK/limits.vms" "$WORK/limits.log"
xdotool windowfocus --sync "$WID" 2>/dev/null
sleep 0.3
xdotool key ctrl+t
if wait_window "Theme Manager"; then
  MX=$W2X; MY=$W2Y
  xdotool windowfocus --sync "$WIN2" 2>/dev/null
  # The map row, then Down: the theme's row and its "Theme" page.
  xdotool mousemove $((MX + 90)) $((MY + 36)); sleep 0.2; xdotool click 1; sleep 0.3
  xdotool key Down; sleep 0.5
  # The limits boxes "Min:" and "Max:" on the page (their middles 262 and 290 pixels down the form).
  for box in "Min: 262 -10,40" "Max: 290 20,50"; do
    set -- $box
    name=$1; row=$2; text=$3
    boxshot() {  # shot name: the box's pixels (240 x 21 from 286 pixels in)
      xwd -root -silent >"$WORK/$1.xwd" && python3 "$WORK/crop.py" "$WORK/$1.xwd" $((MX + 286)) $((MY + row - 10)) 240 21 "$WORK/$1.rgb"
    }
    xdotool mousemove $((MX + 380)) $((MY + row)); sleep 0.2; xdotool click 1; sleep 0.3
    xdotool key ctrl+a BackSpace
    sleep 0.3
    boxshot cleared
    xdotool type --delay 40 -- "$text"
    xdotool key Return
    sleep 0.8
    boxshot committed
    if same cleared committed; then
      fail "the limits box $name shows nothing of what was typed"
    elif xdotool search --onlyvisible --name "Theme Manager" >/dev/null 2>&1; then
      pass "Enter in the limits box $name left the theme manager open"
    else
      fail "Enter in the limits box $name ended the theme manager"
      break
    fi
  done
else
  fail "the theme manager did not open from the host (Ctrl+T)"
fi
stop_host

if [ "$failures" -eq 0 ]; then
  echo "window check: all checks passed"
  exit 0
fi
echo "window check: $failures check(s) failed"
exit 1
