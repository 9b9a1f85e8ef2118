#!/usr/bin/env bash
# The play command on a fresh clone of the repository (its last commit), with
# the packages already present: the seconds until the game starts and until
# its menu is shown, on the first run (configure and build) and on a second.
# Prints one line; run by scripts/bench.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git clone --quiet "$root" "$work/clone"

# Runs the play command, choosing Exit at the menu; sets started and menu, the
# seconds until the game starts and until the first line of its options.
time_play() {
  local begin=$EPOCHREALTIME line now
  started=
  menu=
  while IFS= read -r line; do
    now=$EPOCHREALTIME
    case $line in
    "Starting the game.") started=$(elapsed "$begin" "$now") ;;
    "Highscore: 0") [ -n "$menu" ] || menu=$(elapsed "$begin" "$now") ;;
    esac
  done < <(printf '3\n' | bash "$work/clone/scripts/play.sh" 2>&1)
  if [ -z "$started" ] || [ -z "$menu" ]; then
    echo "play command: the menu never showed" >&2
    exit 1
  fi
}

elapsed() {
  awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", b - a }'
}

time_play
first_started=$started first_menu=$menu
time_play
echo "play command, fresh clone with the packages present ($(nproc) cores): first run" \
  "(configure, build the game): started after $first_started s, menu after $first_menu s" \
  "(target < 15 s); second run: started after $started s, menu after $menu s"
