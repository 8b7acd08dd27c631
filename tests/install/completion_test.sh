#!/usr/bin/env bash
# The bash completion written from the programs' help texts, for every kovtool command and
# for kov-manager:  completion_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
kovtool=$build/bin/kovtool
fail() { echo "FAIL: $*" >&2; exit 1; }

# The words offered when the words given are typed, the last one being completed.
offered() {
  local file=$1 fn=$2; shift 2
  bash -c '. "$1"; fn=$2; shift 2; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); "$fn"
           printf "%s\n" "${COMPREPLY[@]}"' _ "$file" "$fn" "$@"
}
kt() { offered "$build/doc/kovtool.bash" _kovtool kovtool "$@"; }
km() { offered "$build/doc/kov-manager.bash" _kov_manager kov-manager "$@"; }
has() {  # WANTED... -- OFFERED
  local got=$1; shift
  for w in "$@"; do grep -qxF -- "$w" <<<"$got" || fail "no $w among: $(echo $got)"; done
}
lacks() {
  local got=$1; shift
  for w in "$@"; do ! grep -qxF -- "$w" <<<"$got" || fail "$w offered among: $(echo $got)"; done
}

commands=$("$kovtool" --help | awk '/^commands:/ {on=1; next} on && /^$/ {exit} on && /^  [a-z]/ {print $1}')
[ "$(wc -w <<<"$commands")" -ge 10 ] || fail "too few commands: $commands"
has "$(kt '')" $commands
[ "$(kt pl)" = play ] || fail "'pl' offers $(kt pl)"
has "$(kt --)" --help --version

# Every command: the options its help gives a line of (or its usage names) and --help, and no
# option its help does not offer; a command with subcommands offers them first.
for c in $commands; do
  help=$("$kovtool" "$c" --help)
  line_opts=$( (grep -oE -- '^ +--[a-z][a-z0-9-]*' <<<"$help" || true) | tr -d ' ' | sort -u)
  if grep -q SUBCOMMAND <<<"$help"; then
    subs=$(grep -oE '^  [a-z][a-z-]*( |$)' <<<"$help" | awk '{print $1}')
    has "$(kt "$c" '')" $subs
    for s in $subs; do
      own=$(awk -v s="$s" '$0 ~ "^  "s"( |$)" {on=1; print; next} on && /^    / {print; next} {on=0}' <<<"$help" |
            { grep -oE -- '--[a-z][a-z0-9-]*' || true; } | sort -u)
      got=$(kt "$c" "$s" --)
      has "$got" --help $own
      for o in $(grep -oE -- '--[a-z][a-z0-9-]*' <<<"$help" | sort -u); do
        grep -qxF -- "$o" <<<"$own" || grep -qE -- "^usage:.*$o" <<<"$help" || lacks "$got" "$o"
      done
    done
  else
    got=$(kt "$c" x --)
    has "$got" --help $line_opts
    for o in $got; do [ "$o" = --help ] || grep -qE -- "(^|[[ ])$o([]= ,]|$)" <<<"$help" || fail "$c offers $o"; done
  fi
  # Every value set of the help completes after its option.
  { grep -oE -- '--[a-z][a-z0-9-]* [a-z0-9,]+(\|[a-z0-9,]+)+' <<<"$help" || true; } | sort -u |
    while read -r opt values; do
      has "$(kt "$c" "$opt" '')" ${values//|/ }
    done
done

# What was missing before, by name.
has "$(kt library '')" import verify trips near events
has "$(kt library --library lib.sqlite '')" import verify trips near events
got=$(kt library trips --)
has "$got" --gap --from --to --source --library --help
lacks "$got" --copy-to --jobs --radius --kind
has "$(kt library events --kind '')" x y z
has "$(kt clip --blur '')" faces plates faces,plates
has "$(kt detect rec.doz --plate-style '')" ru ru16
has "$(kt play rec.doz --hwdec '')" auto vaapi no
has "$(kt synth out.doz --kind '')" continuous sensor manual
has "$(kt positions rec.doz --kind '')" info video
has "$(kt device '')" find setup time format factory
lacks "$(kt device find --)" --yes --apply
has "$(kt device time --)" --yes --card
# A value that is a file completes as one (nothing offered by the script itself).
[ -z "$(kt clip --out '')" ] || fail "clip --out offers words: $(kt clip --out '')"

# kov-manager: its options, the values of --hwdec, files for the rest.
has "$(km --)" --help --version --hwdec --play --card --map-tiles --quit-after
has "$(km --hwdec '')" auto vaapi no
has "$(km --speed '')" 4 2 1 -2 -4
[ "$(km --sp)" = --speed ] || fail "kov-manager --sp offers $(km --sp)"
[ -z "$(km '')" ] || fail "kov-manager offers words for a record: $(km '')"
echo ok
