#!/usr/bin/env bash
# The play command: installs what is missing, builds, and starts the game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh build >/dev/null
if [ -x build/src/bastiona ]; then
  exec build/src/bastiona
fi
# Until the game lands: the window and every shape.
exec build/examples/shapes 10
