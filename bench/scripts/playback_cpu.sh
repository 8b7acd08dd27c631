#!/usr/bin/env bash
# CPU time that kov-manager spends per second of playback under Xvfb, against ffplay playing the
# same H.264 stream in the same run (640x480 and 1280x1024, normal and fourfold speed).
# Usage: playback_cpu.sh BUILD_DIR. Prints `name: ratio` lines (kov-manager / ffplay, CPU seconds
# per second of record), and the figures themselves on stderr.
#
# Each program plays a short and a long record to their ends; the difference of the two runs'
# CPU time over the difference of their lengths is the cost of one second of playback, with
# start-up (and, for kov-manager, the map page's browser) taken out. CPU time is the program's
# own and that of the children it waited for (getrusage through /usr/bin/time).
set -euo pipefail
build=$(cd "${1:?usage: playback_cpu.sh BUILD_DIR}" && pwd)
kov="$build/bin/kov-manager"
kovtool="$build/bin/kovtool"

for tool in ffplay xvfb-run /usr/bin/time; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "playback_cpu: $tool not found; skipped" >&2
    exit 0
  fi
done

if [ -z "${KOV_BENCH_UNDER_XVFB:-}" ]; then
  exec env KOV_BENCH_UNDER_XVFB=1 xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$build"
fi

export SDL_AUDIODRIVER=dummy
if [ "$(id -u)" = 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

short=4 long=28
# cpu_seconds CMD...: user + system CPU seconds of one run.
cpu_seconds() {
  /usr/bin/time -f "%U %S" -o "$work/time" "$@" >/dev/null 2>&1 || true
  awk '{ printf "%.3f", $1 + $2 }' "$work/time"
}

for size in 640x480 1280x1024; do
  for len in $short $long; do
    mkdir -p "$work/$size-$len"
    rec=$("$kovtool" synth "$work/$size-$len" --length "$len" --size "$size" --fps 30 --no-gps)
    ln -sf "$rec" "$work/$size-$len.doz"
    "$kovtool" h264 "$rec" "$work/$size-$len.h264" >/dev/null
  done
  for speed in 1 4; do
    fps=$((30 * speed))
    declare -A k f
    for len in $short $long; do
      # Plays to the last picture, then holds it briefly.
      quit=$(awk -v l="$len" -v s="$speed" 'BEGIN { printf "%.1f", l / s + 1.5 }')
      k[$len]=$(cpu_seconds "$kov" --play "$work/$size-$len.doz" --speed "$speed" --quit-after "$quit")
      f[$len]=$(cpu_seconds ffplay -hide_banner -loglevel error -autoexit -an -f h264 \
                  -x 640 -y 480 -vf "setpts=N/($fps*TB)" "$work/$size-$len.h264")
    done
    read -r kps fps_cpu ratio < <(awk -v ks="${k[$short]}" -v kl="${k[$long]}" \
        -v fs="${f[$short]}" -v fl="${f[$long]}" -v d=$((long - short)) 'BEGIN {
          kp = (kl - ks) / d; fp = (fl - fs) / d
          printf "%.4f %.4f %.2f\n", kp, fp, (fp > 0 ? kp / fp : 0) }')
    name="playback_cpu_${size}_x${speed}_over_ffplay"
    echo "$name: $ratio"
    echo "  $size x$speed: kov-manager ${kps} s CPU per s of record, ffplay ${fps_cpu} s" \
         "(runs: kov ${k[$short]} / ${k[$long]} s, ffplay ${f[$short]} / ${f[$long]} s)" >&2
    unset k f
  done
done
