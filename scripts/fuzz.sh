#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ in build-fuzz/ (clang) and runs each
# for SECONDS, starting from its committed seeds. Fails on any crash, leak,
# hang or sanitizer report; prints the inputs executed per target.
# Usage: scripts/fuzz.sh SECONDS
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?usage: scripts/fuzz.sh SECONDS}
[[ $seconds =~ ^[1-9][0-9]*$ ]] || { echo "fuzz.sh: SECONDS must be a positive whole number" >&2; exit 1; }

scripts/deps.sh --fuzz
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRIN_FUZZ=ON \
  -DTAVRIN_BUILD_TESTS=OFF -DTAVRIN_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz --target fuzzers -j"$(nproc)"

export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
export QT_QPA_PLATFORM=offscreen
failed=()
summary=()
for seeds in fuzz/corpus/*/; do
  target=$(basename "$seeds")
  bin=build-fuzz/fuzz/fuzz_$target
  [ -x "$bin" ] || { echo "fuzz.sh: no target for $seeds" >&2; failed+=("$target"); continue; }
  # The seeds stay as committed; what the run finds goes to build-fuzz/.
  work=build-fuzz/corpus/$target
  artifacts=build-fuzz/artifacts/$target
  mkdir -p "$work" "$artifacts"
  log=build-fuzz/$target.log
  echo "== $target: ${seconds} s"
  rc=0
  # -timeout: an input that takes 20 s is a hang.
  "$bin" -max_total_time="$seconds" -timeout=20 -print_final_stats=1 -artifact_prefix="$artifacts/" \
    "$work" "$seeds" >"$log" 2>&1 || rc=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  summary+=("$(printf '%-14s %12s inputs' "$target" "${runs:-?}")")
  if [ "$rc" -ne 0 ] || grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:' "$log"; then
    echo "fuzz.sh: $target failed (exit $rc); the input is in $artifacts/" >&2
    grep -E -B2 -A30 'ERROR:|runtime error:|property does not hold' "$log" | head -60 >&2 || tail -40 "$log" >&2
    failed+=("$target")
  fi
done
printf '%s\n' "${summary[@]}"
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz.sh: failed: ${failed[*]}" >&2
  exit 1
fi
echo "Fuzzing clean: ${#summary[@]} targets, ${seconds} s each."
