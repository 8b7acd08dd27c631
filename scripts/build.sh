#!/usr/bin/env bash
# Configures and builds one build tree. Usage: build.sh DIR [cmake options...]
# KOV_BUILD_TARGETS="a b" builds only those targets (and what they need).
set -euo pipefail
dir=${1:-build}; shift || true
src=$(cd "$(dirname "$0")/.." && pwd)
gen=()
command -v ninja >/dev/null 2>&1 && gen=(-G Ninja)
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S "$src" -B "$dir" "${gen[@]}" "$@" >/dev/null
else
  cmake -S "$src" -B "$dir" "$@" >/dev/null
fi
# Moc's pass is skipped by Ninja when only a new Q_OBJECT header appeared (for example through a
# merge); dropping its stamps makes it look again. It is incremental, so this costs little.
find "$dir" -path '*_autogen/timestamp' -delete 2>/dev/null || true
targets=()
for t in ${KOV_BUILD_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$dir" -j "${KOV_BUILD_JOBS:-$(nproc)}" "${targets[@]}"
