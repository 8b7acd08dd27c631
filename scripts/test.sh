#!/usr/bin/env bash
# Builds and runs every test: the normal build (all tests, UI offscreen), then the non-UI tests
# under AddressSanitizer + UndefinedBehaviorSanitizer, then the engine tests under ThreadSanitizer,
# then each libFuzzer harness for 30 s.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

export QT_QPA_PLATFORM=offscreen
# Qt WebEngine refuses to start its sandbox as root.
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
export SDL_AUDIODRIVER=dummy
jobs=$(nproc)

echo "== build and test (all)"
bash scripts/build.sh build
(cd build && ctest --output-on-failure -j "$jobs")

echo "== non-UI tests under ASan + UBSan"
bash scripts/build.sh build-asan -DKOV_BUILD_GUI=OFF -DKOV_SANITIZE=address -DCMAKE_BUILD_TYPE=Debug
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
   ctest --output-on-failure -j "$jobs" -L 'engine|nonui')

echo "== engine tests under TSan"
bash scripts/build.sh build-tsan -DKOV_BUILD_GUI=OFF -DKOV_SANITIZE=thread -DCMAKE_BUILD_TYPE=RelWithDebInfo
(cd build-tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
   ctest --output-on-failure -j "$jobs" -L engine)

echo "== fuzzing: each harness 30 s (clang, ASan + UBSan)"
bash scripts/fuzz.sh 30
