#!/usr/bin/env bash
# Builds and runs every benchmark; each prints `name: value` lines (ratios against a reference
# measured in the same run).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
for b in build/bench/bench_*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b"
done
# The record benchmarks again on records with the recorder's bitrates (picture detail).
for b in build/bench/bench_playback build/bench/bench_record_scan build/bench/bench_output_features; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b") (recorder-like detail)"
  KOV_BENCH_DETAIL=recorder "$b"
done
# Benchmarks that drive whole programs (kov-manager under Xvfb, kovtool, reference tools).
for s in bench/scripts/*.sh; do
  [ -f "$s" ] || continue
  echo "== $(basename "$s" .sh)"
  bash "$s" build
done
