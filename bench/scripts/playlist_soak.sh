#!/usr/bin/env bash
# Long run of kov-manager under Xvfb: a play list of RECORDS synthesized records of SECONDS
# seconds each (default 60 x 60), every record of the folder checked and played in a row at
# fourfold speed (--play-all), followed through --play-log. Prints the share of records
# reached, the growth of resident memory from the end of the first record to the end of the
# last (MiB), and the longest wait between two pictures of the main window (s), loading each
# next record included. Aims: 1.000, within 5 MiB, at most 1 s.
# Usage: playlist_soak.sh BUILD_DIR [RECORDS] [SECONDS]
set -euo pipefail
build=$(cd "${1:?usage: playlist_soak.sh BUILD_DIR [RECORDS] [SECONDS]}" && pwd)
records=${2:-60}
seconds=${3:-60}
kov="$build/bin/kov-manager"
kovtool="$build/bin/kovtool"

if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "playlist_soak: xvfb-run not found; skipped" >&2
  exit 0
fi
if [ -z "${KOV_BENCH_UNDER_XVFB:-}" ]; then
  exec env KOV_BENCH_UNDER_XVFB=1 xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$build" "$records" "$seconds"
fi

export SDL_AUDIODRIVER=dummy
if [ "$(id -u)" = 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
mkdir "$work/card"
for ((i = 0; i < records; i++)); do
  start=$(date -u -d "2026-12-18 08:00:00 UTC + $((i * seconds)) seconds" "+%Y-%m-%d %H:%M:%S")
  "$kovtool" synth "$work/card" --length "$seconds" --start "$start" --calm --seed $((i + 1)) >/dev/null
done

log="$work/play.log"
# The cap: twice the play list's time at fourfold speed, and two minutes more.
cap=$((records * seconds / 2 + 120))
"$kov" --play-all --speed 4 --play-log "$log" --quit-after "$cap" "$work/card" >"$work/out" 2>&1 &
pid=$!
# Done when the pictures have stopped after the last record started (or the program ended).
while kill -0 "$pid" 2>/dev/null; do
  if [ -f "$log" ] && grep -q "\"event\":\"idle\".*\"records\":$records," "$log"; then break; fi
  sleep 1
done
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
pid=

python3 - "$log" "$records" <<'PY'
import json, sys
lines = [json.loads(l) for l in open(sys.argv[1]) if l.strip()]
records = int(sys.argv[2])
starts = [l for l in lines if l["event"] == "record"]
idle = [l for l in lines if l["event"] == "idle"]
waits = [l["seconds"] for l in lines if l["event"] == "wait"]
reached = len({l["file"] for l in starts})
# After the first record: as the second started (the poll before it); after the last: when the
# pictures stopped. Both with a record played to its end and still open.
first = starts[1]["rss_before_kib"] if len(starts) > 1 else 0
last = idle[-1]["rss_kib"] if idle else 0
longest = max([l["longest_wait"] for l in idle] + waits + [0])
print("soak_records_reached_share: %.3f" % (reached / records))
print("soak_rss_growth_first_to_last_mib: %.1f" % ((last - first) / 1024))
print("soak_longest_wait_s: %.2f" % longest)
sys.stdout.flush()
sys.stderr.write("%d of %d records reached in %.0f s; resident %.1f MiB after the first, %.1f after the last; %d waits of 0.5 s or more\n"
                 % (reached, records, lines[-1]["t"] if lines else 0, first / 1024, last / 1024, len(waits)))
PY
