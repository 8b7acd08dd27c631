#!/usr/bin/env bash
# Installs the map page's library (Leaflet, from the npm registry) into node_modules/ of the
# source tree, which the build copies beside the program (bin/map/leaflet/). Not committed.
# Idempotent: nothing to do when the wanted version is present.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
version=1.9.4
pkg="$root/node_modules/leaflet/package.json"
if [ -f "$pkg" ] && grep -q "\"version\": \"$version\"" "$pkg" \
   && [ -f "$root/node_modules/leaflet/dist/leaflet.js" ]; then
  exit 0
fi
if ! command -v npm >/dev/null 2>&1; then
  echo "install-map-lib: npm not found; the map page will use its plain view" >&2
  exit 0
fi
cd "$root"
if ! npm install --no-save --no-package-lock --no-audit --no-fund --loglevel=error \
     "leaflet@$version" >/dev/null; then
  echo "install-map-lib: could not install leaflet@$version; the map page will use its plain view" >&2
fi
