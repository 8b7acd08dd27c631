#!/usr/bin/env bash
# Writes a program's bash completion from its own --help texts, so it never drifts from them:
#   bash_completion.sh OUT NAME PROGRAM [--commands]
# With --commands, PROGRAM's overview lists commands ("  NAME  summary" under "commands:") and
# each command's own --help is read: its subcommands (usage lines "NAME CMD a|b ...", or
# "  SUB ..." paragraphs under a usage naming SUBCOMMAND), the options of each subcommand (of
# its usage line or paragraph, with the options before SUBCOMMAND), and an option's values
# where the help lists them as "--opt a|b|c" or "--opt <a|b|c>". An option followed by a
# placeholder (FILE, <DIR>) completes as files, as do the remaining words.
set -euo pipefail
out=$1 name=$2 program=$3
with_commands=0
[ "${4:-}" = --commands ] && with_commands=1
fn=_$(tr -c 'a-zA-Z0-9\n' _ <<<"$name")

options_in() { { grep -oE -- '--[a-z][a-z0-9-]*' || true; } | sort -u | tr '\n' ' ' | sed 's/ $//'; }
# The options a help text offers: those of its usage lines and of the lines that begin with one
# (an option's own line), not those its prose mentions.
offered_options() { awk 'NR == 1, /^$/ {print; next} /^[ \t]+(-[a-zA-Z], )?--/ {print}' | options_in; }
# "--opt VALUES" pairs of a help text: the options with a fixed set of values.
value_sets() {
  { grep -oE -- '--[a-z][a-z0-9-]*[ =]<?-?[a-z0-9,]+(\|-?[a-z0-9,]+)+>?' || true; } | tr -d '<>' |
    sed 's/=/ /' | sort -u
}
# Options followed by a value: a placeholder (upper case, or <...>) or a value set.
value_options() {
  { grep -oE -- '--[a-z][a-z0-9-]*[ =](<|[A-Z]|-?[a-z0-9,]+\|)' || true; } | sed 's/[ =].*//' |
    sort -u | tr '\n' ' ' | sed 's/ $//'
}
q() { printf '%q' "$1"; }

data=$(mktemp)
trap 'rm -f "$data"' EXIT
# One entry per completion context KEY (CMD or CMD/SUB): its words, options and values.
emit() {  # KEY WORDS OPTIONS
  printf '%s[%s]=%s\n' "${fn}_words" "$(q "$1")" "$(q "$2")"
  printf '%s[%s]=%s\n' "${fn}_opts" "$(q "$1")" "$(q "$(tr ' ' '\n' <<<"$3 --help" | grep . | sort -u | tr '\n' ' ' | sed 's/ $//')")"
}
emit_values() {  # CMD HELP
  value_sets <<<"$2" | while read -r opt values; do
    printf '%s[%s]=%s\n' "${fn}_values" "$(q "$1:$opt")" "$(q "${values//|/ }")"
  done
  printf '%s[%s]=%s\n' "${fn}_takes" "$(q "$1")" "$(q " $(value_options <<<"$2") ")"
}

if [ "$with_commands" = 1 ]; then
  overview=$("$program" --help)
  commands=$(awk '/^commands:/ {on=1; next} on && /^$/ {exit} on && /^  [a-z]/ {print $1}' <<<"$overview")
  [ -n "$commands" ] || { echo "bash_completion.sh: $program --help lists no commands" >&2; exit 1; }
  emit top "$(tr '\n' ' ' <<<"$commands")--version" "$(options_in <<<"$overview") --version" >"$data"
  for c in $commands; do
    help=$("$program" "$c" --help)
    usage=$(awk 'NR>1 && $0 !~ /^[ \t]/ {exit} {print}' <<<"$help")
    if grep -q SUBCOMMAND <<<"$usage"; then
      # "  SUB ..." lines, each with its more indented lines below it.
      subs=$(grep -oE '^  [a-z][a-z-]*( |$)' <<<"$help" | awk '{print $1}')
      global=$(options_in <<<"$usage")
      emit "$c" "$(tr '\n' ' ' <<<"$subs" | sed 's/ $//')" "$global"
      for s in $subs; do
        paragraph=$(awk -v s="$s" '$0 ~ "^  "s"( |$)" {on=1; print; next}
                                   on && /^    / {print; next} {on=0}' <<<"$help")
        emit "$c/$s" "" "$(options_in <<<"$paragraph") $global"
      done
    else
      words=$( (grep -oE "$name $c [a-z][a-z|]*( |$)" <<<"$help" || true) | awk '{print $3}' |
               tr '|' '\n' | sort -u)
      emit "$c" "$(tr '\n' ' ' <<<"$words" | sed 's/ $//')" "$(offered_options <<<"$help")"
      for w in $words; do
        line=$(grep -E "$name $c ([a-z|]*\|)?$w(\||\s|$)" <<<"$help")
        emit "$c/$w" "" "$(options_in <<<"$line")"
      done
    fi
    emit_values "$c" "$help"
  done >>"$data"
else
  help=$("$program" --help)
  { emit top "" "$(offered_options <<<"$help")"; emit_values top "$help"; } >"$data"
fi

{
  cat <<HEAD
# bash completion for $name, written from its --help texts at build time.
declare -gA ${fn}_words ${fn}_opts ${fn}_values ${fn}_takes
HEAD
  cat "$data"
  sed "s/_FN_/$fn/g; s/_COMMANDS_/$with_commands/" <<'TAIL'
_FN_() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} cmd=top key=top first=1 i
  if [ _COMMANDS_ = 1 ]; then
    if [ "$COMP_CWORD" -eq 1 ]; then
      if [[ $cur == -* ]]; then COMPREPLY=($(compgen -W "${_FN__opts[top]}" -- "$cur"))
      else COMPREPLY=($(compgen -W "${_FN__words[top]}" -- "$cur")); fi
      return
    fi
    cmd=${COMP_WORDS[1]} key=${COMP_WORDS[1]} first=2
    [ -n "${_FN__opts[$cmd]+set}" ] || return
  fi
  # The subcommand: the first of the command's words among those typed after it.
  local sub=""
  for ((i = first; i < COMP_CWORD; i++)); do
    if [ -z "$sub" ] && [[ " ${_FN__words[$cmd]} " == *" ${COMP_WORDS[i]} "* ]]; then
      sub=${COMP_WORDS[i]}
      [ -n "${_FN__opts[$cmd/$sub]+set}" ] && key=$cmd/$sub
    fi
  done
  if [ -n "${_FN__values[$cmd:$prev]+set}" ]; then
    COMPREPLY=($(compgen -W "${_FN__values[$cmd:$prev]}" -- "$cur"))
    return
  fi
  if [[ $prev == -* && ${_FN__takes[$cmd]} == *" $prev "* ]]; then
    compopt -o default 2>/dev/null
    COMPREPLY=()
    return
  fi
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "${_FN__opts[$key]}" -- "$cur"))
  elif [ -z "$sub" ] && [ -n "${_FN__words[$cmd]}" ]; then
    COMPREPLY=($(compgen -W "${_FN__words[$cmd]}" -- "$cur"))
  else
    compopt -o default 2>/dev/null
    COMPREPLY=()
  fi
}
TAIL
  echo "complete -F $fn $name"
} >"$out.tmp"
bash -n "$out.tmp"
mv "$out.tmp" "$out"
