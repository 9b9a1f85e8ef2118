#!/usr/bin/env bash
# Configures and builds with one of CMakePresets.json's presets (test, sanitize,
# play, libs, deb, fuzz, windows), on every core.
# Usage: scripts/build.sh PRESET [cmake options...]   for example: scripts/build.sh test
set -euo pipefail
if [ $# -eq 0 ]; then
  echo "usage: $0 PRESET [cmake options...]   for example: $0 test" >&2
  exit 2
fi
cd "$(dirname "$0")/.."
preset=$1
shift
cmake --preset "$preset" "$@" >/dev/null
cmake --build --preset "$preset" -j"$(nproc)"
