#!/usr/bin/env bash
# Run inside the virtual machine (tests/vm/run-cases.sh), as root, with nothing
# running but the kernel's sequencer ("Midi Through", client 14) and the
# loopback card as ALSA's default device. Each case runs the real programs
# and leaves its facts in RESULTS/CASE/ for the host to judge
# (sequencer_vm_test.cpp):
#   sound.wav             what the loopback's other side heard meanwhile
#   stdout, stderr, status  the program's output and exit status
#   before.txt, during.txt, after.txt  the sequencer's connections, the
#                         FluidSynth processes (pid, parent, process group,
#                         command) and the listening TCP ports before, while
#                         the program held its note, and once it had ended
# Usage: guest_cases.sh BUILD_DIR RESULTS [CASE...]   (all cases by default)
set -u
build=$1 results=$2
shift 2
cues=$build/tests/vm/cue_notes
soundfont=/usr/share/sounds/sf2/default-GM.sf2
# An emulated machine takes seconds to start a synthesizer.
export TONEX_LIB_SYNTH_WAIT=60000
user_synth=""

# ---- Facts ------------------------------------------------------------------------
# Read from /proc with the shell's own commands where that is easy: starting a
# program costs a good part of a second here.

# The FluidSynth processes: pid, parent, process group.
synthesizers() {
  local stat name fields
  for stat in /proc/[0-9]*/stat; do
    read -r name 2>/dev/null <"${stat%/stat}/comm" || continue
    [ "$name" = fluidsynth ] || continue
    read -r -a fields 2>/dev/null <"$stat" || continue
    echo "${fields[0]} ${fields[3]} ${fields[4]} fluidsynth"
  done
}

# The listening TCP ports, as local address:port in hex.
listening() {
  local table address state
  for table in /proc/net/tcp /proc/net/tcp6; do
    while read -r _ address _ state _; do
      [ "$state" != 0A ] || echo "$address"
    done <"$table"
  done
}

# True while a process runs PROGRAM (the one started, or a child it forked).
running() { # PROGRAM
  local cmdline first
  for cmdline in /proc/[0-9]*/cmdline; do
    IFS= read -r -d '' first 2>/dev/null <"$cmdline" || continue
    [ "$first" != "$1" ] || return 0
  done
  return 1
}

snapshot() { # NAME
  {
    aconnect -l
    echo "synthesizers:"
    synthesizers
    echo "listening:"
    listening
  } >"$dir/$1.txt" 2>&1
}

# until COMMAND succeeds, for at most SECONDS
wait_until() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}

recording_runs() { { [[ $(</proc/asound/card0/pcm1c/sub0/status) == *RUNNING* ]]; } 2>/dev/null; }
only_the_users_synth() {
  local pid
  while read -r pid _; do
    [ -z "$pid" ] || [ "$pid" = "$user_synth" ] || return 1
  done <<<"$(synthesizers)"
}
no_program_left() { ! running "$program"; }

begin() { # CASE
  local uptime
  read -r uptime _ </proc/uptime
  echo "$uptime s: $1"
  dir=$results/$1
  mkdir -p "$dir"
  snapshot before
  # In the format a synthesizer started first gives the loopback card.
  arecord -q -D hw:Loopback,1,0 -f S32_LE -c 2 -r 44100 "$dir/sound.wav" &
  recorder=$!
  wait_until 30 recording_runs
}

# Once the program has ended: its synthesizer and its watchdog are given time
# to go (a synthesizer ends some 0.3 s after the program, far slower here),
# the last note its time to fade, and the sequencer is looked at.
end() {
  wait_until 30 only_the_users_synth
  wait_until 10 no_program_left
  sleep 0.5
  kill -INT "$recorder"
  wait "$recorder"
  snapshot after
}

run() { # PROGRAM ARGS... (standard input from $input, /dev/null by default)
  program=$1
  "$@" <"${input:-/dev/null}" >"$dir/stdout" 2>"$dir/stderr"
  echo $? >"$dir/status"
}

holding() { { [[ $(<"$dir/stdout") == *holding* ]]; } 2>/dev/null; }

# Runs cue_notes holding one note, looks at the sequencer while it holds, then
# ends it: with SIGNAL if one is given, else by ending its input.
run_holding() { # [SIGNAL]
  local signal=${1:-} pid
  program=$cues
  rm -f /tmp/hold
  mkfifo /tmp/hold
  # A background job of a shell without job control would ignore SIGINT.
  env --default-signal=INT "$cues" --hold 60 </tmp/hold >"$dir/stdout" 2>"$dir/stderr" &
  pid=$!
  exec 8>/tmp/hold
  wait_until 120 holding
  snapshot during
  [ -z "$signal" ] || kill -"$signal" "$pid"
  exec 8>&-
  wait "$pid"
  echo $? >"$dir/status"
}

# A synthesizer of the user's, as a desktop starts one: FluidSynth on the
# sequencer, connected to nothing.
start_users_synth() {
  (sleep 100000 | fluidsynth -q -a alsa -m alsa_seq -o midi.autoconnect=0 "$soundfont" \
    >/tmp/users-synth.out 2>&1) &
  wait_until 120 grep -q '> ' /tmp/users-synth.out
  read -r user_synth _ <<<"$(synthesizers)"
}

stop_users_synth() {
  kill "$user_synth"
  pkill -x -f "sleep 100000"
  wait_until 30 only_the_users_synth
  user_synth=""
}

users_port() { aconnect -o | awk '/FLUID Synth/ { sub(":", "", $2); print $2 ":0"; exit }'; }

# ---- Cases ---------------------------------------------------------------------

case_first_lesson() { # nothing running: the example's one note
  begin first_lesson
  run "$build/examples/midi_note"
  end
}

case_three_cues() {
  begin three_cues
  run "$cues" 60 64 67
  end
}

case_chosen_output() { # device 0 chosen at select_midi_out's prompt
  begin chosen_output
  input=$results/zero
  echo 0 >"$input"
  run "$build/examples/midi_scale"
  input=""
  end
}

case_game() { # the menu, then Exit: the menu cue and the option cue
  begin game
  input=$results/exit_keys
  printf '3\n' >"$input"
  run "$build/src/bastiona"
  input=""
  end
}

case_game_turned_off() {
  begin game_turned_off
  input=$results/exit_keys
  printf '3\n' >"$input"
  TONEX_LIB_SYNTH=off run "$build/src/bastiona"
  input=""
  end
}

case_no_fluidsynth() { # the program finds no FluidSynth on its PATH
  begin no_fluidsynth
  PATH=/nonexistent run "$build/examples/midi_note"
  end
}

case_turned_off() {
  begin turned_off
  TONEX_LIB_SYNTH=off run "$build/examples/midi_note"
  end
}

case_interrupted() {
  begin interrupted
  run_holding INT
  end
}

case_killed() {
  begin killed
  run_holding KILL
  end
}

case_users_synth() { # a synthesizer runs, connected to nothing
  begin users_synth
  run_holding
  end
}

case_already_connected() { # Midi Through already goes to the user's synthesizer
  aconnect 14:0 "$(users_port)"
  begin already_connected
  run_holding
  end
  aconnect -d 14:0 "$(users_port)"
}

case_users_synth_killed() {
  begin users_synth_killed
  run_holding KILL
  end
}

# ---- The run ----------------------------------------------------------------------

alone=(first_lesson three_cues chosen_output game game_turned_off no_fluidsynth turned_off
  interrupted killed)
beside_users_synth=(users_synth already_connected users_synth_killed)
wanted=("$@")
[ ${#wanted[@]} -gt 0 ] || wanted=("${alone[@]}" "${beside_users_synth[@]}")
mkdir -p "$results"
for name in "${alone[@]}"; do
  [[ " ${wanted[*]} " == *" $name "* ]] && "case_$name"
done
for name in "${beside_users_synth[@]}"; do
  if [[ " ${wanted[*]} " == *" $name "* ]]; then
    [ -n "$user_synth" ] || start_users_synth
    "case_$name"
  fi
done
[ -z "$user_synth" ] || stop_users_synth
echo finished >"$results/finished"
