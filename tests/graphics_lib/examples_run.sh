#!/usr/bin/env bash
# The graphics examples run as documented: started from the repository root,
# they draw, answer their quit keys and end with status 0. The first failure
# ends the run with a line saying which example and why, and no example is
# left running, however the run ends.
# Usage: examples_run.sh EXAMPLES_DIR REPOSITORY_ROOT   (under an X display)
set -euo pipefail
examples=$1
cd "$2"

running="" # the example started in the background, while it runs
stop_running() {
  if [ -n "$running" ]; then
    kill -KILL "$running" 2>/dev/null || true
    wait "$running" 2>/dev/null || true
  fi
}
trap stop_running EXIT
trap 'exit 1' INT TERM HUP

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# Runs an example that ends by itself, and checks that it ends with status 0.
ends_by_itself() {
  local name=$1 status=0
  shift
  timeout --kill-after=5 30 "$examples/$name" "$@" || status=$?
  [ "$status" -ne 124 ] || fail "$name $*: still running after 30 s"
  [ "$status" -eq 0 ] || fail "$name $*: exit status $status"
  echo "$name $*: drew and ended (status 0)"
}

# Starts an example, types keys into its window with the pointer over it, and
# checks that it ends by itself with status 0. Keys typed before the example
# has set up its keyboard are lost, so they are typed again every second
# until it ends.
quits_with() {
  local name=$1 window status=0 tenths=0
  shift
  "$examples/$name" &
  running=$!
  window=$(timeout 20 xdotool search --sync --onlyvisible --name "^$name\$" | head -1) || true
  [ -n "$window" ] || fail "$name: no window within 20 s"
  while kill -0 "$running" 2>/dev/null; do
    [ "$tenths" -lt 300 ] || fail "$name: still running 30 s after the keys $*"
    if [ $((tenths % 10)) -eq 0 ]; then
      xdotool mousemove --window "$window" 100 100 key "$@" 2>/dev/null || true
    fi
    sleep 0.1
    tenths=$((tenths + 1))
  done
  wait "$running" || status=$?
  running=""
  [ "$status" -eq 0 ] || fail "$name: exit status $status after the keys $*"
  echo "$name: quit with $* (status 0)"
}

ends_by_itself shapes 0
ends_by_itself text 0
quits_with paint 5 c q
quits_with sprite Right Right Up q
quits_with sprite Escape
