#!/usr/bin/env bash
# Writes a small demo record folder with the synthesizer: make-demo.sh KOVTOOL DIR
set -euo pipefail
kovtool=$1 dir=$2
mkdir -p "$dir"
if ! "$kovtool" synth --help >/dev/null 2>&1; then
  echo "make-demo: this kovtool has no synth command yet" >&2
  exit 1
fi
# A folder made by this same script is kept; one made by an older version is made again.
stamp=$(cksum <"$0" | cut -d' ' -f1)
[ "$(cat "$dir/.complete" 2>/dev/null)" = "$stamp" ] && exit 0
rm -f "$dir"/*.doz
# A morning drive (through a short tunnel: no GPS fix for a few seconds), two events on the way,
# and an evening drive the next day without a GPS receiver, with a sharp
# 1280 x 1024 event.
"$kovtool" synth "$dir" --kind continuous --start "2026-12-18 08:30:00" --length 60 --size 640x480 --fps 30 --no-fix 20,21,22,23,24
"$kovtool" synth "$dir" --kind sensor     --start "2026-12-18 08:41:10" --length 30 --size 640x480 --fps 15
"$kovtool" synth "$dir" --kind manual     --start "2026-12-18 09:02:45" --length 20 --size 1280x1024 --fps 10
"$kovtool" synth "$dir" --kind continuous --start "2026-12-19 17:15:00" --length 40 --size 640x480 --fps 30 --no-gps
"$kovtool" synth "$dir" --kind sensor     --start "2026-12-19 17:16:05" --length 20 --size 1280x1024 --fps 30 --no-gps
echo "$stamp" >"$dir/.complete"
