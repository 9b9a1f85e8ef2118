#!/usr/bin/env bash
# The graphics examples run as documented: started from the repository root,
# they draw, answer their quit keys and end with status 0.
# Usage: examples_run.sh EXAMPLES_DIR REPOSITORY_ROOT   (under an X display)
set -euo pipefail
examples=$1
cd "$2"

# Starts an example, sends keys to its window with the pointer over it, and
# checks that it ends by itself with status 0.
quits_with() {
  local name=$1 pid window status=0
  shift
  "$examples/$name" &
  pid=$!
  window=$(timeout 10 xdotool search --sync --name "^$name\$" | head -1)
  [ -n "$window" ] || { echo "$name: no window"; kill "$pid"; return 1; }
  xdotool mousemove --window "$window" 100 100 key "$@"
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "$name: still running after $*"
    kill "$pid"
    return 1
  fi
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || { echo "$name: exit status $status"; return 1; }
  echo "$name: quit with $* (status 0)"
}

"$examples/text" 0 && echo "text: drew and ended (status 0)"
quits_with paint 5 c q
quits_with sprite Right Right Up q
quits_with sprite Escape
