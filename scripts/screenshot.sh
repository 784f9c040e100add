#!/usr/bin/env bash
# Takes screenshots of the windows under a private X server, for a person to
# look at: build/screenshots/<name>.png, at scale 1 and at QT_SCALE_FACTOR=1.5.
# Usage: scripts/screenshot.sh [mode ...]   (modes of tavrin-shot; default: all)
set -euo pipefail
cd "$(dirname "$0")/.."
shot=build/app/tavrin-shot
[ -x "$shot" ] || { echo "build first: scripts/build.sh" >&2; exit 1; }
out=build/screenshots
mkdir -p "$out"
modes=("$@")
[ ${#modes[@]} -gt 0 ] || modes=(--splash --main --filled --no-port --trend)

# One X server per scale: at 1.5 the windows are taller than 1024 pixels.
take() {  # scale screen
  local scale=$1 screen=$2 display=:99
  Xvfb "$display" -screen 0 "$screen" -nolisten tcp >/dev/null 2>&1 &
  local xvfb=$!
  trap 'kill "$xvfb" 2>/dev/null || true' RETURN
  for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
  for mode in "${modes[@]}"; do
    DISPLAY=$display QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale "$shot" "$mode" &
    local app=$!
    sleep 2
    local name="${mode#--}"
    [ "$scale" = 1 ] || name="$name@$scale"
    DISPLAY=$display import -window root "$out/$name.png"
    kill "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
    echo "$out/$name.png"
  done
}

take 1 1280x1024x24
take 1.5 1920x1200x24
