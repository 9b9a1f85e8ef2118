#!/usr/bin/env bash
# The Windows game on a desktop under Wine, as a player meets it: an X server
# of the test's own, with room for a console and the game's window side by
# side, and a window manager (openbox) that manages Wine's windows (a Wine
# prefix of the test's own, kept between runs). Two routes:
#   console   started in a console window of its own (wineconsole), as a
#             double-click starts it;
#   terminal  started from a terminal (xterm), Wine's console on it.
# Each plays a whole game, its keys typed with xdotool into whichever window
# has the focus, as a keyboard types them: level 1's as soon as the level is
# shown, with no click; level 2's after a click on the console's (or the
# terminal's) window; level 3's after a click on the game's window. Then a key
# and Exit, into whichever window has the focus once the game's has closed.
# A console window of its own is not covered by the game's window. The
# console is read through console_screen.exe, which attaches to it and keeps
# a file of what it shows.
# Usage: desktop_under_wine.sh GAME.exe DLL_DIR SOURCE_ROOT CONSOLE_SCREEN.exe WORK_DIR
# Some functions are called by the trap or through verdict:
# shellcheck disable=SC2317
set -euo pipefail
game=$1
dlls=$2
root=$3
console_screen=$4
work=$5

rm -rf "$work"
mkdir -p "$work"
export BASTIONA_WINE_PREFIX=$work-prefix
pids=()
# Every Windows process of the prefix ends: a route that failed leaves none
# behind for the next.
end_wine() {
  WINEPREFIX=$BASTIONA_WINE_PREFIX wineserver -k 2>/dev/null || true
  WINEPREFIX=$BASTIONA_WINE_PREFIX wineserver -w 2>/dev/null || true
}
finish() {
  end_wine
  [ ${#pids[@]} -eq 0 ] || kill "${pids[@]}" 2>/dev/null || true
}
trap finish EXIT

wine_run() {
  bash "$root/scripts/wine-run.sh" --path "$dlls" "$@"
}

# ---- The desktop ------------------------------------------------------------------

# An X server of our own; DISPLAY names it once it is ready.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 3>"$work/display" \
  >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
DISPLAY=:$(cat "$work/display")
export DISPLAY
openbox >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done

# Wine's windows managed by the window manager, as on a desktop.
if [ ! -f "$BASTIONA_WINE_PREFIX/.managed" ]; then
  bash "$root/scripts/wine-run.sh" --prepare >"$work/prefix.log" 2>&1
  WINEPREFIX=$BASTIONA_WINE_PREFIX wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d Y /f \
    >>"$work/prefix.log" 2>&1
  WINEPREFIX=$BASTIONA_WINE_PREFIX wineserver -w
  touch "$BASTIONA_WINE_PREFIX/.managed"
fi

# ---- Sessions ---------------------------------------------------------------------

# watch NAME: what the console of the game about to start shows, kept in
# WORK/NAME.screen while it runs (one game runs at a time).
watch() {
  wine_run "$console_screen" "$(basename "$game")" "Z:${work//\//\\}\\$1.screen" \
    >/dev/null 2>&1 &
  pids+=($!)
}

screen() {
  tr -d '\r' 2>/dev/null <"$work/$1.screen" || true
}

# shellcheck source=tests/windows/wine_session.sh
source "$root/tests/windows/wine_session.sh"

# The rectangle a window covers on the screen, its frame included:
# "LEFT TOP RIGHT BOTTOM".
covers() {
  local x y w h left=0 right=0 top=0 bottom=0
  read -r x y w h < <(xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $NF }
    /Absolute upper-left Y/ { y = $NF } /Width:/ { w = $NF } /Height:/ { h = $NF }
    END { print x, y, w, h }')
  read -r left right top bottom < <(xprop -id "$1" _NET_FRAME_EXTENTS |
    sed -n 's/.*= *//p' | tr -d ',' || true)
  echo "$((x - ${left:-0})) $((y - ${top:-0})) $((x + w + ${right:-0})) $((y + h + ${bottom:-0}))"
}

apart() { # RECTANGLE RECTANGLE: no point in common
  local a b
  read -r -a a <<<"$1"
  read -r -a b <<<"$2"
  [ "${a[2]}" -le "${b[0]}" ] || [ "${b[2]}" -le "${a[0]}" ] ||
    [ "${a[3]}" -le "${b[1]}" ] || [ "${b[3]}" -le "${a[1]}" ]
}

# play_level NAME LEVEL: aims and fires with the level's wind, once the level
# is shown, the keys typed into whichever window has the focus; true once the
# next level (or the end) is shown.
play_level() {
  local keys next="Level $(($2 + 1)) started!"
  [ "$2" -lt 3 ] || next="Congratulations, you have completed the game."
  wait_for "$1" "Level $2 started!" || return 1
  mapfile -t keys < <(shot "$2" "$(wind "$1")" Up Left Right space)
  xdotool key --delay 20 "${keys[@]}"
  wait_for "$1" "$next"
}

prompt="Select an option by entering a number:" # the screen keeps no trailing space
game_window='^bastiona\.exe$' # Wine names the game's window after the program

# play NAME CONSOLE_WINDOW: a whole game in session NAME, whose console is in
# the window CONSOLE_WINDOW, then Exit; stops at the first step that fails.
play() {
  local name=$1 console=$2 level_window
  wait_for "$name" "$prompt" || return 0
  xdotool type 1
  xdotool key Return
  wait_for "$name" "Remaining Ammunition: 3" || return 0
  level_window=$(window "$game_window") || { fail "$name: no game window" && return 0; }
  if [ "$name" = console ]; then
    verdict "$name: the game's window leaves the console's uncovered" \
      apart "$(covers "$console")" "$(covers "$level_window")"
  fi
  play_level "$name" 1 || return 0
  pass "$name: level 1 won with keys typed at once"
  xdotool mousemove --window "$console" 40 40 click 1
  play_level "$name" 2 || return 0
  pass "$name: level 2 won after a click on the console's window"
  xdotool mousemove --window "$level_window" 320 240 click 1
  play_level "$name" 3 || return 0
  pass "$name: level 3 won after a click on the game's window"
  wait_for "$name" "Press any key to continue." || return 0
  xdotool type x
  wait_for "$name" "Highscore: 900" || return 0 # the menu again
  xdotool type 3
  xdotool key Return
  expect_status "$name" 0 "$name: Exit after the game, typed where the focus went"
}

# The console route: the game in a console window of its own.
watch console
(wine_run wineconsole "Z:${game//\//\\}"; echo $? >"$work/console.status") &
pids+=($!)
if console_window=$(window '\\bastiona\.exe$'); then
  play console "$console_window"
else
  fail "no console window"
fi
end_wine

# The terminal route: the game in xterm, Wine's console on its terminal.
watch terminal
xterm -title bastiona-terminal -geometry 100x40 \
  -e bash -c "bash '$root/scripts/wine-run.sh' --path '$dlls' '$game'; echo \$? >'$work/terminal.status'" &
pids+=($!)
if terminal_window=$(window '^bastiona-terminal$'); then
  play terminal "$terminal_window"
else
  fail "no terminal window"
fi

exit $failed
