#!/usr/bin/env bash
# The benchmark command: builds and runs every benchmark under a virtual X
# display, prints the figures and writes them into docs/benchmarks.md.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test
bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
figures=$(mktemp)
trap 'rm -f "$figures"' EXIT
bash scripts/virtual-display.sh bash -c '
  for bench in build/bench/*_bench; do
    "$bench"
  done
' | tee "$figures"
# The play command's first run on a fresh clone (of the last commit).
bash bench/play_command.sh | tee -a "$figures"
machine="$(nproc) cores, Xvfb, no sound hardware, $(date -u +%Y-%m-%d)"
python3 scripts/fill-page.py bench/benchmarks.md.in docs/benchmarks.md "$machine" "$figures"
echo "Written into docs/benchmarks.md"
