#!/usr/bin/env bash
# Builds the program, synthesizes a demo record folder and opens it in KOV Manager.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build
demo=build/demo
bash scripts/make-demo.sh build/bin/kovtool "$demo"
exec build/bin/kov-manager "$demo"
