#!/usr/bin/env bash
# The soak run: the real game under hostile conditions for a few minutes, then
# one table (signals at random moments, a key flood, random option lines, the
# X server killed during play, memory over window, MIDI and game cycles, a long
# fuzz run), printed and written into docs/soak.md. Not part of the test
# command.
# Usage: scripts/soak.sh [--runs N] [--fuzz-seconds S] [--seed N]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test
bash scripts/build.sh test >/dev/null
table=$(mktemp)
trap 'rm -f "$table"' EXIT
bash scripts/virtual-display.sh build/bench/soak "$@" | tee "$table"
machine="$(nproc) cores, Xvfb, no sound hardware, $(date -u +%Y-%m-%d)"
python3 scripts/fill-page.py bench/soak.md.in docs/soak.md "$machine" "$table"
echo "Written into docs/soak.md"
