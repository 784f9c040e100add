#!/usr/bin/env bash
# Builds the whole test suite with AddressSanitizer and UndefinedBehaviorSanitizer
# in build-asan/ (clang, whose UBSan checks float-to-int casts and integer
# overflow along with the rest) and runs it; the first report fails the run.
# JOBS=N sets the parallelism (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --fuzz  # clang and its sanitizer runtimes
jobs=${JOBS:-$(nproc)}
# A tree configured with another compiler is configured afresh.
if [ -f build-asan/CMakeCache.txt ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' build-asan/CMakeCache.txt; then
  rm -rf build-asan/CMakeCache.txt build-asan/CMakeFiles
fi
CC=clang CXX=clang++ cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRIN_SANITIZE=ON \
  -DTAVRIN_BUILD_BENCH=OFF "$@" >/dev/null
cmake --build build-asan -j"$jobs"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# Instrumented code runs slower: the same bounds, more time per test.
ctest --test-dir build-asan --output-on-failure -j"$jobs" --timeout 600
echo "Sanitized tests passed."
