#!/usr/bin/env bash
# The export commands as a user runs them on a 10-minute record, against cp of the same file
# (a real copy: --reflink=never), best of three, the file in the page cache. The kovtool
# figures include its start-up (about 0.1 s for the Qt libraries it links).
# Usage: trip_export.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:-build}" && pwd)  # relative or absolute
kovtool="$build/bin/kovtool"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$kovtool" synth "$dir/ten.doz" --length 600 >/dev/null

best() {  # best wall time of three runs of the command, in seconds
  local best=""
  for _ in 1 2 3; do
    local t0 t1
    t0=$(date +%s%N)
    "$@" >/dev/null 2>&1
    t1=$(date +%s%N)
    local t=$(( t1 - t0 ))
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
  done
  echo "$best"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

cat "$dir/ten.doz" >/dev/null
cp_ns=$(best cp --reflink=never "$dir/ten.doz" "$dir/copy.doz")
clip_ns=$(best "$kovtool" clip --out "$dir/clip.mp4" "$dir/ten.doz")
gpx_ns=$(best "$kovtool" gpx --out "$dir/route.gpx" "$dir/ten.doz")
csv_ns=$(best "$kovtool" csv --out "$dir/data.csv" "$dir/ten.doz")
walk_ns=$(best "$kovtool" positions --kind video "$dir/ten.doz")
echo "record_mb: $(( $(stat -c %s "$dir/ten.doz") / 1000000 ))"
echo "cp_s: $(ratio "$cp_ns" 1e9)"
echo "kovtool_clip_s: $(ratio "$clip_ns" 1e9)"
echo "kovtool_clip_vs_cp: $(ratio "$clip_ns" "$cp_ns")"
echo "kovtool_gpx_vs_positions: $(ratio "$gpx_ns" "$walk_ns")"
echo "kovtool_csv_vs_positions: $(ratio "$csv_ns" "$walk_ns")"
