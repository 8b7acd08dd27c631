# Sourced by the bench scripts: two commands timed in turn, in the same run.
# pair_times RUNS A_COMMAND B_COMMAND — runs A and B alternately RUNS times each (strings run by
# sh -c) and prints each one's median wall time and their ratio:
#   A wall s: median (min-max)   B wall s: ...   A/B wall: ratio
pair_times() {
  local runs=$1 a=$2 b=$3 k t0 ta=() tb=()
  for k in $(seq 1 "$runs"); do
    t0=$(date +%s%N); sh -c "$a" >/dev/null; ta+=($(( $(date +%s%N) - t0 )))
    t0=$(date +%s%N); sh -c "$b" >/dev/null; tb+=($(( $(date +%s%N) - t0 )))
  done
  local sa sb
  sa=$(printf '%s\n' "${ta[@]}" | sort -n); sb=$(printf '%s\n' "${tb[@]}" | sort -n)
  awk -v a="$sa" -v b="$sb" 'BEGIN {
    na = split(a, x, "\n"); nb = split(b, y, "\n");
    ma = x[int((na + 1) / 2)]; mb = y[int((nb + 1) / 2)];
    printf "A wall s: %.3f (%.3f-%.3f)   B wall s: %.3f (%.3f-%.3f)   A/B wall: %.3f\n",
           ma / 1e9, x[1] / 1e9, x[na] / 1e9, mb / 1e9, y[1] / 1e9, y[nb] / 1e9, ma / mb }'
}
