#!/usr/bin/env bash
# The soak run: the real game under hostile conditions for a few minutes, then
# one table (signals at random moments, a key flood, random option lines, the
# X server killed during play, memory over window, MIDI and game cycles, a long
# fuzz run). Not part of the test command.
# Usage: scripts/soak.sh [--runs N] [--fuzz-seconds S] [--seed N]
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test
bash scripts/build.sh build >/dev/null
exec bash scripts/virtual-display.sh python3 scripts/soak.py "$@"
