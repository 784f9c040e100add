#!/usr/bin/env bash
# Builds the Debian package from a clean build folder (build-package/) and
# prints its path: build-package/tavrin-tool_<version>-<revision>_<arch>.deb.
# Install it with: sudo apt install ./build-package/tavrin-tool_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh >&2
rm -rf build-package
# Only what the package holds: no tests, no benchmarks.
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DTAVRIN_BUILD_TESTS=OFF -DTAVRIN_BUILD_BENCH=OFF >/dev/null
cmake --build build-package -j"$(nproc)" >&2
(cd build-package && cpack -G DEB >&2)
debs=(build-package/tavrin-tool_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "package.sh: no single .deb in build-package/" >&2; exit 1; }
realpath "${debs[0]}"
