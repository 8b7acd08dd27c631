#!/usr/bin/env bash
# Writes kovtool's bash completion from its own --help texts, so it never drifts from them:
#   bash_completion.sh OUT PROGRAM
# Completes the command names, each command's words (device find|setup|...), its options,
# and an option's values where the help lists them as a|b|c; anything else completes as files.
set -euo pipefail
out=$1 program=$2

overview=$("$program" --help)
commands=$(awk '/^commands:/ {on=1; next} on && /^$/ {exit} on && /^  [a-z]/ {print $1}' <<<"$overview")
[ -n "$commands" ] || { echo "bash_completion.sh: $program --help lists no commands" >&2; exit 1; }

body=$(mktemp)
trap 'rm -f "$body"' EXIT
for c in $commands; do
  help=$("$program" "$c" --help)
  # Words right after "kovtool CMD" in the usage lines (device find, device time|format|...).
  words=$(grep -oE "kovtool $c [a-z][a-z|]*( |$)" <<<"$help" | awk '{print $3}' | tr '|' '\n' |
          grep -v '^$' | sort -u | tr '\n' ' ' || true)
  options=$( (grep -oE -- '--[a-z][a-z0-9-]*' <<<"$help" || true; echo --help) | sort -u | tr '\n' ' ')
  printf '    %s)\n' "$c"
  printf '      words="%s"\n' "${words% }"
  printf '      options="%s"\n' "${options% }"
  printf '      case $prev in\n'
  # "--opt a|b|c": the values a, b and c.
  { grep -oE -- '--[a-z][a-z0-9-]* [a-z0-9]+(\|[a-z0-9]+)+' <<<"$help" || true; } | sort -u |
    while read -r opt values; do
      printf '        %s) COMPREPLY=($(compgen -W "%s" -- "$cur")); return ;;\n' "$opt" "${values//|/ }"
    done
  printf '      esac\n'
  printf '      ;;\n'
done >"$body"

{
  cat <<HEAD
# bash completion for kovtool, written from its --help texts at build time.
_kovtool() {
  local cur prev words options
  cur=\${COMP_WORDS[COMP_CWORD]}
  prev=\${COMP_WORDS[COMP_CWORD-1]}
  if [ "\$COMP_CWORD" -eq 1 ]; then
    COMPREPLY=(\$(compgen -W "$(tr '\n' ' ' <<<"$commands")--help" -- "\$cur"))
    return
  fi
  case \${COMP_WORDS[1]} in
HEAD
  cat "$body"
  cat <<'TAIL'
    *) return ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
  elif [ "$COMP_CWORD" -eq 2 ] && [ -n "$words" ]; then
    COMPREPLY=($(compgen -W "$words" -- "$cur"))
  else
    compopt -o default
    COMPREPLY=()
  fi
}
complete -F _kovtool kovtool
TAIL
} >"$out.tmp"
mv "$out.tmp" "$out"
