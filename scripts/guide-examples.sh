#!/usr/bin/env bash
# Runs every program of the guide (docs/guide/examples) as the guide shows it,
# from the repository root, and keeps in OUT_DIR what each run shows:
#   LABEL.png  the picture of a drawing program's window, taken once the
#              program has drawn and waits in pausefor (then it is ended);
#   LABEL.txt  the command as the guide types it, then what the program
#              printed (its output and error streams together);
#   LABEL.skipped  why a run whose output depends on this machine was left out
#              (a MIDI or sound device here, a font installed for the library).
# Keys, mouse buttons and close requests go through the X server, and sound
# goes to an ALSA device that writes a file, whose first channel is drawn by
# the guide's plot_wave. Every run has a time limit; a program that ends with
# another status than the guide says, or one that is built and not run here,
# fails the whole run, after the rest have run. The runs go in two lanes side
# by side, each on a virtual X display of its own: most of a run's time is
# spent waiting for a window. scripts/guide.py compares what is kept with the
# guide and its pictures; scripts/take-pictures.sh makes the pictures in
# docs/guide/images with it.
# Usage: guide-examples.sh BUILD_DIR OUT_DIR
set -euo pipefail
self=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")
build=$(realpath "$1")
out=$(realpath -m "$2")
lane=${3:-} # set in the lanes this script starts
cd "$(dirname "$self")/.."
root=$PWD
programs=$build/docs/guide/examples
[ -d "$programs" ] || { echo "no guide programs in $programs: build first" >&2 && exit 1; }
[ -x "$build/tests/support/system_call_of" ] ||
  { echo "no tests/support/system_call_of in $build: build first" >&2 && exit 1; }

# ---- The two lanes ------------------------------------------------------------------

# Each lane, a process group of its own with its display, notes the programs
# it ran in OUT_DIR/.ran-LANE; every program built, and every source of one,
# must be in one of them.
lanes=()
stop_lanes() {
  local pid
  for pid in "${lanes[@]}"; do kill -- -"$pid" 2>/dev/null || true; done
}
if [ -z "$lane" ]; then
  rm -rf "$out"
  mkdir -p "$out"
  trap stop_lanes EXIT
  trap 'exit 1' INT TERM HUP
  for lane in drawing input; do
    setsid bash scripts/virtual-display.sh bash "$self" "$build" "$out" "$lane" &
    lanes+=($!)
  done
  status=0
  for pid in "${lanes[@]}"; do wait "$pid" || status=1; done
  lanes=()
  for path in "$programs"/*; do
    if [ -f "$path" ] && [ -x "$path" ] && ! grep -qx "$(basename "$path")" "$out"/.ran-*; then
      echo "FAILED: $(basename "$path") is built but not run here" >&2
      status=1
    fi
  done
  for path in docs/guide/examples/*.cpp docs/guide/examples/*/*.cpp; do
    if ! grep -qx "$(basename "$path" .cpp)" "$out"/.ran-*; then
      echo "FAILED: $path is neither built nor run here" >&2
      status=1
    fi
  done
  [ $status -eq 0 ] && echo "Every program of the guide ran; what they showed is in $out"
  exit $status
fi

work=$(mktemp -d)
running="" # the program started in the background, while it runs
cleanup() {
  if [ -n "$running" ]; then
    kill -KILL "$running" 2>/dev/null || true
    wait "$running" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

failures=()
fail() {
  echo "FAILED: $*" >&2
  failures+=("$*")
}

# Sets path to a program, noted as run.
program() {
  echo "$1" >>"$out/.ran-$lane"
  path=$programs/$1
}

# ---- Waiting for a program --------------------------------------------------------

# The guide's programs are waited for by the system call their main thread is
# in (scripts/waiting.sh), named by this machine's own table.
system_call_of() { "$build/tests/support/system_call_of" "$@"; }
# shellcheck source=scripts/waiting.sh
source "$root/scripts/waiting.sh"

# The first visible window of PID, looked for every 0.1 s for up to 20 s.
window_of() {
  local tries found
  for ((tries = 0; tries < 200; tries++)); do
    found=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -1) || true
    [ -z "$found" ] || { echo "$found" && return; }
    kill -0 "$1" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# Starts a program in the background from DIR, its output in LOG, and finds
# its window.
start_in() { # DIR LOG PROGRAM [ARGS...]
  local dir=$1 log=$2
  shift 2
  (cd "$dir" && exec "$@") >"$log" 2>&1 &
  running=$!
  window=$(window_of "$running") || true
}

# Ends the program started last, and says whether it was still running.
stop_running() {
  local alive=0
  kill -0 "$running" 2>/dev/null || alive=1
  kill -KILL "$running" 2>/dev/null || true
  wait "$running" 2>/dev/null || true
  running=""
  return $alive
}

# Waits for the program started last to end by itself; its status in $status.
wait_for_end() { # SECONDS
  local tenths=0
  status=0
  while kill -0 "$running" 2>/dev/null && [ $tenths -lt $(($1 * 10)) ]; do
    sleep 0.1
    tenths=$((tenths + 1))
  done
  if kill -0 "$running" 2>/dev/null; then
    stop_running || true
    status=timeout
    return
  fi
  wait "$running" || status=$?
  running=""
}

# ---- What is kept ------------------------------------------------------------------

# LABEL.txt: the command as the guide shows it, then what the program printed.
keep_output() { # LABEL SHOWN_COMMAND LOG
  { echo "\$ $2" && cat "$3"; } >"$out/$1.txt"
}

# The window's picture as the X server has it (xwd's format).
snapshot() { # WINDOW FILE
  xwd -silent -id "$1" >"$2"
}

# ---- Kinds of run --------------------------------------------------------------------

# A drawing program, run from DIR: its picture once it waits in pausefor,
# taken again until two in a row agree; then it is ended. It prints nothing.
picture_in() { # DIR LABEL PROGRAM [ARGS...]
  local dir=$1 label=$2 path tries=0
  program "$3"
  shift 3
  start_in "$dir" "$work/$label.log" "$path" "$@"
  if [ -z "$window" ]; then
    stop_running || true
    fail "$label: no window within 20 s ($(cat "$work/$label.log"))"
    return
  fi
  if ! wait_until_waiting "$running" "${PAUSEFOR_CALLS[@]}"; then
    stop_running || true
    fail "$label: never came to pausefor ($(cat "$work/$label.log"))"
    return
  fi
  snapshot "$window" "$work/$label.a.xwd"
  while :; do
    sleep 0.1
    snapshot "$window" "$work/$label.b.xwd"
    cmp -s "$work/$label.a.xwd" "$work/$label.b.xwd" && break
    mv "$work/$label.b.xwd" "$work/$label.a.xwd"
    tries=$((tries + 1))
    [ $tries -lt 20 ] || { fail "$label: the picture kept changing" && break; }
  done
  xwdtopnm "$work/$label.a.xwd" 2>/dev/null | pnmtopng >"$out/$label.png"
  stop_running || fail "$label: ended before its picture was taken"
  [ ! -s "$work/$label.log" ] || fail "$label printed: $(cat "$work/$label.log")"
  echo "$label: picture taken"
}
picture() { picture_in "$root" "$@"; }

# A program that ends by itself, run from DIR with standard input from the
# file $typed (/dev/null unless set), with the status the guide gives.
console_in() { # DIR LABEL STATUS PROGRAM [ARGS...]
  local dir=$1 label=$2 expected=$3 path shown
  program "$4"
  shown="./$(basename "$4")${5:+ ${*:5}}"
  shift 4
  status=0
  (cd "$dir" && timeout --kill-after=5 60 "$path" "$@" <"${typed:-/dev/null}" \
    >"$work/$label.log" 2>&1) || status=$?
  keep_output "$label" "$shown" "$work/$label.log"
  [ "$status" = "$expected" ] || fail "$label: status $status, not $expected ($(cat "$work/$label.log"))"
  echo "$label: status $status"
}
console() { console_in "$root" "$@"; }

# A program that opens a window and ends by itself, status 0.
ends_by_itself() { # LABEL PROGRAM
  local path
  program "$2"
  start_in "$root" "$work/$1.log" "$path"
  [ -n "$window" ] || fail "$1: no window within 20 s"
  wait_for_end 30
  [ "$status" = 0 ] || fail "$1: status $status ($(cat "$work/$1.log"))"
  echo "$1: status $status"
}

# Input for the window of the program started last, once it waits for events
# (wait_for_event waits on a condition).
send() { # XDOTOOL-COMMAND...
  wait_until_waiting "$running" "${EVENT_WAIT_CALLS[@]}" || { fail "input: the program never waited for events" && return; }
  xdotool "$@"
}
close_box() {
  wait_until_waiting "$running" "${EVENT_WAIT_CALLS[@]}" || { fail "close: the program never waited for events" && return; }
  python3 scripts/guide.py close-window "$window"
}

# An events program: started, given input by FUNCTION, and expected to end
# by itself with status 0, its output kept.
driven() { # LABEL PROGRAM FUNCTION
  local label=$1 path
  program "$2"
  start_in "$root" "$work/$label.log" "$path"
  if [ -z "$window" ]; then
    stop_running || true
    fail "$label: no window within 20 s"
    return
  fi
  "$3"
  wait_for_end 20
  keep_output "$label" "./$2" "$work/$label.log"
  [ "$status" = 0 ] || fail "$label: status $status after its input ($(cat "$work/$label.log"))"
  echo "$label: status $status"
}

# ---- Input ------------------------------------------------------------------------------
# Keys reach the window under the pointer: there is no window manager.

type_arrows_and_q() {
  local key
  send mousemove --window "$window" 100 100
  for key in Right Right Up a q; do send key "$key"; done
}
close_keys() {
  send mousemove --window "$window" 100 100 key Left
  close_box
}
click_around() {
  send mousemove --window "$window" 80 60 click 1
  send click 5 click 5 click 5                  # the wheel turned three steps down
  send mousemove --window "$window" 200 150 click 1
  send click 2
  send click 3
  send mousemove --window "$window" 240 80 click 1
  close_box
}
# The game loop never waits for events: it takes keys once it draws its frames.
turn_and_escape() {
  wait_until_waiting "$running" "${PAUSEFOR_CALLS[@]}" || { fail "game_loop: no frames" && return; }
  xdotool mousemove --window "$window" 100 100 key space
  sleep 0.3 # the ball rolls on meanwhile
  xdotool key Escape
}

# ---- Sound and MIDI ---------------------------------------------------------------------

# What happens at a MIDI output or an audio device depends on the machine:
# where there is one, those outputs are not compared.
midi_devices_here() { [ -e /dev/snd/seq ]; }
sound_cards_here() { [ -e /proc/asound/cards ] && ! grep -q 'no soundcards' /proc/asound/cards; }

skip() { # LABEL WHY
  echo "$2" >"$out/$1.skipped"
  echo "$1: skipped, $2"
}

# ALSA's default device, for programs run with HOME=$work/home: a file of
# what is played, in the stream's own format (raw).
sound_home=$work/home
mkdir -p "$sound_home"
cat >"$sound_home/.asoundrc" <<EOF
pcm.!default {
    type file
    slave.pcm "null"
    file "$work/played.raw"
    format "raw"
}
EOF
no_sound_home=$work/no-sound-home
mkdir -p "$no_sound_home"

# The tone as heard: the recording from the tone's first sound on, as a WAV
# file that plot_wave reads.
tone_as_heard() {
  HOME=$sound_home console_in "$work" tone 0 tone
  sox -t raw -e floating-point -b 32 -c 2 -r 44100 "$work/played.raw" "$work/heard.wav" \
    silence 1 1s 0
  HOME=$sound_home console_in "$work" tone_finished 0 tone_finished
}

# ---- The guide's programs ------------------------------------------------------------------

cd "$root"
# Pictures, and the mistake that shows one; then, as this lane is the shorter,
# programs with a window that print what the guide shows.
drawing() {
  local shape
  picture first first
  picture window window
  picture swatch swatch
  picture setcolor setcolor
  picture background background
  picture rand_number rand_number
  for shape in circle rectangle ellipse arc line lineto filled_circle filled_rectangle \
    filled_triangle filled_ellipse; do
    picture "$shape" "$shape"
  done
  picture text text
  picture bitmap bitmap
  picture mistake_no_update mistake_no_update

  printf 'y\nn\n' >"$work/another_round"
  typed=$work/another_round console shutdown_graphics 0 shutdown_graphics # two rounds
  # The words of the command line, none and too few.
  console mistake_show_no_words 1 mistake_show
  console mistake_show_one_word 1 mistake_show data/sprite.tga
}

# Input, sound, MIDI, the printed outputs and the other mistakes.
input() {
  local label name mistake
  console version 0 version
  console make_rgb 0 make_rgb
  ends_by_itself animation animation
  driven keys keys type_arrows_and_q
  driven keys_close keys close_keys
  driven mouse mouse click_around
  driven game_loop game_loop turn_and_escape

  if midi_devices_here; then
    for label in note tune select_out select_in; do skip "$label" "this machine has MIDI devices"; done
    for name in note tune select_out select_in; do program "$name"; done
  else
    console note 0 note
    console tune 0 tune
    console select_out 0 select_out
    console select_in 0 select_in
  fi
  console errors 0 errors

  console_in "$work" write_sine 0 write_sine
  console_in "$work" read_info 0 read_info
  console_in "$work" compare 0 compare
  picture_in "$work" plot_wave plot_wave
  tone_as_heard
  picture_in "$work" plot_wave_tone plot_wave heard.wav

  for mistake in mistake_no_window mistake_no_font mistake_no_queue mistake_no_keyboard \
    mistake_two_windows mistake_huge_window mistake_unread_bitmap; do
    console "$mistake" 1 "$mistake"
  done
  console_in "$work" mistake_missing_sound 1 mistake_missing_sound
  # The same, and a folder that is not there.
  console_in "$work" mistake_convert_no_words 1 mistake_convert
  console_in "$work" mistake_convert_one_word 1 mistake_convert sine.wav
  console_in "$work" mistake_convert_no_folder 1 mistake_convert sine.wav songs/sine.flac
  console mistake_stream_first 0 mistake_stream_first
  console mistake_no_midi_start 0 mistake_no_midi_start
  if sound_cards_here; then
    skip tone_no_device "this machine has a sound card"
  else
    HOME=$no_sound_home console_in "$work" tone_no_device 1 tone
  fi
  mkdir -p "$work/elsewhere"
  if [ -e /usr/local/share/graphics_lib/fixed_font.tga ]; then
    skip text_elsewhere "a font is installed in /usr/local/share/graphics_lib"
  else
    console_in "$work/elsewhere" text_elsewhere 1 text
  fi
}

"$lane"
if [ ${#failures[@]} -gt 0 ]; then
  echo "${#failures[@]} of the guide's runs failed:" >&2
  printf '  %s\n' "${failures[@]}" >&2
  exit 1
fi
