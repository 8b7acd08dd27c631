#!/usr/bin/env bash
# Configures and builds one build tree. Usage: build.sh DIR [cmake options...]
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
cmake --build "$dir" -j "$(nproc)"
