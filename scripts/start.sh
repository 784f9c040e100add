#!/usr/bin/env bash
# Installs what is missing, builds, and starts the tool with its simulated
# module (pass --no-demo for real adapters only; other arguments go to the tool).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
# The window program alone (the demo's simulator is inside it): no tests, no benchmarks.
scripts/build.sh tavrin-tool
args=(--demo)
if [ "${1:-}" = "--no-demo" ]; then args=(); shift; fi
exec build/app/tavrin-tool "${args[@]}" "$@"
