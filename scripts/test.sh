#!/usr/bin/env bash
# Builds and runs every test: the normal build (all tests, UI offscreen), then every test under
# AddressSanitizer + UndefinedBehaviorSanitizer (one tree with the GUI), then the engine tests
# under ThreadSanitizer, then each libFuzzer harness for 30 s.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

export QT_QPA_PLATFORM=offscreen
# Qt WebEngine refuses to start its sandbox as root.
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
export SDL_AUDIODRIVER=dummy
jobs=$(nproc)
# Each stage's minutes in the log, to see where CI time goes.
stage_start=$SECONDS
at() { echo "$1 (at $(( (SECONDS - stage_start) / 60 )) min)"; }
stage() { at "== $1"; }

# A throwaway PostgreSQL server (Unix socket only) for the library tests' second backend,
# stopped however the run ends.
pg_dir=$(mktemp -d /tmp/kov-pg.XXXXXX)
trap 'bash scripts/pg-throwaway.sh stop "$pg_dir"' EXIT
KOV_TEST_PG_URI=$(bash scripts/pg-throwaway.sh start "$pg_dir")
export KOV_TEST_PG_URI

# The install test among them builds the Debian package, unpacks it and runs lintian,
# desktop-file-validate and appstreamcli validate on what it holds.
stage "build and test (all)"
bash scripts/build.sh build
at "-- built"
(cd build && ctest --output-on-failure -j "$jobs")

stage "all tests under ASan + UBSan"
# The sanitizer trees compile files in batches (CMAKE_UNITY_BUILD), which halves their build; the
# normal tree compiles each file alone, so a missing #include still shows.
bash scripts/build.sh build-asan -DKOV_BUILD_GUI=ON -DKOV_SANITIZE=address -DCMAKE_BUILD_TYPE=Debug \
  -DKOV_BUILD_BENCH=OFF -DCMAKE_UNITY_BUILD=ON
at "-- built"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
   ctest --output-on-failure -j "$jobs" -L 'engine|nonui')
# The UI tests, the map page's browser included (the label matched whole: 'ui' alone would also
# match 'nonui' and run those again). Two allowances, both for libraries that are not
# ours: LeakSanitizer leaves out what the libraries of tests/sanitizers/lsan_libraries.supp keep
# until exit (the browser engine, fontconfig, udev, Mesa, D-Bus), and the sized-delete check is
# off because Qt WebEngine frees one of its own objects with the wrong size whenever a page goes.
(cd build-asan && ASAN_OPTIONS=detect_leaks=1:new_delete_type_mismatch=0 \
   LSAN_OPTIONS="suppressions=$PWD/../tests/sanitizers/lsan_libraries.supp" \
   UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j "$jobs" -L '^ui$')

stage "engine tests under TSan"
# Only the engine tests' program: nothing else of this tree is run.
KOV_BUILD_TARGETS=test_engine bash scripts/build.sh build-tsan -DKOV_BUILD_GUI=OFF \
  -DKOV_SANITIZE=thread -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOV_BUILD_BENCH=OFF -DCMAKE_UNITY_BUILD=ON
at "-- built"
(cd build-tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/../tests/sanitizers/tsan_libraries.supp" \
   ctest --output-on-failure -j "$jobs" -L engine)

stage "fuzzing: each harness 30 s (clang, ASan + UBSan)"
bash scripts/fuzz.sh 30
stage "done"
