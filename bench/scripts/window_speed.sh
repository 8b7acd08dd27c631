#!/usr/bin/env bash
# How fast the window plays a 10-second record, started by --play, --play-all (as ADD) and a
# double click on its row (xdotool), under Xvfb with the given sound driver (default: dummy).
# Prints, per run, the idle line's wall time over record time (1.00 = the chosen speed).
# usage: bench/scripts/window_speed.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=${1:-build}
runs=${2:-3}
bin="$build/bin"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin/kovtool" synth "$work" --length 10 >/dev/null
record=$(ls "$work"/*.doz)
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

ratio() {
    python3 - "$1" <<'PY'
import json, sys
lines = [json.loads(l) for l in open(sys.argv[1])]
idle = [l for l in lines if l["event"] == "idle"]
if not idle:
    print("no idle line"); sys.exit()
i = idle[0]
print(f'wall_s {i["wall_s"]:.2f} record_s {i["record_s"]:.2f} ratio {i["wall_s"] / max(i["record_s"], 1e-9):.3f} pictures {i["pictures"]}')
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
