#!/usr/bin/env bash
# Several programs on one catalogue, as desks that share it do: 8 `kovtool library import` runs
# of overlapping folders at once while a reader runs `trips` / `near` in a loop, ROUNDS rounds
# (KOV_BENCH_ROUNDS, 20) into a fresh SQLite file and, when KOV_BENCH_PG_URI (or KOV_TEST_PG_URI)
# names a server, a fresh PostgreSQL schema. Counts per backend: records failed, reader runs
# failed (and importers that exited with a failure), catalogue problems `verify` names (SQLite's integrity check, doubles), SQLite
# integrity_check lines other than ok, hashes stored twice, records missing.
# With REFERENCE_BUILD, also times one import of the card with this build against that one
# (the two timed in turn, bench/scripts/timing.sh), index only, into SQLite and PostgreSQL.
# Usage: library_concurrency.sh BUILD_DIR [REFERENCE_BUILD_DIR]
set -euo pipefail
abs() { case $1 in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
kovtool="$(abs "${1:-build}")/bin/kovtool"
reference=${2:+$(abs "$2")/bin/kovtool}
rounds=${KOV_BENCH_ROUNDS:-20}
n=${KOV_BENCH_RECORDS:-48}
pg=${KOV_BENCH_PG_URI:-${KOV_TEST_PG_URI:-}}
[ -x "$kovtool" ] || { echo "no kovtool at $kovtool" >&2; exit 2; }
. "$(dirname "$0")/timing.sh"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/card" "$dir/a" "$dir/b" "$dir/c"
for i in $(seq 0 $((n - 1))); do
  "$kovtool" synth "$dir/card" --length 30 --seed $((i + 1)) \
    --start "$(printf '2026-12-18 %02d:%02d:00' $((8 + i / 60)) $((i % 60)))" >/dev/null &
  if (( (i + 1) % 4 == 0 )); then wait; fi
done
wait
i=0
for f in "$dir"/card/*; do  # three overlapping folders, the same files by content
  (( i < n * 2 / 3 )) && cp "$f" "$dir/a/"
  (( i >= n / 3 )) && cp "$f" "$dir/b/"
  (( i % 2 == 0 )) && cp "$f" "$dir/c/"
  i=$((i + 1))
done
hashes=$(sha256sum "$dir"/card/* | cut -d' ' -f1 | sort -u | wc -l)
echo "records: $n, importers: 8 (--jobs 3), rounds: $rounds, cores: $(nproc)"

sql() {  # location query: one value a line
  case $1 in
    postgres*) psql "${1%%&options=*}" -XAtq -c "SET search_path TO ${1##*%3D}; $2" ;;
    *) sqlite3 "$1" "$2" ;;
  esac
}

round() {  # location: prints "failed reader_failed verify_problems integrity doubles missing"
  local loc=$1 r=$dir/round
  rm -rf "$r"; mkdir -p "$r"
  ( while [ ! -e "$r/stop" ]; do
      for q in trips "near 37.5757,126.9768 --radius 500"; do
        # shellcheck disable=SC2086
        "$kovtool" library --library "$loc" $q >/dev/null 2>>"$r/stderr.txt" || echo failed >>"$r/reader.fail"
      done
    done ) &
  local reader=$! p=()
  local sets=("$dir/a" "$dir/b" "$dir/c" "$dir/a $dir/b" "$dir/card" "$dir/c $dir/a" "$dir/b $dir/card" "$dir/card")
  for k in "${!sets[@]}"; do
    # shellcheck disable=SC2086
    "$kovtool" library --library "$loc" import --jobs 3 ${sets[$k]} >"$r/import$k.out" 2>>"$r/stderr.txt" &
    p+=($!)
  done
  local exits=0
  for pid in "${p[@]}"; do wait "$pid" || exits=$((exits + 1)); done
  touch "$r/stop"; wait "$reader" || true
  local failed reader_failed problems integrity=0 doubles missing
  # A record not added or known, and an importer that ended with a failure.
  failed=$(( $(cat "$r"/import*.out | grep -vc '"status": "\(added\|known\)"' || true) + exits ))
  reader_failed=$( [ -f "$r/reader.fail" ] && wc -l <"$r/reader.fail" || echo 0)
  [ -s "$r/stderr.txt" ] && cat "$r/stderr.txt" >>"$dir/messages.log"
  grep -h '"status": "failed"' "$r"/import*.out >>"$dir/messages.log" || true
  problems=$("$kovtool" library --library "$loc" verify 2>/dev/null | grep -c '"check"' || true)
  if [[ $loc != postgres* ]]; then
    integrity=$(sqlite3 "$loc" 'PRAGMA integrity_check' 2>&1 | grep -vcx ok || true)
    doubles=$(sql "$loc" 'SELECT COUNT(*) - COUNT(DISTINCT sha256) FROM records NOT INDEXED' 2>/dev/null || echo -1)
  else
    doubles=$(sql "$loc" 'SELECT COUNT(*) - COUNT(DISTINCT sha256) FROM records' 2>/dev/null || echo -1)
  fi
  missing=$(( hashes - $(sql "$loc" 'SELECT COUNT(DISTINCT sha256) FROM records' 2>/dev/null || echo 0) ))
  echo "$failed $reader_failed $problems $integrity $doubles $missing"
}

run_backend() {  # name make_location
  local name=$1 make=$2 totals=(0 0 0 0 0 0) bad=0
  for k in $(seq 1 "$rounds"); do
    local loc; loc=$($make "$k")
    read -r -a got <<<"$(round "$loc")"
    local any=0
    for j in 0 1 2 3 4 5; do
      totals[j]=$(( totals[j] + got[j] )); (( got[j] != 0 )) && any=1
    done
    bad=$(( bad + any ))
  done
  echo "${name}_rounds_with_a_problem: $bad/$rounds"
  echo "${name}_failed_records: ${totals[0]}"
  echo "${name}_failed_reader_runs: ${totals[1]}"
  echo "${name}_verify_problems: ${totals[2]}"
  echo "${name}_integrity_check_lines: ${totals[3]}"
  echo "${name}_doubles: ${totals[4]}"
  echo "${name}_missing_records: ${totals[5]}"
  if [ -s "$dir/messages.log" ]; then
    echo "${name} messages (first 5):"; head -5 "$dir/messages.log" | sed 's/^/  /'; rm -f "$dir/messages.log"
  fi
}

sqlite_location() { rm -f "$dir/lib$1.sqlite"*; echo "$dir/lib$1.sqlite"; }
pg_location() {
  local s="bench_conc_$$_$1"
  psql "$pg" -Xqc "DROP SCHEMA IF EXISTS $s CASCADE; CREATE SCHEMA $s" >/dev/null 2>&1
  echo "${pg}$( [[ $pg == *\?* ]] && echo '&' || echo '?')options=-csearch_path%3D$s"
}
pg_drop() { for k in $(seq 1 "$rounds"); do psql "$pg" -Xqc "DROP SCHEMA IF EXISTS bench_conc_$$_$k CASCADE" >/dev/null 2>&1; done; }

run_backend sqlite sqlite_location
if [ -n "$pg" ]; then run_backend postgres pg_location; pg_drop; fi

if [ -n "$reference" ]; then
  # Records at the recorder's detail for the throughput (KOV_BENCH_THROUGHPUT_RECORDS, 40).
  t=${KOV_BENCH_THROUGHPUT_RECORDS:-40}
  mkdir -p "$dir/big"
  for i in $(seq 0 $((t - 1))); do
    "$kovtool" synth "$dir/big" --length 60 --detail recorder --seed $((i + 1)) \
      --start "$(printf '2026-12-19 %02d:%02d:00' $((8 + i / 60)) $((i % 60)))" >/dev/null &
    if (( (i + 1) % 4 == 0 )); then wait; fi
  done
  wait
  cat "$dir"/big/* >/dev/null
  echo "import throughput, this build (A) against $reference (B), one importer, $t one-minute records ($(du -sm "$dir/big" | cut -f1) MB):"
  pair_times 11 "rm -f '$dir/tA.sqlite'*; exec '$kovtool' library --library '$dir/tA.sqlite' import '$dir/big'" \
    "rm -f '$dir/tB.sqlite'*; exec '$reference' library --library '$dir/tB.sqlite' import '$dir/big'" \
    | sed 's/^/  sqlite: /'
  if [ -n "$pg" ]; then
    a=$(pg_location A) b=$(pg_location B)
    pair_times 11 "psql '$pg' -Xqc 'DROP SCHEMA bench_conc_$$_A CASCADE; CREATE SCHEMA bench_conc_$$_A' >/dev/null 2>&1; exec '$kovtool' library --library '$a' import '$dir/big'" \
      "psql '$pg' -Xqc 'DROP SCHEMA bench_conc_$$_B CASCADE; CREATE SCHEMA bench_conc_$$_B' >/dev/null 2>&1; exec '$reference' library --library '$b' import '$dir/big'" \
      | sed 's/^/  postgres: /'
    psql "$pg" -Xqc "DROP SCHEMA bench_conc_$$_A CASCADE; DROP SCHEMA bench_conc_$$_B CASCADE" >/dev/null 2>&1
  fi
fi
