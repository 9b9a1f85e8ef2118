#!/usr/bin/env bash
# Takes the picture of level 1 that the README shows (docs/level1.png): starts
# the game under a virtual X display, chooses Play Game, and captures the
# window once the first frame is up.
# Usage: scripts/screenshot-level1.sh [build directory, default build]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
bash scripts/install-deps.sh
bash scripts/build.sh "$dir" >/dev/null

xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" bash -c '
  set -euo pipefail
  dir=$1
  keys=$(mktemp -u)
  mkfifo "$keys"
  trap "rm -f $keys" EXIT
  "$dir/src/bastiona" < "$keys" > /dev/null &
  game=$!
  exec 3> "$keys"
  echo 1 >&3 # Play Game; the window opens after the menu and option cues
  window=
  for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --name bastiona 2>/dev/null | head -n 1) || true
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { echo "no game window" >&2; exit 1; }
  sleep 0.5 # the first frame follows the window at once; leave it time to show
  xwd -silent -id "$window" | xwdtopnm 2>/dev/null | pnmtopng > docs/level1.png
  exec 3>&- # the end of input ends the game: the window closes and the program exits
  wait "$game"
' screenshot "$dir"
echo "docs/level1.png"
