#!/usr/bin/env bash
# How fast the window plays a 10-second record, started by --play, --play-all (as ADD) and a
# double click on its row (xdotool), under Xvfb with the given sound driver (default: dummy).
# Then backward play: --play at the given speed, PAUSE after a few seconds, BACK PLAY clicked
# (xdotool) until the first picture. Prints, per run, the idle line's wall time over record time
# (1.00 = the chosen speed; for backward play the second idle line, after BACK PLAY).
# usage: bench/scripts/window_speed.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)  # relative or absolute
runs=${2:-3}
bin="$build/bin"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin/kovtool" synth "$work" --length 10 >/dev/null
record=$(ls "$work"/*.doz)
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

ratio() {
    python3 - "$1" "${2:-0}" "${3:-1}" <<'PY'
import json, sys
lines = [json.loads(l) for l in open(sys.argv[1])]
which, speed = int(sys.argv[2]), float(sys.argv[3])
idle = [l for l in lines if l["event"] == "idle"]
if len(idle) <= which:
    print("no idle line"); sys.exit()
i = idle[which]
# The chosen speed: 4 and 2 are fourfold and twofold, -2 and -4 half and quarter.
nominal = speed if speed > 0 else -1 / speed
rate = i["record_s"] / max(i["wall_s"], 1e-9)
print(f'wall_s {i["wall_s"]:.2f} record_s {i["record_s"]:.2f} rate_over_nominal {rate / nominal:.3f} '
      f'pictures {i["pictures"]} dropped {i.get("dropped", 0)}')
PY
}

for way in play play-all double-click; do
    for ((k = 1; k <= runs; ++k)); do
        log="$work/$way-$k.jsonl"
        case $way in
        play) args=(--play "$record") ;;
        play-all) args=(--play-all) ;;
        double-click) args=() ;;
        esac
        xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
            "$0" "$1" "${@:3}" --play-log "$2" --quit-after 17 >/dev/null 2>&1 &
            pid=$!
            if [ "'$way'" = double-click ]; then
                sleep 3
                # The first row of the record list (its rectangle starts at 675,99 in the window).
                eval "$(xdotool search --onlyvisible --name "KOV" getwindowgeometry --shell | head -3)"
                xdotool mousemove $((X + 740)) $((Y + 110)) click --repeat 2 --delay 80 1 || true
            fi
            wait $pid' "$bin/kov-manager" "$work" "$log" "${args[@]}"
        printf '%-13s %s\n' "$way" "$(ratio "$log")"
    done
done

# Backward play at 1x and 4x: forward for 6 s (pauses once 6 s are played), then BACK PLAY.
for speed in 1 4; do
    for ((k = 1; k <= runs; ++k)); do
        log="$work/back-$speed-$k.jsonl"
        xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
            "$0" "$1" --play "$2" --speed "$4" --play-log "$3" --quit-after 24 >/dev/null 2>&1 &
            pid=$!
            sleep $((3 + 6 / $4))
            eval "$(xdotool search --onlyvisible --name "KOV" getwindowgeometry --shell | head -3)"
            xdotool mousemove $((X + 318)) $((Y + 728)) click 1  # PAUSE
            sleep 3
            xdotool mousemove $((X + 278)) $((Y + 728)) click 1  # BACK PLAY
            wait $pid' "$bin/kov-manager" "$work" "$record" "$log" "$speed"
        printf '%-13s %s\n' "back-$speed"x "$(ratio "$log" 1 "$speed")"
    done
done
