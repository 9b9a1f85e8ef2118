#!/usr/bin/env bash
# Takes each graphics example's picture into docs/, under a virtual X display.
# Usage, from anywhere: bash scripts/take-pictures.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
bash scripts/install-deps.sh
for example in text paint sprite; do
  [ -x "$build/examples/$example" ] || { echo "build first: bash scripts/build.sh $build"; exit 1; }
done
mkdir -p docs

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" bash "$0" "$build"
fi

# Starts an example, waits for its window, lets a function play with it, saves
# the picture and ends the example.
shoot() {
  local name=$1 play=$2 window pid
  "$build/examples/$name" 30 &
  pid=$!
  window=$(xdotool search --sync --name "^$name\$" | head -1)
  sleep 0.5
  "$play" "$window"
  sleep 0.5
  xwd -silent -id "$window" | xwdtopnm 2>/dev/null | pnmtopng > "docs/$name.png"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "docs/$name.png"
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

shoot text nothing
shoot paint paint_strokes
shoot sprite drive_tank
