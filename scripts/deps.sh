#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, without asking.
# Only what is missing is installed; apt-get update runs once, and only then.
set -euo pipefail

# python3: the tests' independent TCP peer (tests/fakes/tcp_peer.py) and the documentation's examples (tests/docs/).
# fonts-arphic-uming: the Song face that stands in for "宋体"; WenQuanYi is
# the fallback when it is missing, DejaVu draws symbols a CJK face lacks.
packages=(cmake g++ ninja-build pkg-config qt6-base-dev qt6-serialport-dev qt6-charts-dev
          libbenchmark-dev libmodbus-dev mbpoll fonts-arphic-uming fonts-wqy-microhei fonts-dejavu-core fonts-dejavu-extra
          python3)
if [ "${1:-}" = "--screenshots" ]; then
  packages+=(xvfb xdotool imagemagick)
fi
if [ "${1:-}" = "--fuzz" ]; then  # libFuzzer and the sanitizer runtimes come with clang
  packages+=(clang libclang-rt-14-dev)
fi

# Translations (lupdate, lrelease, Qt's own texts), man pages, the package and its check
# (lintian, appstreamcli for the metainfo, bash for the completion test).
packages+=(qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
           gzip dpkg-dev file desktop-file-utils lintian appstream bash-completion)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
