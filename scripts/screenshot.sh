#!/usr/bin/env bash
# Takes screenshots of the windows under a private X server, for a person to
# look at: <out>/<name>.png (the window alone), at scale 1 and at
# QT_SCALE_FACTOR=1.5. In each picture it then finds every group's top line
# and prints how far below the group's top it lies, in the window's pixels;
# the layouts want 5 to 11 (through the caption). Exits 1 when one is not.
# Usage: scripts/screenshot.sh [--face FAMILY] [--lang en|zh] [--out DIR] [mode ...]
#   modes of tavrin-shot (default: --splash --main --filled --no-port);
#   --face puts FAMILY first among the stand-ins for "宋体" (to compare faces).
# Needs `scripts/deps.sh --screenshots`.
set -euo pipefail
cd "$(dirname "$0")/.."
shot=build/app/tavrin-shot
[ -x "$shot" ] || { echo "build first: scripts/build.sh" >&2; exit 1; }
face=() lang=() out=build/screenshots modes=()
while [ $# -gt 0 ]; do
  case "$1" in
    --face) face=(--face "$2"); shift 2 ;;
    --lang) lang=(--lang "$2"); shift 2 ;;
    --out) out=$2; shift 2 ;;
    *) modes+=("$1"); shift ;;
  esac
done
[ ${#modes[@]} -gt 0 ] || modes=(--splash --main --filled --no-port --trend)
mkdir -p "$out"
bad=0

# The first row below the group's top, in column x, darker than the window's
# background: the frame's line. Prints the distance in device pixels.
line_row() {  # png x top height
  convert "$1" -crop "1x$4+$2+$3" +repage -colorspace gray txt:- |
    sed -n 's/^0,\([0-9]*\):.*gray(\([0-9.]*\)%*).*/\1 \2/p' | awk '$2 < 200 { print $1; exit }'
}

measure() {  # png groups-file scale
  local name left top width height probe row logical
  while read -r _ name left top width height probe; do
    [ "$probe" -ge 0 ] || { echo "  $name: no free column to measure"; continue; }
    row=$(line_row "$1" "$probe" "$top" "$height")
    if [ -z "$row" ]; then
      echo "  $name: no line found"; bad=1; continue
    fi
    logical=$(awk -v r="$row" -v s="$3" 'BEGIN { printf "%.1f", r / s }')
    # Half a device pixel either way: at 1.5 a group's top falls between pixels.
    if awk -v r="$row" -v s="$3" 'BEGIN { exit !(r + 0.5 >= 5 * s && r - 0.5 <= 11 * s) }'; then
      echo "  $name: top line $logical px below the group's top"
    else
      echo "  $name: top line $logical px below the group's top: OUTSIDE 5..11"; bad=1
    fi
  done < <(grep '^group ' "$2")
}

# One X server per scale: at 1.5 the windows are taller than 1024 pixels.
take() {  # scale screen
  local scale=$1 screen=$2 display=${SCREENSHOT_DISPLAY:-:99}  # another number when several run at once
  Xvfb "$display" -screen 0 "$screen" -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
  for mode in "${modes[@]}"; do
    local name="${mode#--}"
    [ "$scale" = 1 ] || name="$name@$scale"
    DISPLAY=$display QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale "$shot" "${face[@]}" "${lang[@]}" "$mode" >"$out/$name.groups" 2>/dev/null &
    local app=$!
    # The largest window the program maps (a message box stands alone).
    DISPLAY=$display xdotool search --sync --onlyvisible --pid "$app" >/dev/null
    sleep 1  # let it paint
    local geometry
    geometry=$(for w in $(DISPLAY=$display xdotool search --onlyvisible --pid "$app"); do
      DISPLAY=$display xdotool getwindowgeometry --shell "$w" | tr '\n' ' '; echo
    done | awk '{ for (i = 1; i <= NF; ++i) { split($i, kv, "="); v[kv[1]] = kv[2] }
                  if (v["WIDTH"] * v["HEIGHT"] > best) { best = v["WIDTH"] * v["HEIGHT"]; g = v["WIDTH"] "x" v["HEIGHT"] "+" v["X"] "+" v["Y"] } }
                END { print g }')
    DISPLAY=$display import -window root "$out/$name.full.png"
    kill "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
    echo "$out/$name.png"
    measure "$out/$name.full.png" "$out/$name.groups" "$scale"
    convert "$out/$name.full.png" -crop "$geometry" +repage "$out/$name.png"
    rm -f "$out/$name.full.png"
  done
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
}

xvfb=
trap '[ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true' EXIT

take 1 1280x1024x24
take 1.5 1920x1200x24
exit "$bad"
