#!/usr/bin/env bash
# The evidence pack of a 10-minute record with three events, as a user makes it with kovtool:
# without the clip against a plain copy plus sha256sum of the same record (best of five),
# with the clip against the overlay clip export alone (the part that dominates; one run each,
# as each takes a while). The record is in the page cache for every run.
# Usage: evidence_pack.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:-build}" && pwd)  # relative or absolute
kovtool="$build/bin/kovtool"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# A steady drive with an impact, a held braking and a bump.
"$kovtool" synth "$dir/ten.doz" --length 600 --calm --g-pulse 3000:y:3 \
  --g-pulse 9000:y:-0.6:15 --g-pulse 15000:z:0.7:4 >/dev/null
export KOV_DATA_DIR="$dir/data"
# The drive's own turns stay below this; the three events above pass it.
export KOV_EVENT_THRESHOLD_MG=500

run_ns() {  # wall time of one run of the command, in nanoseconds
  local t0 t1
  t0=$(date +%s%N)
  "$@" >/dev/null 2>&1
  t1=$(date +%s%N)
  echo $(( t1 - t0 ))
}
best() {  # best of five; $1 is a command run before each (clean-up)
  local prep=$1 best=""
  shift
  for _ in 1 2 3 4 5; do
    eval "$prep"
    local t
    t=$(run_ns "$@")
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
  done
  echo "$best"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
copy_and_sum() { cp --reflink=never "$1" "$2" && sha256sum "$2" >/dev/null; }

cat "$dir/ten.doz" >/dev/null
events=$("$kovtool" events "$dir/ten.doz" | wc -l)
copy_ns=$(best 'rm -f "$dir/copy.doz"' copy_and_sum "$dir/ten.doz" "$dir/copy.doz")
pack_ns=$(best 'rm -rf "$dir/pack"' "$kovtool" evidence --no-clip --out "$dir/pack" "$dir/ten.doz")
rm -rf "$dir/pack"
clip_ns=$(run_ns "$kovtool" clip --overlay --out "$dir/clip.mp4" "$dir/ten.doz")
full_ns=$(run_ns "$kovtool" evidence --out "$dir/pack" "$dir/ten.doz")
echo "record_mb: $(( $(stat -c %s "$dir/ten.doz") / 1000000 ))"
echo "events: $events"
echo "copy_sha256sum_s: $(ratio "$copy_ns" 1e9)"
echo "evidence_no_clip_s: $(ratio "$pack_ns" 1e9)"
echo "evidence_no_clip_vs_copy_sha256sum: $(ratio "$pack_ns" "$copy_ns")"
echo "overlay_clip_s: $(ratio "$clip_ns" 1e9)"
echo "evidence_s: $(ratio "$full_ns" 1e9)"
echo "evidence_vs_overlay_clip: $(ratio "$full_ns" "$clip_ns")"
