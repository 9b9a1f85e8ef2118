# Helpers of the scripts that play the Windows game under Wine
# (game_under_wine.sh, desktop_under_wine.sh), sourced by them. The script
# that sources this defines `screen NAME`, which prints what session NAME's
# console shows, sets root to the source tree and work to its folder, where
# session NAME leaves its exit status in NAME.status.
# shellcheck shell=bash
# The sourcing script sets root and work, and reads failed:
# shellcheck disable=SC2034,SC2154

failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}
pass() {
  echo "ok: $* ($SECONDS s)"
}
# verdict WHAT CONDITION...: pass when the command CONDITION succeeds.
verdict() {
  local what=$1
  shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}

# count NAME TEXT: how many lines of the screen hold TEXT.
count() {
  screen "$1" | grep -cF -- "$2" || true
}

# wait_for NAME TEXT [TIMES]: until TEXT has been shown on TIMES lines (1), for
# 60 seconds at most.
wait_for() {
  local deadline=$((SECONDS + 60))
  while [ "$(count "$1" "$2")" -lt "${3:-1}" ]; do
    if [ $SECONDS -gt $deadline ]; then
      fail "$1: never showed '$2'"
      screen "$1" | tail -n 15
      return 1
    fi
    sleep 0.1
  done
}

# status NAME: the game's exit status, once it has ended (60 seconds at most).
status() {
  local deadline=$((SECONDS + 60))
  while [ ! -s "$work/$1.status" ]; do
    [ $SECONDS -le $deadline ] || { echo "still running" && return 0; }
    sleep 0.1
  done
  cat "$work/$1.status"
}

expect_status() { # NAME STATUS WHAT
  local got
  got=$(status "$1")
  if [ "$got" = "$2" ]; then pass "$3 (status $2)"; else fail "$3: status $got, not $2"; fi
}

# window PATTERN: the one visible X window whose name matches PATTERN, once
# there is one (60 seconds at most). Wine names the game's window after the
# program.
window() {
  local deadline=$((SECONDS + 60)) id
  while [ $SECONDS -le $deadline ]; do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && echo "$id" && return 0
    sleep 0.1
  done
  return 1
}

# ---- Winning shots ------------------------------------------------------------------

# The aims that hit each level's target for each wind from -2 to 3, from
# tests/support/winning_game.h: aims[(level - 1) * 6 + wind + 2] is "UPS TURNS",
# TURNS being Left presses when positive and Right presses when negative.
mapfile -t aims < <(sed -n '/WINNING_AIMS\[3\]\[6\] = {/,/^};/p' \
  "$root/tests/support/winning_game.h" | grep -o '{-\{0,1\}[0-9]*, -\{0,1\}[0-9]*}' | tr -d '{},')
[ ${#aims[@]} -eq 18 ] || { echo "FAILED: no aims read from winning_game.h" && exit 1; }

# The wind of the last level the screen shows started.
wind() {
  screen "$1" | sed -n 's/^Wind direction: \(-\{0,1\}[0-9]\)ms$/\1/p' | tail -n 1
}

# shot LEVEL WIND UP LEFT RIGHT FIRE: the keys, one a line, that aim and fire
# in that level with that wind, each named as the caller names keys.
shot() {
  local ups turns i
  read -r ups turns <<<"${aims[($1 - 1) * 6 + $2 + 2]}"
  for ((i = 0; i < ups; i++)); do echo "$3"; done
  for ((i = 0; i < turns; i++)); do echo "$4"; done
  for ((i = 0; i < -turns; i++)); do echo "$5"; done
  echo "$6"
}
