#!/usr/bin/env bash
# Import into the library as a user runs it: N one-minute records at the recorder's detail
# (KOV_BENCH_RECORDS, 200), index only against one sequential `kovtool check` of the same files,
# and with --copy-to against `cp -r` of the card; into a fresh SQLite file, and into PostgreSQL
# when KOV_BENCH_PG_URI (or KOV_TEST_PG_URI) names a server. Then eight importers side by side
# into PostgreSQL against one. The files are in the page cache; the archive is on the same disk.
# Usage: library_import.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:-build}" && pwd)  # relative or absolute
kovtool="$build/bin/kovtool"
n=${KOV_BENCH_RECORDS:-200}
pg=${KOV_BENCH_PG_URI:-${KOV_TEST_PG_URI:-}}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/card"
# Four at a time: each synthesis uses a few cores already.
for i in $(seq 0 $((n - 1))); do
  h=$(( 8 + i / 60 )); m=$(( i % 60 ))
  "$kovtool" synth "$dir/card" --length 60 --detail recorder --seed $((i + 1)) \
    --start "$(printf '2026-12-18 %02d:%02d:00' $h $m)" >/dev/null &
  if (( (i + 1) % 4 == 0 )); then wait; fi
done
wait
cat "$dir"/card/* >/dev/null

ns() { local t0; t0=$(date +%s%N); "$@" >/dev/null 2>&1 || true; echo $(( $(date +%s%N) - t0 )); }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

echo "records: $n ($(du -sm "$dir/card" | cut -f1) MB), cores: $(nproc)"
check_ns=$(ns "$kovtool" check "$dir"/card/*)
cp_ns=$(ns cp -r --reflink=never "$dir/card" "$dir/cp_copy")
rm -rf "$dir/cp_copy"
echo "check_sequential_s: $(ratio "$check_ns" 1e9)"
echo "cp_r_s: $(ratio "$cp_ns" 1e9)"

run_backend() {  # name location
  local name=$1 loc=$2
  local import_ns copy_ns
  import_ns=$(ns "$kovtool" library --library "$loc" import "$dir/card")
  echo "${name}_import_s: $(ratio "$import_ns" 1e9)"
  echo "${name}_import_vs_check: $(ratio "$import_ns" "$check_ns")"
}
run_copy() {  # name location
  local name=$1 loc=$2
  rm -rf "$dir/archive"
  local copy_ns
  copy_ns=$(ns "$kovtool" library --library "$loc" import --copy-to "$dir/archive" "$dir/card")
  echo "${name}_import_copy_s: $(ratio "$copy_ns" 1e9)"
  echo "${name}_import_copy_vs_cp_r: $(ratio "$copy_ns" "$cp_ns")"
  rm -rf "$dir/archive"
}

run_backend sqlite "$dir/index.sqlite"
run_copy sqlite "$dir/copy.sqlite"
if [ -n "$pg" ]; then
  schema() {  # a fresh schema on the server for one run; prints its location
    local s="bench_$1_$$"
    psql "$pg" -qc "CREATE SCHEMA $s" >/dev/null
    echo "${pg}&options=-csearch_path%3D$s"
  }
  run_backend postgres "$(schema index)"
  run_copy postgres "$(schema copy)"
  # Eight desks, each with an eighth of the records, side by side, against one desk with all.
  one_ns=$(ns "$kovtool" library --library "$(schema one)" import "$dir/card")
  eight=$(schema eight)
  files=("$dir"/card/*)
  t0=$(date +%s%N)
  for i in 0 1 2 3 4 5 6 7; do
    part=()
    for ((j = i; j < ${#files[@]}; j += 8)); do part+=("${files[j]}"); done
    "$kovtool" library --library "$eight" import "${part[@]}" >/dev/null 2>&1 &
  done
  wait
  eight_ns=$(( $(date +%s%N) - t0 ))
  echo "postgres_eight_desks_rows_per_s_vs_one: $(ratio "$one_ns" "$eight_ns")"
  # Eight desks importing the same records at once: each is added once.
  same=$(schema same)
  for i in 1 2 3 4 5 6 7 8; do
    "$kovtool" library --library "$same" import "$dir/card" >"$dir/same_$i.out" 2>/dev/null &
  done
  wait
  added=$(cat "$dir"/same_*.out | grep -c '"status": "added"' || true)
  known=$(cat "$dir"/same_*.out | grep -c '"status": "known"' || true)
  echo "postgres_same_card_eight_desks: added $added of $n, known $known, doubles $(( added - n ))"
else
  echo "postgres: skipped (no KOV_BENCH_PG_URI)"
fi
