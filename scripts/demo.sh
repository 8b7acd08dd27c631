#!/usr/bin/env bash
# Builds the program, synthesizes a demo record folder and opens it in KOV Manager.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build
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
