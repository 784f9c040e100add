#!/usr/bin/env bash
# Checks the Debian package without installing it: unpacks it into a
# temporary folder and runs the programs from there.
# Usage: scripts/check-package.sh [PACKAGE.deb]
#   default: the package scripts/package.sh built last (build-package/), and
#   only when there is none, a fresh scripts/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."
deb=${1:-}
if [ -z "$deb" ]; then
  deb=$(ls -t build-package/tavrin-tool_*.deb 2>/dev/null | head -n 1 || true)
  if [ -n "$deb" ]; then
    echo "check-package: checking $deb (the last built; scripts/package.sh makes a fresh one)"
  else
    deb=$(scripts/package.sh | tail -n 1)
  fi
fi
[ -f "$deb" ] || { echo "check-package: no package $deb" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
root=$tmp/root
dpkg-deb -x "$deb" "$root"
failures=0 passes=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; passes=$((passes + 1)); }

version=$(dpkg-deb -f "$deb" Version)
upstream=${version%-*}  # the programs' version, without the Debian revision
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
  [ "$out" = "$program $upstream" ] && pass "$program --version: $out" || fail "$program --version: $out"
done

if out=$("$root/usr/bin/tavrin-cli" --demo read temperature 2>&1) &&
  [ "$(sed -n 1p <<<"$out")" = "CH1: 25" ] && [ "$(sed -n 2p <<<"$out")" = "CH2: 25" ]; then
  pass "tavrin-cli --demo read temperature"
else
  fail "tavrin-cli --demo read temperature: $out"
fi

# The documentation's examples start from the installed example files.
examples=$root/usr/share/doc/tavrin-tool/examples
for example in profile.json bus.json; do
  if python3 -c 'import json, sys; json.load(open(sys.argv[1]))' "$examples/$example" 2>/dev/null; then
    pass "example $example"
  else
    fail "no valid example $example in usr/share/doc/tavrin-tool/examples"
  fi
done
if out=$(cd "$tmp" && "$root/usr/bin/tavrin-cli" --demo-bench 3 commission "$examples/profile.json" \
  --report batch7.csv --count 3 2>&1) && [ "$(grep -c '^PASS  ID ' <<<"$out")" -eq 3 ] && [ -s "$tmp/batch7.html" ]; then
  pass "the commissioning example on the installed profile"
else
  fail "the commissioning example on the installed profile: $out"
fi
if out=$("$root/usr/bin/tavrin-cli" --demo-modules 3 apply "$examples/bus.json" 2>&1); then
  pass "the bus file example applies to the demo's three modules"
else
  fail "the bus file example: $out"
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
[ -s "$root/usr/share/tavrin-tool/translations/tavrin-cli_zh.qm" ] && pass "command-line translations" || fail "no tavrin-cli_zh.qm"

docs=$root/usr/share/doc/tavrin-tool
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$docs/copyright" 2>/dev/null &&
  pass "copyright file (DEP-5)" || fail "no DEP-5 copyright file in usr/share/doc/tavrin-tool"
zcat "$docs/changelog.Debian.gz" 2>/dev/null | head -n 1 | grep -q "^tavrin-tool ($version)" &&
  pass "changelog of $version" || fail "no changelog.Debian.gz for $version"
[ -f "$root/usr/share/bash-completion/completions/tavrin-cli" ] &&
  [ -f "$root/usr/share/zsh/vendor-completions/_tavrin-cli" ] && pass "bash and zsh completion" ||
  fail "completion files missing"
if zcat "$root/usr/share/man/man1/tavrin-cli.1.gz" | grep -q '^\.SH "EXIT STATUS"'; then
  pass "man page tavrin-cli(1) has its sections"
else
  fail "man page tavrin-cli(1) lacks EXIT STATUS"
fi
metainfo=("$root"/usr/share/metainfo/*.metainfo.xml)
if [ -f "${metainfo[0]}" ]; then
  if ! command -v appstreamcli >/dev/null; then
    pass "metainfo present (appstreamcli not installed: not validated)"
  elif out=$(appstreamcli validate --no-net "${metainfo[0]}" 2>&1); then
    pass "metainfo valid"
  else
    fail "metainfo: $out"
  fi
else
  fail "no AppStream metainfo in usr/share/metainfo"
fi

# Debian's own check; any error or warning fails the package.
if command -v lintian >/dev/null; then
  lint=$(lintian --allow-root "$deb" 2>&1 || true)
  [ -n "$lint" ] && echo "$lint"
  if grep -Eq '^[EW]: ' <<<"$lint"; then
    fail "lintian: $(grep -Ec '^[EW]: ' <<<"$lint") errors and warnings"
  else
    pass "lintian: no errors or warnings"
  fi
else
  fail "lintian is not installed (scripts/deps.sh installs it)"
fi

echo "$deb: $(stat -c %s "$deb") bytes"
echo "check-package: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
