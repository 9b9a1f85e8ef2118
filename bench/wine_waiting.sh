#!/usr/bin/env bash
# What a game waiting for a key in a level costs the processor under Wine: the
# whole Wine session (every process of the Wine prefix: the game, Wine's
# server, the console host, Wine's services and desktop), beside the same
# session while the game waits for a key at the instructions, with no window
# and no key stream: a Wine program that does nothing but wait. The game runs
# in Wine's console in tmux, as tests/windows/game_under_wine.sh runs it.
# Wine's own device host alone moves by a point or two from one window of
# time to the next, so each figure is the median of three.
# Usage: bench/wine_waiting.sh GAME.exe DLL_DIR [SECONDS]   (needs DISPLAY)
set -euo pipefail
game=$1
dlls=$2
seconds=${3:-10}
root=$(cd "$(dirname "$0")/.." && pwd)
prefix=${BASTIONA_WINE_PREFIX:-$root/build-windows/wine-prefix}
socket=bastiona-wine-bench-$$
trap 'tmux -L "$socket" kill-server 2>/dev/null || true' EXIT

count() { # NAME TEXT: lines of the screen that hold TEXT
  tmux -L "$socket" capture-pane -p -J -S - -t "$1" | grep -cF -- "$2" || true
}

wait_for() { # NAME TEXT
  local deadline=$((SECONDS + 60))
  until [ "$(count "$1" "$2")" -gt 0 ]; do
    [ $SECONDS -le $deadline ] || { echo "wine waiting: never saw '$2'" >&2 && exit 1; }
    sleep 0.1
  done
}

# The processor time (clock ticks) each process of the Wine session has used,
# as "PID TICKS" lines.
session_ticks() {
  local dir stat
  for dir in /proc/[0-9]*; do
    grep -qxzF "WINEPREFIX=$prefix" "$dir/environ" 2>/dev/null || continue
    stat=$(cat "$dir/stat" 2>/dev/null) || continue
    stat=${stat##*) } # the fields after the command's name
    read -r -a fields <<<"$stat"
    echo "${dir#/proc/} $((fields[11] + fields[12]))" # utime and stime
  done
}

# The share of one core (%) the session uses over the seconds, and the game's
# process alone (PID); processes that start meanwhile count from zero.
session_percent() {
  local before after
  before=$(session_ticks)
  sleep "$seconds"
  after=$(session_ticks)
  awk -v hz="$(getconf CLK_TCK)" -v s="$seconds" -v game="$1" '
    NR == FNR { start[$1] = $2; next }
    { used += $2 - start[$1] }
    $1 == game { own = $2 - start[$1] }
    END { printf "%.2f %.2f\n", 100 * used / hz / s, 100 * own / hz / s }' \
    <(echo "$before") <(echo "$after")
}

# The figures of the median of three such windows of time, one after another.
median_percent() {
  for _ in 1 2 3; do session_percent "$1"; done | sort -n | sed -n 2p
}

# measure NAME KEYS TEXT: the game started afresh (the pane's own process), the
# keys typed at its menu, TEXT awaited, a moment to settle, then the session
# measured.
measure() {
  tmux -L "$socket" new-session -d -s "$1" -x 100 -y 40 \
    "exec bash '$root/scripts/wine-run.sh' --path '$dlls' '$game'"
  wait_for "$1" "Select an option by entering a number:"
  tmux -L "$socket" send-keys -t "$1" "$2" Enter
  wait_for "$1" "$3"
  sleep 5 # the first frame drawn, Wine settled
  median_percent "$(tmux -L "$socket" display-message -p -t "$1" '#{pane_pid}')"
  tmux -L "$socket" send-keys -t "$1" C-c
  sleep 1
}

bash "$root/scripts/wine-run.sh" --prepare >/dev/null
read -r level level_game < <(measure level 1 "Remaining Ammunition: 3")
read -r idle idle_game < <(measure idle 2 "Press any key to continue.")
printf '  waiting under Wine (the whole Wine session, medians of 3 x %d s): %s %% of a core in a level, ' \
  "$seconds" "$level"
printf '%s %% for an idle Wine program (the game at its instructions): %s %% (target <= 1 %%); ' \
  "$idle" "$(awk -v a="$level" -v b="$idle" 'BEGIN { printf "%+.2f", a - b }')"
printf 'the game'"'"'s own process %s %% and %s %%\n' "$level_game" "$idle_game"
