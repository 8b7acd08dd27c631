#!/usr/bin/env bash
# Builds the libFuzzer harnesses of tests/fuzz with clang (ASan + UBSan) and runs each for
# SECONDS (default 60), starting from the committed seeds. New inputs go to a scratch corpus in
# the build folder, findings to build-fuzz/findings/. Usage: fuzz.sh [SECONDS] [HARNESS...]
# FUZZ_WORKERS=N runs N processes per harness (default 1). Exit status 1 when a harness fails.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
build=${FUZZ_BUILD:-build-fuzz}
workers=${FUZZ_WORKERS:-1}

if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DKOV_BUILD_GUI=OFF -DKOV_FUZZ=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
  for f in tests/fuzz/fuzz_*.cpp; do harnesses+=("$(basename "$f" .cpp)"); done
fi
cmake --build "$build" -j "$(nproc)" --target "${harnesses[@]}"

# Larger inputs for the record readers: several seconds of chunks.
max_len() { case "$1" in fuzz_record_walk | fuzz_avi_conversion) echo 65536 ;; *) echo 4096 ;; esac; }

status=0
mkdir -p "$build/findings"
for h in "${harnesses[@]}"; do
  seeds="tests/fuzz/corpus/${h#fuzz_}"
  work="$build/corpus/${h#fuzz_}"
  mkdir -p "$work"
  echo "== $h for ${seconds}s ($workers worker(s))"
  args=(-max_total_time="$seconds" -max_len="$(max_len "$h")" -timeout=10 -rss_limit_mb=2048
        -print_final_stats=1 -artifact_prefix="$build/findings/$h-")
  if [ "$workers" -gt 1 ]; then
    args+=(-workers="$workers" -jobs="$workers")
  fi
  if ! "$build/fuzz/$h" "${args[@]}" "$work" "$seeds" 2>&1 | tail -n 25; then
    status=1
  fi
done
exit $status
