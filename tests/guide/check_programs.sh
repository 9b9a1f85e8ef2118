#!/usr/bin/env bash
# The guide's programs run as the guide shows them (scripts/guide-examples.sh,
# which keeps what they print and draw in RUNS_DIR), then compared with the
# guide: each output it shows, and each picture, pixel for pixel.
# Usage: check_programs.sh BUILD_DIR RUNS_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bash "$root/scripts/guide-examples.sh" "$1" "$2"
python3 "$root/scripts/guide.py" check --runs "$2"
