#!/usr/bin/env bash
# The installed tree and the Debian package of a finished build:
#   install_tree_test.sh BUILD_DIR CMAKE CPACK
# Installs into a temporary prefix, checks the files, the desktop entry and the icons, starts
# both programs from there (offscreen), then builds the package and reads its file list.
set -euo pipefail
build=$(cd "$1" && pwd) cmake=$2 cpack=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
# Nothing of the caller's own set-up may stand in for what the prefix holds.
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/home/.config XDG_RUNTIME_DIR=$tmp/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset KOV_MAP_URL KOV_MAP_TILES

prefix=$tmp/prefix
"$cmake" --install "$build" --prefix "$prefix" >/dev/null

echo "== files"
share=$prefix/share
for f in bin/kov-manager bin/kovtool; do
  [ -x "$prefix/$f" ] || fail "$f not installed as a program"
done
for f in share/kov-manager/map.html share/kov-manager/map/map.js share/kov-manager/map/map.css \
         share/kov-manager/kov_lang.ini share/applications/kov-manager.desktop \
         share/icons/hicolor/scalable/apps/kov-manager.svg; do
  [ -s "$prefix/$f" ] || fail "$f missing or empty"
done
# The privacy models, when the build has them (scripts/install-privacy-models.sh), as built.
models=""
for m in text_detector.onnx face_detector.onnx LICENSE.face_detector; do
  [ -f "$build/bin/models/$m" ] || continue
  cmp -s "$build/bin/models/$m" "$share/kov-manager/models/$m" || fail "models/$m not installed as built"
  models="$models ./usr/share/kov-manager/models/$m"
done
# Each PNG is of the size its folder names (width and height from the PNG header).
sizes=0
for png in "$share"/icons/hicolor/*x*/apps/kov-manager.png; do
  [ -f "$png" ] || continue
  dir=$(basename "$(dirname "$(dirname "$png")")")
  read -r w h < <(od -An -tu1 -j16 -N8 "$png" |
                  awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  [ "${w}x${h}" = "$dir" ] || fail "$png is ${w}x${h}"
  sizes=$((sizes + 1))
done
[ "$sizes" -ge 4 ] || fail "only $sizes PNG icon sizes installed"
grep -q '<svg' "$share/icons/hicolor/scalable/apps/kov-manager.svg" || fail "the SVG icon is no SVG"

echo "== desktop entry"
desktop=$share/applications/kov-manager.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ -f "$share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "Icon=$icon is not installed"
exe=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
[ -x "$prefix/bin/$exe" ] || fail "Exec=$exe is not installed"

echo "== manual pages, completion, metainfo"
for f in share/man/man1/kov-manager.1.gz share/man/man1/kovtool.1.gz \
         share/bash-completion/completions/kovtool share/doc/kov-manager/copyright \
         share/doc/kov-manager/changelog.gz share/metainfo/io.github.kov_manager.KovManager.metainfo.xml; do
  [ -s "$prefix/$f" ] || fail "$f missing or empty"
done
# The pages render without a complaint from man and hold what the programs' help says.
commands=$("$prefix/bin/kovtool" --help | awk '/^commands:/ {on=1; next} on && /^  [a-z]/ {print $1}')
[ "$(wc -w <<<"$commands")" -ge 10 ] || fail "kovtool --help lists too few commands: $commands"
for page in kov-manager kovtool; do
  MANWIDTH=100 man --warnings -l "$share/man/man1/$page.1.gz" >"$tmp/$page.txt" 2>"$tmp/man.err" ||
    fail "man -l $page.1.gz"
  [ ! -s "$tmp/man.err" ] || { cat "$tmp/man.err" >&2; fail "man warns about $page(1)"; }
  grep -q '^SYNOPSIS' "$tmp/$page.txt" || fail "$page(1) has no SYNOPSIS"
done
grep -q -- '--play-log' "$tmp/kov-manager.txt" || fail "kov-manager(1) lacks --play-log"
for c in $commands; do
  grep -q "^   $c\$" "$tmp/kovtool.txt" || fail "kovtool(1) has no section for $c"
  grep -qF "usage: kovtool $c" "$tmp/kovtool.txt" || fail "kovtool(1) lacks the usage of $c"
done
# Completion: EXPECTED words are offered for the words typed, the last one being completed.
completes() {
  local want=$1; shift
  local got
  got=$(bash -c '. "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _kovtool
                 printf "%s\n" "${COMPREPLY[@]}"' _ "$share/bash-completion/completions/kovtool" "$@")
  for w in $want; do
    grep -qxF -- "$w" <<<"$got" || fail "completing '$*' offers no $w (got: $(echo $got))"
  done
}
completes "$commands"                    kovtool ''
completes "play positions print"         kovtool p
completes "--do --virtual-audio --dump-frame --help" kovtool play rec.doz --
completes "find setup time format factory" kovtool device ''
completes "--size"                       kovtool synth out.doz --si
completes "640x480 1280x1024"            kovtool synth out.doz --size ''
[ -z "$(bash -c '. "$1"; COMP_WORDS=(kovtool pl); COMP_CWORD=1; _kovtool; echo "${COMPREPLY[@]}"' _ \
        "$share/bash-completion/completions/kovtool" | tr ' ' '\n' | grep -vx play)" ] ||
  fail "completing 'pl' offers more than play"
appstreamcli validate --no-net "$share"/metainfo/*.metainfo.xml >"$tmp/appstream.log" 2>&1 ||
  { cat "$tmp/appstream.log" >&2; fail "appstreamcli validate"; }
grep -qF "<launchable type=\"desktop-id\">kov-manager.desktop</launchable>" "$share"/metainfo/*.metainfo.xml ||
  fail "the metainfo does not name the desktop entry"

echo "== kovtool from the prefix"
"$prefix/bin/kovtool" --help | grep -q '^commands:' || fail "kovtool --help"
rec=$tmp/records
mkdir -p "$rec"
"$prefix/bin/kovtool" synth "$rec" --length 2 --fps 5 --no-audio >/dev/null || fail "kovtool synth"
kind() { "$prefix/bin/kovtool" list "$rec" | sed -n 's/.*"kind": "\([^"]*\)".*/\1/p'; }
# The language file of the share folder: the Korean section's text.
korean=$(awk '/^\[Korean\]/{s=1;next} /^\[/{s=0} s && /^CONTINUOUS=/{sub(/^CONTINUOUS=/,"");print}' \
         "$share/kov-manager/kov_lang.ini")
[ -n "$korean" ] || fail "no Korean CONTINUOUS text in the sample language file"
[ "$(LC_ALL= LANG=ko_KR.UTF-8 kind)" = "$korean" ] || fail "language file of the share folder not read"
# The user's own file wins over the installed one.
mkdir -p "$XDG_CONFIG_HOME/kov-manager"
printf '[Korean]\nCONTINUOUS=from-config\n' >"$XDG_CONFIG_HOME/kov-manager/kov_lang.ini"
[ "$(LC_ALL= LANG=ko_KR.UTF-8 kind)" = "from-config" ] || fail "language file of the config folder not read"
rm -rf "$XDG_CONFIG_HOME/kov-manager"

echo "== kov-manager from the prefix"
"$prefix/bin/kov-manager" --version | grep -q '^kov-manager [0-9]' || fail "kov-manager --version"
"$prefix/bin/kov-manager" --quit-after 1.5 "$rec" >"$tmp/out" 2>"$tmp/err" ||
  { cat "$tmp/err" >&2; fail "kov-manager did not start and end cleanly"; }
if grep -q 'map page not found' "$tmp/err"; then cat "$tmp/err" >&2; fail "map page not found"; fi
# The same program alone (nothing beside it, no share folder) says so: the check above can fail.
mkdir -p "$tmp/alone/bin" && cp "$prefix/bin/kov-manager" "$tmp/alone/bin/"
"$tmp/alone/bin/kov-manager" --quit-after 0.5 >/dev/null 2>"$tmp/err_alone" || true
grep -q 'map page not found' "$tmp/err_alone" || fail "a program without its files did not say so"

echo "== Debian package"
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/pkg" >"$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log" >&2; fail "cpack -G DEB"; }
deb=$(ls "$tmp"/pkg/*.deb)
dpkg-deb -c "$deb" | awk '{print $NF}' >"$tmp/contents"
for f in ./usr/bin/kov-manager ./usr/bin/kovtool ./usr/share/applications/kov-manager.desktop \
         ./usr/share/kov-manager/map.html ./usr/share/kov-manager/map/map.js \
         ./usr/share/kov-manager/kov_lang.ini ./usr/share/icons/hicolor/scalable/apps/kov-manager.svg \
         ./usr/share/icons/hicolor/48x48/apps/kov-manager.png; do
  grep -qxF "$f" "$tmp/contents" || fail "package lacks $f"
done
for f in $models; do
  grep -qxF "$f" "$tmp/contents" || fail "package lacks $f"
done
if grep -q '^\./usr/local/' "$tmp/contents"; then fail "package installs into /usr/local"; fi
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for d in libqt6webenginewidgets6 libqt6widgets6 libavcodec libsdl2 libqt6sql6-sqlite; do
  grep -q "$d" <<<"$depends" || fail "package does not depend on $d"
done
[ "$(dpkg-deb -f "$deb" Package)" = kov-manager ] || fail "package name"
for f in ./usr/share/man/man1/kov-manager.1.gz ./usr/share/man/man1/kovtool.1.gz \
         ./usr/share/bash-completion/completions/kovtool ./usr/share/doc/kov-manager/copyright \
         ./usr/share/doc/kov-manager/changelog.gz; do
  grep -qxF "$f" "$tmp/contents" || fail "package lacks $f"
done
# Debian's own checks: no error and no warning (information and pedantic notes are allowed).
command -v lintian >/dev/null || fail "lintian is not installed (scripts/install-deps.sh)"
lintian --fail-on error,warning "$deb" >"$tmp/lintian.log" 2>&1 ||
  { cat "$tmp/lintian.log" >&2; fail "lintian"; }
echo "ok"
