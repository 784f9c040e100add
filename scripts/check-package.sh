#!/usr/bin/env bash
# Checks the Debian package without installing it: unpacks it into a
# temporary folder and runs the programs from there.
# Usage: scripts/check-package.sh [PACKAGE.deb]   (default: a fresh scripts/package.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
deb=${1:-}
if [ -z "$deb" ]; then deb=$(scripts/package.sh | tail -n 1); fi
[ -f "$deb" ] || { echo "check-package: no package $deb" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
root=$tmp/root
dpkg-deb -x "$deb" "$root"
failures=0 passes=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; passes=$((passes + 1)); }

version=$(dpkg-deb -f "$deb" Version)
depends=$(dpkg-deb -f "$deb" Depends)
grep -q 'libqt6serialport6' <<<"$depends" && pass "Depends names libqt6serialport6" ||
  fail "Depends lacks libqt6serialport6: $depends"

for program in tavrin-tool tavrin-cli tavrin-sim; do
  exe=$root/usr/bin/$program
  [ -x "$exe" ] || { fail "$program is not in usr/bin"; continue; }
  # Nothing may point back into a build folder.
  if readelf -d "$exe" | grep -Eq 'R(UN)?PATH'; then fail "$program has an RPATH/RUNPATH"; fi
  # No display and the window system's plug-in: --help must not need either.
  if out=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$exe" --help 2>&1) &&
    grep -qi '^usage:' <<<"$out"; then
    pass "$program --help"
  else
    fail "$program --help: $out"
  fi
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$exe" --version 2>&1) || true
  [ "$out" = "$program $version" ] && pass "$program --version: $out" || fail "$program --version: $out"
done

if out=$("$root/usr/bin/tavrin-cli" --demo read temperature 2>&1) &&
  [ "$(sed -n 1p <<<"$out")" = "CH1: 25" ] && [ "$(sed -n 2p <<<"$out")" = "CH2: 25" ]; then
  pass "tavrin-cli --demo read temperature"
else
  fail "tavrin-cli --demo read temperature: $out"
fi

desktop=$root/usr/share/applications/tavrin-tool.desktop
if [ -f "$desktop" ] && desktop-file-validate "$desktop"; then
  pass "desktop entry valid"
  grep -q '^Icon=tavrin-tool$' "$desktop" || fail "desktop entry: Icon is not tavrin-tool"
  grep -q '^Exec=tavrin-tool' "$desktop" || fail "desktop entry: Exec is not tavrin-tool"
else
  fail "desktop entry missing or invalid"
fi

sizes_ok=0
for size in 16 24 32 48 64 128 256; do
  icon=$root/usr/share/icons/hicolor/${size}x${size}/apps/tavrin-tool.png
  if file -b "$icon" 2>/dev/null | grep -q "^PNG image data, $size x $size,"; then
    sizes_ok=$((sizes_ok + 1))
  else
    fail "icon ${size}x${size}: $(file -b "$icon" 2>&1)"
  fi
done
[ "$sizes_ok" -eq 7 ] && pass "icons at 16 to 256 pixels"

for program in tavrin-tool tavrin-cli tavrin-sim; do
  page=$root/usr/share/man/man1/$program.1.gz
  if zcat "$page" 2>/dev/null | grep -q "^\.TH \"\?${program^^}\"\? \"\?1\"\?" &&
    zcat "$page" | grep -q '^\.SH NAME'; then
    pass "man page $program(1)"
  else
    fail "man page $program(1) missing or without a title"
  fi
done

[ -s "$root/usr/share/tavrin-tool/translations/tavrin_en.qm" ] && pass "translations" || fail "no tavrin_en.qm"

echo "$deb: $(stat -c %s "$deb") bytes"
echo "check-package: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
