#!/usr/bin/env bash
# The installed tree and the Debian package of a finished build:
#   install_tree_test.sh BUILD_DIR CMAKE CPACK
# Installs into a temporary prefix, checks the files, the desktop entry, the record files' type
# and the icons, starts both programs from there (without a display for --version and --help),
# then builds the package, unpacks it into a root of its own and does the same from there.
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
# The map page's library is the system's (libjs-leaflet): a link, and every script and style the
# page names resolves from where the page is.
page_refs_resolve() {  # MAP_HTML
  local dir refs r
  dir=$(dirname "$1")
  refs=$(grep -oE '(src|href)="[^"]+"' "$1" | sed -E 's/^[a-z]+="(.*)"$/\1/')
  grep -qx 'map/leaflet/leaflet.js' <<<"$refs" || fail "$1 does not load map/leaflet/leaflet.js"
  for r in $refs; do
    [ -s "$(readlink -f "$dir/$r")" ] || fail "$1: $r does not resolve ($(readlink "$dir/map/leaflet" || true))"
  done
}
[ -L "$share/kov-manager/map/leaflet" ] || fail "map/leaflet is no link to the system's library"
page_refs_resolve "$share/kov-manager/map.html"
if [ -n "$(find "$prefix" -name 'leaflet*.js')" ]; then fail "a copy of the map library is installed"; fi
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
grep -qx 'Exec=kov-manager %F' "$desktop" || fail "Exec= does not pass every file (%F)"
mime=$(sed -n 's/^MimeType=\([^;]*\);.*/\1/p' "$desktop")
[ "$mime" = video/x-kov-record ] || fail "MimeType= names '$mime'"
grep -q "type=\"$mime\"" "$share/mime/packages/kov-manager.xml" || fail "the MIME type $mime is not installed"

echo "== the record files' type"
rec=$tmp/records
mkdir -p "$rec"
"$prefix/bin/kovtool" synth "$rec" --length 2 --fps 5 --no-audio >/dev/null || fail "kovtool synth"
first=$(ls "$rec"/*.doz | head -1)
cp "$first" "$tmp/renamed.bin"   # no extension: known by its first bytes
mkdir -p "$tmp/mime-data/mime/packages"
cp "$share/mime/packages/kov-manager.xml" "$tmp/mime-data/mime/packages/"
update-mime-database "$tmp/mime-data/mime" >"$tmp/umd.log" 2>&1 || { cat "$tmp/umd.log" >&2; fail "update-mime-database"; }
for f in "$first" "$tmp/renamed.bin"; do
  got=$(XDG_DATA_DIRS=$tmp/mime-data:/usr/share XDG_DATA_HOME=$tmp/none xdg-mime query filetype "$f" 2>/dev/null)
  [ "$got" = "$mime" ] || fail "xdg-mime names $f $got"
done

echo "== manual pages, completion, metainfo"
for f in share/man/man1/kov-manager.1.gz share/man/man1/kovtool.1.gz \
         share/bash-completion/completions/kovtool share/bash-completion/completions/kov-manager \
         share/doc/kov-manager/copyright \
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
for section in ENVIRONMENT KEYS FILES; do
  grep -qx "$section" "$tmp/kov-manager.txt" || fail "kov-manager(1) has no $section"
done
grep -qE '^ +F11, double click' "$tmp/kov-manager.txt" || fail "kov-manager(1) lacks the keys of F1"
grep -q 'kov-manager.conf' "$tmp/kov-manager.txt" || fail "kov-manager(1) lacks the settings file"
# Every variable the program's own code reads.
src=$(cd "$(dirname "$0")/../.." && pwd)
for v in $(grep -rhoE '"KOV_[A-Z0-9_]+"' "$src"/{app,features,ui,platform,text,library,engine,trip,privacy} | tr -d '"' | sort -u); do
  grep -q "$v" "$tmp/kov-manager.txt" || fail "kov-manager(1) lacks $v"
done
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

echo "== both programs without a display"
version=$(sed -n 's/^#define KOV_VERSION_TEXT "\(.*\)"$/\1/p' "$build/generated/kov_version.h")
[ -n "$version" ] || fail "no version in kov_version.h"
no_display() { env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$@"; }
answers_without_display() {  # PREFIX_BIN
  local p
  for p in kov-manager kovtool; do
    [ "$(no_display "$1/$p" --version)" = "$p $version" ] || fail "$1/$p --version"
    no_display "$1/$p" --help >"$tmp/help.txt" 2>"$tmp/help.err" || { cat "$tmp/help.err" >&2; fail "$1/$p --help"; }
    grep -qi '^usage:' "$tmp/help.txt" || fail "$1/$p --help prints no usage"
  done
}
answers_without_display "$prefix/bin"

echo "== kov-manager from the prefix"
"$prefix/bin/kov-manager" --quit-after 1.5 "$rec" >"$tmp/out" 2>"$tmp/err" ||
  { cat "$tmp/err" >&2; fail "kov-manager did not start and end cleanly"; }
if grep -q 'map page not found' "$tmp/err"; then cat "$tmp/err" >&2; fail "map page not found"; fi
# Without a folder an installed program lists the folder used last (kept at exit), else home
# (no Videos folder here, no card): never its own bin/.
settings=$XDG_CONFIG_HOME/kov-manager/kov-manager.conf
last_folder() { sed -n 's/^last_folder=//p' "$settings" 2>/dev/null; }
echo '[]' >"$tmp/no_volumes.json"
[ "$(last_folder)" = "$rec" ] || fail "the folder listed last is not kept ($(last_folder))"
KOV_VOLUMES=$tmp/no_volumes.json "$prefix/bin/kov-manager" --quit-after 1 >/dev/null 2>&1 ||
  fail "kov-manager without a folder"
[ "$(last_folder)" = "$rec" ] || fail "without a folder it listed $(last_folder), not the folder used last"
rm -f "$settings"
KOV_VOLUMES=$tmp/no_volumes.json "$prefix/bin/kov-manager" --quit-after 1 >/dev/null 2>&1 ||
  fail "kov-manager without a folder"
[ "$(last_folder)" = "$HOME" ] || fail "without a folder or settings it listed $(last_folder), not home"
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
if grep -q '^\./usr/local/' "$tmp/contents"; then fail "package installs into /usr/local"; fi
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version $(dpkg-deb -f "$deb" Version)"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for d in libqt6webenginewidgets6 libqt6widgets6 libavcodec libsdl2 libqt6sql6-sqlite libjs-leaflet; do
  grep -q "$d" <<<"$depends" || fail "package does not depend on $d"
done
[ "$(dpkg-deb -f "$deb" Package)" = kov-manager ] || fail "package name"
for f in ./usr/share/man/man1/kov-manager.1.gz ./usr/share/man/man1/kovtool.1.gz \
         ./usr/share/bash-completion/completions/kovtool ./usr/share/doc/kov-manager/copyright \
         ./usr/share/doc/kov-manager/changelog.gz; do
  grep -qxF "$f" "$tmp/contents" || fail "package lacks $f"
done
# The package's files in a root of their own: the programs answer without a display, and the map
# page finds its library once the dependency is there (linked in as libjs-leaflet installs it).
root=$tmp/root
dpkg-deb -x "$deb" "$root"
[ "$(readlink "$root/usr/share/kov-manager/map/leaflet")" = ../../javascript/leaflet ] ||
  fail "the package's map/leaflet links to $(readlink "$root/usr/share/kov-manager/map/leaflet")"
mkdir -p "$root/usr/share/javascript"
ln -s /usr/share/javascript/leaflet "$root/usr/share/javascript/leaflet"
page_refs_resolve "$root/usr/share/kov-manager/map.html"
answers_without_display "$root/usr/bin"
"$root/usr/bin/kov-manager" --quit-after 1 "$rec" >/dev/null 2>"$tmp/err_root" ||
  { cat "$tmp/err_root" >&2; fail "the package's kov-manager did not start and end cleanly"; }
if grep -q 'map page not found' "$tmp/err_root"; then fail "the package's map page not found"; fi
grep -qxF ./usr/share/mime/packages/kov-manager.xml "$tmp/contents" || fail "package lacks its MIME type"
if grep -q 'leaflet.*\.js' "$tmp/contents"; then fail "the package carries a copy of the map library"; fi
# Debian's own checks: no error and no warning (information and pedantic notes are allowed).
command -v lintian >/dev/null || fail "lintian is not installed (scripts/install-deps.sh)"
lintian --fail-on error,warning "$deb" >"$tmp/lintian.log" 2>&1 ||
  { cat "$tmp/lintian.log" >&2; fail "lintian"; }
echo "ok"
