#!/usr/bin/env bash
# Configures and builds one build directory.
# Usage: scripts/build.sh DIR [cmake options...]   (DIR relative to the repository)
set -euo pipefail
if [ $# -eq 0 ]; then
  echo "usage: $0 DIR [cmake options...]   for example: $0 build" >&2
  exit 2
fi
cd "$(dirname "$0")/.."
dir=$1
shift
cmake -S . -B "$dir" "$@" >/dev/null
cmake --build "$dir" -j"$(nproc)"
