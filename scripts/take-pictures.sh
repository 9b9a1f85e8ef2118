#!/usr/bin/env bash
# Takes the pictures in docs/ under a virtual X display: the first frame of
# level 1 of the game, and each graphics example's window; then the guide's
# pictures in docs/guide/images, with what its programs print written into its
# pages (scripts/guide-examples.sh, scripts/guide.py update).
# Usage, from anywhere: bash scripts/take-pictures.sh [BUILD_DIR]
#   BUILD_DIR relative to the repository (default: build)
set -euo pipefail
self=$(cd "$(dirname "$0")" && pwd)/$(basename "$0") # still found after the cd
cd "$(dirname "$self")/.."
build=${1:-build}
bash scripts/install-deps.sh test
for program in src/bastiona examples/text examples/paint examples/sprite \
  docs/guide/examples/first; do
  [ -x "$build/$program" ] || { echo "build $build first (build/: bash scripts/build.sh test)"; exit 1; }
done
mkdir -p docs

if [ -z "${DISPLAY:-}" ]; then
  exec bash scripts/virtual-display.sh bash "$self" "$build"
fi

# The window of the program NAME (its title) once it is shown.
find_window() {
  timeout 20 xdotool search --sync --onlyvisible --name "^$1\$" | head -1
}

# Saves WINDOW as docs/NAME.png.
save_window() {
  xwd -silent -id "$1" | xwdtopnm 2>/dev/null | pnmtopng > "docs/$2.png"
  echo "docs/$2.png"
}

# Starts an example, waits for its window, lets a function play with it, saves
# the picture and ends the example.
shoot() {
  local name=$1 play=$2 window pid
  "$build/examples/$name" 30 &
  pid=$!
  window=$(find_window "$name")
  sleep 0.5
  "$play" "$window"
  sleep 0.5
  save_window "$window" "$name"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

# The game's first frame of level 1: Play Game is chosen through a pipe, and
# closing the pipe afterwards ends the game (the end of input exits).
shoot_level1() {
  local keys window pid
  keys=$(mktemp -u)
  mkfifo "$keys"
  "$build/src/bastiona" < "$keys" > /dev/null &
  pid=$!
  exec 3> "$keys"
  echo 1 >&3 # the window opens after the menu and option cues
  window=$(find_window bastiona)
  sleep 0.5
  save_window "$window" level1
  exec 3>&-
  wait "$pid"
  rm -f "$keys"
}

nothing() { :; }

# Three zigzag strokes in three colours. Keys reach the window while the pointer is over it.
paint_strokes() {
  local w=$1 colour left=60 step
  for colour in 4 2 9; do
    xdotool mousemove --window "$w" "$left" 120 key "$colour" mousedown 1
    for step in 1 2 3 4 5 6 7 8; do
      xdotool mousemove --window "$w" $((left + step * 20)) $((120 + (step % 2) * 200))
    done
    xdotool mouseup 1
    left=$((left + 190))
  done
}

# Drives the tank a little to the right.
drive_tank() {
  local w=$1
  xdotool mousemove --window "$w" 300 200
  for _ in 1 2 3 4 5 6 7 8; do xdotool key Right; done
}

shoot_level1
shoot text nothing
shoot paint paint_strokes
shoot sprite drive_tank

runs=$(mktemp -d)
bash scripts/guide-examples.sh "$build" "$runs"
python3 scripts/guide.py update --runs "$runs"
rm -rf "$runs"
echo "docs/guide/images and the outputs in docs/guide/*.md"
