#!/usr/bin/env bash
# The review queue at fleet size: `kovtool library events --status new` over N events
# (KOV_BENCH_EVENTS, 1000000; 1 in 100 still new, the rest reviewed, spread over 10 vehicles)
# made straight in SQL, on SQLite and (KOV_BENCH_PG_URI or KOV_TEST_PG_URI) on PostgreSQL, with
# --vehicle as well, and the page of 500 the window's EVENTS view reads; against `kovtool library info` on the same catalogue (the program's start
# and the catalogue's opening, timed in turn in the same run: bench/scripts/timing.sh). Then the
# window's EVENTS view itself on the same catalogue (bench_events_view, offscreen): its first
# page, its filters, and on PostgreSQL another desk's change seen, against their budgets.
# Usage: library_review_queue.sh BUILD_DIR
set -euo pipefail
abs() { case $1 in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
kovtool="$(abs "${1:-build}")/bin/kovtool"
view_bench="$(abs "${1:-build}")/bench/bench_events_view"
. "$(dirname "$0")/timing.sh"
n=${KOV_BENCH_EVENTS:-1000000}
per=1000  # events a record
pg=${KOV_BENCH_PG_URI:-${KOV_TEST_PG_URI:-}}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# `rows_sql sqlite|postgres`: n / per records of 10 cards, per events each.
rows_sql() {
  local recs=$(( n / per )) series ks booleans=(TRUE FALSE)
  if [ "$1" = sqlite ]; then
    series="WITH RECURSIVE series(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM series WHERE i < $recs)"
    ks="WITH RECURSIVE ks(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM ks WHERE k < $(( per - 1 )))"
    booleans=(1 0)
    from_series="series"; from_ks="ks"
  else
    series=""; ks=""
    from_series="generate_series(1::bigint, $recs) AS series(i)"; from_ks="generate_series(0, $(( per - 1 ))) AS ks(k)"
  fi
  cat <<SQL
INSERT INTO vehicles (id, name) SELECT v, 'Van ' || v FROM (SELECT 1 AS v UNION ALL SELECT 2 UNION ALL SELECT 3
  UNION ALL SELECT 4 UNION ALL SELECT 5 UNION ALL SELECT 6 UNION ALL SELECT 7 UNION ALL SELECT 8 UNION ALL SELECT 9
  UNION ALL SELECT 10) AS vs;
INSERT INTO sources (id, label) SELECT id, 'card:KOV' || id FROM vehicles;
INSERT INTO cards (source_id, label, vehicle_id, changed_at) SELECT id, 'KOV' || id, id, '2026-12-18T00:00:00Z' FROM vehicles;
$series INSERT INTO records (id, sha256, size, source_id, path, name, kind, start_ms, end_ms, seconds,
  pictures, width, height, has_gps, damaged_stretches, cut_at_end, distance_m, top_speed_kmh,
  events, imported_at, utc_offset_min, clock_drift_s, clock_source, utc_shift_ms, vehicle_id)
SELECT i, 'h' || i, 1000, 1 + i % 10, '/bench/r' || i || '.doz', 'r' || i || '.doz', 'continuous',
  1797580800000 + i * 3600000, 1797580800000 + i * 3600000 + 3600000, 3600, 108000, 1280, 1024,
  ${booleans[0]}, 0, ${booleans[1]}, 900.0, 60.0, $per, '2026-12-18T00:00:00Z', 540, 0, 'gps', 32400000, 1 + i % 10
FROM $from_series;
$ks INSERT INTO events (record_id, t, picture_index, axis, peak_mg, kind, review_status)
SELECT r.id, r.start_ms + k * 3000, k * 90, 'y', -450, 'braking',
  CASE WHEN (r.id * $per + k) % 100 = 0 THEN 'new' ELSE 'reviewed' END FROM records r, $from_ks;
SQL
}

queue_bench() {  # name location
  local loc=$1 name=$2
  echo "${name}_events: $3, new: $4, lines printed: $("$kovtool" library --library "$loc" events --status new | wc -l)"
  echo "${name}: library events --status new (A) against library info (B)"
  pair_times 5 "'$kovtool' library --library '$loc' events --status new" "'$kovtool' library --library '$loc' info"
  # The window's EVENTS view reads a page: the newest 500 of the queue, and of every status.
  echo "${name}: library events --status new --limit 500 (A) against library info (B)"
  pair_times 5 "'$kovtool' library --library '$loc' events --status new --limit 500" "'$kovtool' library --library '$loc' info"
  echo "${name}: library events --limit 500 (A) against library info (B)"
  pair_times 5 "'$kovtool' library --library '$loc' events --limit 500" "'$kovtool' library --library '$loc' info"
  echo "${name}: library events --status new --vehicle 'Van 3' (A) against library info (B)"
  pair_times 5 "'$kovtool' library --library '$loc' events --status new --vehicle 'Van 3'" "'$kovtool' library --library '$loc' info"
  if [ -x "$view_bench" ]; then
    QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$view_bench" "$loc" 5 2>/dev/null | sed "s/^/${name} /"
  fi
}

echo "review queue over $n events; cores: $(nproc)"
"$kovtool" library --library "$dir/queue.sqlite" info >/dev/null
sqlite3 "$dir/queue.sqlite" "$(rows_sql sqlite)"
sqlite3 "$dir/queue.sqlite" "ANALYZE"
queue_bench "$dir/queue.sqlite" sqlite "$(sqlite3 "$dir/queue.sqlite" 'SELECT COUNT(*) FROM events')" \
  "$(sqlite3 "$dir/queue.sqlite" "SELECT COUNT(*) FROM events WHERE review_status = 'new'")"
if [ -n "$pg" ]; then
  s="bench_queue_$$"
  psql "$pg" -Xqc "CREATE SCHEMA $s" >/dev/null
  loc="${pg}&options=-csearch_path%3D$s"
  "$kovtool" library --library "$loc" info >/dev/null
  psql "$pg" -Xq -v ON_ERROR_STOP=1 -c "SET search_path TO $s" -c "$(rows_sql postgres)" >/dev/null
  psql "$pg" -Xq -c "SET search_path TO $s; ANALYZE" >/dev/null
  queue_bench "$loc" postgres "$(psql "$pg" -XAtq -c "SELECT COUNT(*) FROM $s.events")" \
    "$(psql "$pg" -XAtq -c "SELECT COUNT(*) FROM $s.events WHERE review_status = 'new'")"
  psql "$pg" -Xqc "DROP SCHEMA $s CASCADE" >/dev/null 2>&1
fi
