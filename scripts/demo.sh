#!/usr/bin/env bash
# Builds the two programs (not the tests), synthesizes a demo record folder and opens it in
# KOV Manager.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Configure as scripts/build.sh does, then only what the demo runs (with the files beside it).
if [ ! -f build/CMakeCache.txt ]; then
  gen=()
  command -v ninja >/dev/null 2>&1 && gen=(-G Ninja)
  cmake -S . -B build "${gen[@]}" >/dev/null
fi
cmake --build build -j "${KOV_BUILD_JOBS:-$(nproc)}" --target kov-manager kovtool
demo=build/demo
bash scripts/make-demo.sh build/bin/kovtool "$demo"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "demo: no display to show the window on; the demo folder is $demo." >&2
  echo "      Without a desktop: xvfb-run -a build/bin/kov-manager $demo" >&2
  exit 1
fi
# The folder lists a morning drive with GPS (and a tunnel without a fix), a sensor and a manual
# event, and an evening drive without a GPS receiver: every panel has something to show.
exec build/bin/kov-manager "$demo"
