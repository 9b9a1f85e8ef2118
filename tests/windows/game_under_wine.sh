#!/usr/bin/env bash
# The Windows game under Wine, played as a player would: in Wine's console on
# a pseudo-terminal of tmux, keys typed there or into the game window (through
# the X server, with xdotool). Wine redraws its console with escape sequences,
# so each session is read as a screen (tmux capture-pane), not as bytes.
# Covers the menu, a level won with the console's keys (its key wait asleep
# between keys), a lost game back to the menu, a level won with the window's
# keys, Ctrl-C from either, the exit statuses, a whole game replayed from a
# file with its transcript's CR LF line ends, a long line through a pipe of the
# host, and standard input that cannot be read.
# Usage: game_under_wine.sh GAME.exe DLL_DIR SOURCE_ROOT WORK_DIR   (needs DISPLAY)
set -euo pipefail
game=$1
dlls=$2
root=$3
work=$4

socket=bastiona-wine-$$
rm -rf "$work"
mkdir -p "$work"
trap 'tmux -L "$socket" kill-server 2>/dev/null || true' EXIT

# ---- Sessions ---------------------------------------------------------------------

# start NAME: the game in a terminal of 100 x 40; its exit status goes to
# WORK/NAME.status, and the pane stays readable after it ends.
start() {
  local command
  command="bash '$root/scripts/wine-run.sh' --path '$dlls' '$game'; echo \$? >'$work/$1.status'"
  tmux -L "$socket" new-session -d -s "$1" -x 100 -y 40 "$command"
  tmux -L "$socket" set-option -t "$1" remain-on-exit on >/dev/null
}

screen() {
  tmux -L "$socket" capture-pane -p -J -S - -t "$1"
}

# shellcheck source=tests/windows/wine_session.sh
source "$root/tests/windows/wine_session.sh"

keys() { # NAME KEY...
  local name=$1
  shift
  tmux -L "$socket" send-keys -t "$name" "$@"
}

# wakes NAME: how often the game's thread in session NAME was woken in a second.
# The pane's shell runs Wine's process for the game as its child.
wakes() {
  local pid before
  pid=$(pgrep -P "$(tmux -L "$socket" display-message -p -t "$1" '#{pane_pid}')" | head -n 1)
  [ -r "/proc/$pid/task/$pid/status" ] || { echo "no game found" && return 0; }
  sleep 1 # the level's first frame is drawn meanwhile
  before=$(switches "$pid")
  sleep 1
  echo $(($(switches "$pid") - before))
}
switches() { # PID: the context switches of its main thread, the game's own, so far
  awk '/^(non)?voluntary_ctxt_switches/ { n += $2 } END { print n + 0 }' \
    "/proc/$1/task/$1/status" 2>/dev/null
}

# ---- The menu -----------------------------------------------------------------------

prompt="Select an option by entering a number:" # the screen keeps no trailing space
start menu
if wait_for menu "$prompt"; then
  verdict "the banner" [ "$(count menu " 8888888b.      d888b      d88888b.   888888888")" = 1 ]
  keys menu 4 Enter
  wait_for menu "That is not an option: enter a whole number from 1 to 3." &&
    wait_for menu "$prompt" 2 && pass "a wrong option is refused"
  keys menu Left 2 Enter # the console's line editing takes the arrow
  wait_for menu "Keyboard Commands:" && wait_for menu "Press any key to continue." &&
    pass "the instructions"
  keys menu x
  wait_for menu "$prompt" 3 && pass "a key leaves the instructions"
  keys menu 3 Enter
  expect_status menu 0 "Exit"
fi

# ---- A level won with the console's keys, then Ctrl-C -------------------------------

start console
if wait_for console "$prompt"; then
  keys console 1 Enter
  if wait_for console "Level 1 started!" && wait_for console "Remaining Ammunition: 3"; then
    # Waiting for a key, the game sleeps until one comes: in slices of a few
    # milliseconds it was woken hundreds of times a second.
    woken=$(wakes console)
    verdict "the level's key wait sleeps (woken $woken times in a second)" [ "$woken" -lt 20 ]
    mapfile -t shot < <(shot 1 "$(wind console)" Up Left Right Space)
    keys console "${shot[@]}"
    wait_for console "Score: 300" && wait_for console "Level 2 started!" &&
      pass "level 1 won with the console's keys (wind $(wind console | head -n 1))"
    keys console C-c
    expect_status console 130 "Ctrl-C in the console"
  fi
fi

# ---- A lost game, back to the menu in line mode, then Exit ---------------------------

start lost
if wait_for lost "$prompt"; then
  keys lost 1 Enter
  if wait_for lost "Level 1 started!" && wait_for lost "Remaining Ammunition: 3"; then
    keys lost Space Space Space # typed ahead of the flights: each fires in turn
    wait_for lost "Game Over." && wait_for lost "Your score is: 0" &&
      wait_for lost "Press any key to continue." && pass "a game lost with three balls"
    keys lost x
    wait_for lost "$prompt" 2
    keys lost 3 Enter
    # The option typed at the menu is echoed: the console is in line mode again.
    wait_for lost "$prompt 3" && pass "back at the menu in line mode"
    expect_status lost 0 "Exit after a game"
  fi
fi

# ---- A level won with the window's keys, then Ctrl-C in the window ------------------

start window
if wait_for window "$prompt"; then
  keys window 1 Enter
  if wait_for window "Level 1 started!" && wait_for window "Remaining Ammunition: 3" &&
    window_id=$(window '^bastiona\.exe$'); then
    # Keys go to the window under the pointer: there is no window manager.
    xdotool mousemove --window "$window_id" 320 240
    mapfile -t shot < <(shot 1 "$(wind window)" Up Left Right space)
    xdotool key --delay 20 "${shot[@]}"
    wait_for window "Score: 300" && wait_for window "Level 2 started!" &&
      pass "level 1 won with the window's keys"
    xdotool mousemove --window "$window_id" 320 240 key ctrl+c
    expect_status window 130 "Ctrl-C in the game window"
  else
    fail "no game window"
  fi
fi

# ---- A whole game replayed from a file -----------------------------------------------

# The winds of a program run afresh: the C runtime's rand() (msvcrt's) as never
# seeded, one draw per level, as the game draws them.
msvcrt_winds() {
  local seed=1 i
  for ((i = 0; i < 3; i++)); do
    seed=$(((seed * 214013 + 2531011) & 0xFFFFFFFF))
    echo $((((seed >> 16) & 0x7FFF) % 6 - 2))
  done
}

mapfile -t winds < <(msvcrt_winds)
{
  printf '1\n'
  for level in 1 2 3; do
    shot "$level" "${winds[level - 1]}" $'\e[A' $'\e[D' $'\e[C' ' ' | tr -d '\n'
  done
  printf 'x3\n'
} >"$work/whole-game.keys"
code=0
bash "$root/scripts/wine-run.sh" --path "$dlls" "$game" <"$work/whole-game.keys" \
  2>/dev/null >"$work/whole-game.out" || code=$?
verdict "a whole game replayed from a file: status $code, winds ${winds[*]}" \
  [ "$code/$(grep -c $'^Congratulations, you have completed the game.\r$' "$work/whole-game.out")/$(grep -c $'^Your score is: 900\r$' "$work/whole-game.out")" = 0/1/1 ]

# A Windows transcript: standard output is in text mode, as every console
# program's is there, so each line end reaches a file as CR LF; none is bare,
# none doubled.
out=$work/whole-game.out
lines=$(tr -cd '\n' <"$out" | wc -c)
crlf=$(grep -c $'\r$' "$out" || true)
doubled=$(grep -c $'\r\r$' "$out" || true)
options=$'Highscore: 0\r\nOptions:        | 1. Play Game\r\n2. Instructions | 3. Exit\r\n'
block=no
[[ $(cat "$out") != *"$options"* ]] || block=yes
verdict "CR LF line ends in the transcript: $crlf of $lines, $doubled doubled, the options block: $block" \
  [ "$crlf/$doubled/$block" = "$lines/0/yes" ]

# ---- A long line through a pipe of the host ----------------------------------------

# Under Wine a pipe of the host cannot be looked at: a line of a megabyte was
# taken a byte at a time, in two minutes. Then the instructions, left with a
# key, and Exit.
long_line() {
  head -c 1000000 /dev/zero | tr '\0' x
  printf '\n2\nx3\n'
}
code=0
timeout 60 bash "$root/scripts/wine-run.sh" --path "$dlls" "$game" < <(long_line) \
  2>/dev/null >"$work/long-line.out" || code=$?
verdict "a line of a megabyte through a pipe, then the instructions: status $code" \
  [ "$code/$(grep -c "That is not an option" "$work/long-line.out")/$(grep -c "Keyboard Commands:" "$work/long-line.out")" = 0/1/1 ]

# ---- Arguments ----------------------------------------------------------------------

run() {
  bash "$root/scripts/wine-run.sh" --path "$dlls" "$game" "$@" </dev/null 2>"$work/err" |
    tr -d '\r'
  return "${PIPESTATUS[0]}"
}
version=$(sed -n 's/^project(bastiona VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
code=0
out=$(run --version) || code=$?
verdict "--version: status $code, '$out'" [ "$code/$out" = "0/bastiona $version" ]
code=0
run --bogus >/dev/null || code=$?
err=$(head -n 1 "$work/err" | tr -d '\r')
verdict "an unknown argument: status $code, '$err'" \
  [ "$code/$err" = "2/bastiona: unexpected argument '--bogus'" ]
code=0
run >/dev/null || code=$?
verdict "the end of input at the menu: status $code" [ "$code" = 0 ]
code=0
bash "$root/scripts/wine-run.sh" --path "$dlls" "$game" </ >/dev/null 2>"$work/err" || code=$?
err=$(grep -m 1 '^bastiona: ' "$work/err" | tr -d '\r' || true) # after the cue's own lines
said="bastiona: cannot read standard input: "
verdict "standard input that cannot be read (a folder): status $code, '$err'" \
  [ "$code/${err:0:${#said}}" = "1/$said" ]

exit $failed
