#!/usr/bin/env bash
# The catalogue as analysts read it, on SQLite and (KOV_BENCH_PG_URI or KOV_TEST_PG_URI) on
# PostgreSQL: `SELECT * FROM kov_trips` over N records (KOV_BENCH_TRIP_RECORDS, 100000) through
# the database's own client against `kovtool library trips` on the same catalogue, in turn
# KOV_BENCH_RUNS times (7; bench/scripts/timing.sh), and the upgrade of a catalogue of M records
# (KOV_BENCH_UPGRADE_RECORDS, 10000; schema version 4, each with 60 route points and 2 events)
# to this version, against a read of the upgraded one. Rows are made in SQL, not imported.
# Usage: library_analysts.sh BUILD_DIR
set -euo pipefail
. "$(dirname "$0")/timing.sh"
abs() { case $1 in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
kovtool="$(abs "${1:-build}")/bin/kovtool"
n=${KOV_BENCH_TRIP_RECORDS:-100000}
m=${KOV_BENCH_UPGRADE_RECORDS:-10000}
runs=${KOV_BENCH_RUNS:-7}
pg=${KOV_BENCH_PG_URI:-${KOV_TEST_PG_URI:-}}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
ms() { local t0; t0=$(date +%s%N); "$@" >/dev/null; echo $(( ($(date +%s%N) - t0) / 1000000 )); }
median3() { printf '%s\n' "$@" | sort -n | sed -n 2p; }

# Records of one source, a minute long every 70 s with a longer gap every 50 (so most join into
# trips), made in SQL: `records_sql sqlite|postgres COUNT`.
records_sql() {
  local series="" booleans=(TRUE FALSE)
  if [ "$1" = sqlite ]; then
    series="WITH RECURSIVE series(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM series WHERE i < $2)"
    booleans=(1 0)
  fi
  echo "INSERT INTO sources (id, label) VALUES (1, 'bench');
  $series INSERT INTO records (id, sha256, size, source_id, path, name, kind, start_ms, end_ms, seconds,
    pictures, width, height, has_gps, damaged_stretches, cut_at_end, distance_m, top_speed_kmh,
    events, first_lat, first_lon, last_lat, last_lon, min_lat, min_lon, max_lat,
    max_lon, imported_at, utc_offset_min, clock_drift_s, clock_source, utc_shift_ms)
  SELECT i, 'h' || i, 1000, 1, '/bench/r' || i || '.doz', 'r' || i || '.doz', 'continuous',
    1797580800000 + i * 70000 + (i / 50) * 600000, 1797580800000 + i * 70000 + (i / 50) * 600000 + 60000,
    60, 1800, 1280, 1024, ${booleans[0]}, 0, ${booleans[1]}, 900.0, 60.0, 2, 37.5 + i * 1e-6, 127.0,
    37.5 + i * 1e-6, 127.001, 37.5, 127.0, 37.51, 127.001, '2026-12-18T00:00:00Z',
    540, 0, 'gps', 32400000 FROM $( [ "$1" = sqlite ] && echo series || echo "generate_series(1::bigint, $2) AS series(i)");"
}

trips_bench() {  # name location view_query_command...
  local name=$1 loc=$2; shift 2
  local view tool
  view=$(printf '%q ' "$@"); tool=$(printf '%q ' "$kovtool" library --library "$loc" trips)
  echo "$name: A = SELECT * FROM kov_trips, B = kovtool library trips"
  echo "$name: $(pair_times "$runs" "$view" "$tool")"
}

echo "kov_trips over $n records; upgrade of $m records; cores: $(nproc)"
# SQLite
"$kovtool" library --library "$dir/trips.sqlite" trips >/dev/null
sqlite3 "$dir/trips.sqlite" "$(records_sql sqlite "$n")"
echo "sqlite_records: $(sqlite3 "$dir/trips.sqlite" 'SELECT COUNT(*) FROM records')"
echo "sqlite_trips: $(sqlite3 "$dir/trips.sqlite" 'SELECT COUNT(*), SUM(distance_m) FROM kov_trips')"
trips_bench sqlite "$dir/trips.sqlite" sqlite3 "$dir/trips.sqlite" "SELECT * FROM kov_trips"
if [ -n "$pg" ]; then
  s="bench_an_$$"
  psql "$pg" -Xqc "CREATE SCHEMA $s" >/dev/null
  loc="${pg}&options=-csearch_path%3D$s"
  "$kovtool" library --library "$loc" trips >/dev/null
  psql "$pg" -Xq -c "SET search_path TO $s" -c "$(records_sql postgres "$n")" >/dev/null
  psql "$pg" -Xq -c "SET search_path TO $s; ANALYZE" >/dev/null
  echo "postgres_trips: $(psql "$pg" -XAtq -c "SET search_path TO $s" -c "SELECT COUNT(*), SUM(distance_m) FROM kov_trips")"
  trips_bench postgres "$loc" psql "$pg" -XAtq -c "SET search_path TO $s" -c "SELECT * FROM kov_trips"
  psql "$pg" -Xqc "DROP SCHEMA $s CASCADE" >/dev/null 2>&1
fi

# The upgrade: a version 7 catalogue made, taken back to version 4, opened.
undo4() {  # what versions 5-10 added (and on the server the types of 7; no PostGIS here)
  echo "DROP VIEW kov_trips; DROP VIEW kov_route; DROP VIEW kov_events; DROP VIEW kov_records;"
  [ "$1" = sqlite ] && echo "DROP TRIGGER trip_links_insert; DROP TRIGGER trip_links_delete;
    DROP TRIGGER trip_links_update; DROP TABLE trip_links;"
  echo "DROP TABLE audit_log; DROP TABLE event_reviews; DROP INDEX events_by_status;
    ALTER TABLE events DROP COLUMN review_status; DROP INDEX records_by_vehicle;
    ALTER TABLE records DROP COLUMN vehicle_id; DROP TABLE cards; DROP TABLE vehicles;"
  [ "$1" = postgres ] && echo "DROP FUNCTION kov_audit_append_only();"
  echo "DELETE FROM kov_library WHERE key = 'spatial';"
  [ "$1" = postgres ] && echo "ALTER TABLE records ALTER COLUMN has_gps TYPE INTEGER USING CASE WHEN has_gps THEN 1 ELSE 0 END;
    ALTER TABLE records ALTER COLUMN cut_at_end TYPE INTEGER USING CASE WHEN cut_at_end THEN 1 ELSE 0 END;
    ALTER TABLE records ALTER COLUMN imported_at TYPE TEXT; ALTER TABLE bookmarks ALTER COLUMN created_at TYPE TEXT;"
  echo "DROP INDEX events_by_kind; ALTER TABLE events DROP COLUMN kind; ALTER TABLE events DROP COLUMN duration_ms;
    ALTER TABLE events DROP COLUMN peak_picture_index; ALTER TABLE events DROP COLUMN peak_reading_mg;"
  for c in utc_offset_min clock_drift_s clock_source clock_zone utc_shift_ms start_utc end_utc; do
    echo "ALTER TABLE records DROP COLUMN $c;"
  done
  echo "UPDATE kov_library SET value = '4' WHERE key = 'schema_version';"
}
points_sql() {  # 60 route points and 2 events a record
  echo "INSERT INTO route_points (record_id, t, lat, lon, speed_kmh, picture_index)
    SELECT r.id, r.start_ms + k * 1000, 37.5, 127.0, 50, k * 30 FROM records r, ks WHERE k < 60;
  INSERT INTO events (record_id, t, picture_index, axis, peak_mg)
    SELECT r.id, r.start_ms + k * 1000, k * 30, 'y', -400 FROM records r, ks WHERE k < 2;"
}
upgrade_bench() {  # name location run_sql
  local name=$1 loc=$2 run=$3 up=() read=()
  for k in 1 2 3; do
    $run "$(undo4 "$name")"
    up+=("$(ms "$kovtool" library --library "$loc" trips)")
    read+=("$(ms "$kovtool" library --library "$loc" trips)")
  done
  echo "${name}_upgrade_4_to_current_ms: $(median3 "${up[@]}") (read after it: $(median3 "${read[@]}") ms)"
}
"$kovtool" library --library "$dir/up.sqlite" trips >/dev/null
sqlite3 "$dir/up.sqlite" "$(records_sql sqlite "$m")"
ks="WITH RECURSIVE ks(k) AS (SELECT 0 UNION ALL SELECT k + 1 FROM ks WHERE k < 59)"
sqlite3 "$dir/up.sqlite" "$ks $(points_sql | sed -n 1,2p | tr '\n' ' ')"
sqlite3 "$dir/up.sqlite" "$ks $(points_sql | sed -n 3,4p | tr '\n' ' ')"
sqlite3 "$dir/up.sqlite" "INSERT INTO route_rtree (id, min_lat, max_lat, min_lon, max_lon) SELECT id, lat, lat, lon, lon FROM route_points"
echo "sqlite_upgrade_records: $(sqlite3 "$dir/up.sqlite" 'SELECT COUNT(*) FROM records'), points: $(sqlite3 "$dir/up.sqlite" 'SELECT COUNT(*) FROM route_points')"
upgrade_bench sqlite "$dir/up.sqlite" "sqlite3 $dir/up.sqlite"
if [ -n "$pg" ]; then
  s="bench_up_$$"
  psql "$pg" -Xqc "CREATE SCHEMA $s" >/dev/null
  loc="${pg}&options=-csearch_path%3D$s"
  "$kovtool" library --library "$loc" trips >/dev/null
  psql "$pg" -Xq -c "SET search_path TO $s" -c "$(records_sql postgres "$m")" \
    -c "$(points_sql | sed 's/FROM records r, ks/FROM records r, generate_series(0, 59) AS ks(k)/')" >/dev/null
  echo "postgres_upgrade_records: $(psql "$pg" -XAtq -c "SELECT COUNT(*) FROM $s.records")"
  pg_run() { psql "$pg" -Xq -c "SET search_path TO $s" -c "$1" >/dev/null; }
  upgrade_bench postgres "$loc" pg_run
  psql "$pg" -Xqc "DROP SCHEMA $s CASCADE" >/dev/null 2>&1
fi
