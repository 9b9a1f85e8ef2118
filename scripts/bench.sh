#!/usr/bin/env bash
# The benchmark command: builds and runs every benchmark under a virtual X
# display and prints the figures.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test
bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
bash scripts/virtual-display.sh bash -c '
  for bench in build/bench/*_bench; do
    "$bench"
  done
'
# The play command's first run on a fresh clone (of the last commit).
bash bench/play_command.sh
