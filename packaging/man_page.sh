#!/usr/bin/env bash
# Writes a manual page from a program's own --help text, so the page never drifts from it:
#   man_page.sh OUT.1.gz NAME VERSION SUMMARY PROGRAM [--commands] [--see-also PAGE...]
# The help text is kept as it is printed (no fill), its first "usage:" paragraph becomes the
# SYNOPSIS; its "Environment:", "Files:" and "Keys (...):" paragraphs become sections. With --commands, PROGRAM's overview lists commands ("  NAME  summary" lines under
# "commands:") and each command's own --help becomes a subsection of COMMANDS.
set -euo pipefail
out=$1 name=$2 version=$3 summary=$4 program=$5
shift 5
with_commands=0 see_also=()
while [ $# -gt 0 ]; do
  case $1 in
    --commands) with_commands=1 ;;
    --see-also) shift; see_also+=("$1") ;;
    *) echo "man_page.sh: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done

# Escapes text for roff: backslashes, minus signs, and control characters at a line start.
roff() { sed -e 's/\\/\\e/g' -e 's/-/\\-/g' -e "s/^\([.']\)/\\\\\&\1/"; }
# Lines of the help text as a block printed as it is.
verbatim() { printf '.nf\n'; roff; printf '.fi\n'; }

# The program's path as the help names it (argv[0]) reads as its name.
help=$("$program" --help | sed "s|$program|$name|g")
# The first line when it starts with "usage:", with the lines that continue it (indented, or
# more forms of the same command), is the synopsis; the rest the description.
synopsis=$(awk 'NR==1 && tolower($0) !~ /^usage:/ {exit} NR>1 && $0 !~ /^[ \t]/ {exit} {print}' <<<"$help")
description=$(tail -n +$(( $(printf '%s' "$synopsis" | grep -c '^' || true) + 1 )) <<<"$help" | sed '/./,$!d')

upper=$(tr '[:lower:]' '[:upper:]' <<<"$name")
page=$(mktemp)
trap 'rm -f "$page"' EXIT
{
  printf '.TH %s 1 "" "%s %s" "User Commands"\n' "$upper" "$name" "$version"
  printf '.SH NAME\n%s \\- %s\n' "$name" "$(roff <<<"$summary")"
  if [ -n "$synopsis" ]; then
    printf '.SH SYNOPSIS\n'
    sed -e '1s/^[Uu]sage: *//' -e '2,$s/^ *//' <<<"$synopsis" | verbatim
  fi
  # Paragraphs headed "Environment:", "Files:" or "Keys ...:" become sections of their own.
  sections='^(Environment|Files|Keys)( \(.*\))?:$'
  printf '.SH DESCRIPTION\n'
  awk -v re="$sections" '$0 ~ re {exit} {print}' <<<"$description" | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}' | verbatim
  while IFS= read -r heading; do
    title=$(sed -E 's/^(Environment|Files|Keys).*/\1/' <<<"$heading" | tr '[:lower:]' '[:upper:]')
    printf '.SH %s\n' "$title"
    note=$(sed -nE 's/^[A-Za-z]+ \((.*)\):$/\1/p' <<<"$heading")
    [ -z "$note" ] || printf '%s.\n' "$(roff <<<"${note^}")"
    awk -v h="$heading" 'on && /^[^ \t]/ {exit} on {print} $0 == h {on=1}' <<<"$description" |
      sed -e :a -e '/^\n*$/{$d;N;ba' -e '}' | verbatim
  done < <(grep -E "$sections" <<<"$description" || true)
  if [ "$with_commands" = 1 ]; then
    printf '.SH COMMANDS\n'
    commands=$(awk '/^commands:/ {on=1; next} on && /^$/ {exit} on && /^  [a-z]/ {print $1}' <<<"$help")
    [ -n "$commands" ] || { echo "man_page.sh: $program --help lists no commands" >&2; exit 1; }
    for c in $commands; do
      printf '.SS %s\n' "$c"
      "$program" "$c" --help | sed "s|$program|$name|g" | verbatim
    done
  fi
  if [ ${#see_also[@]} -gt 0 ]; then
    printf '.SH SEE ALSO\n'
    first=1
    for p in "${see_also[@]}"; do
      [ $first = 1 ] || printf ',\n'
      printf '.BR %s (%s)' "${p%(*}" "$(sed 's/.*(\(.*\))/\1/' <<<"$p")"
      first=0
    done
    printf '\n'
  fi
} >"$page"

case $out in
  *.gz) gzip -9n <"$page" >"$out.tmp" ;;
  *) cp "$page" "$out.tmp" ;;
esac
mv "$out.tmp" "$out"
