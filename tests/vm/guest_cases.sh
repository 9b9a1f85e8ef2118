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
#   NAME.out              what a program driven line by line wrote (two at once)
#   and what a case notes of its own (see the case)
# Usage: guest_cases.sh BUILD_DIR RESULTS [CASE...]   (all cases by default)
set -u
build=$1 results=$2
shift 2
cues=$build/tests/vm/cue_notes
neighbours=$build/tests/vm/neighbours
timeout=$(command -v timeout) # found also where a case's PATH has no such folder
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

# A program that never ends is ended after a minute (status 124), so that
# the cases after it still run.
run() { # PROGRAM ARGS... (standard input from $input, /dev/null by default)
  program=$1
  "$timeout" -k 5 60 "$@" <"${input:-/dev/null}" >"$dir/stdout" 2>"$dir/stderr"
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
  echo "$pid" >"$dir/pid"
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

# Programs driven line by line (cue_notes --script), in the background, each
# named: its input a FIFO, what it wrote in $dir/NAME.out.
declare -A script_pid script_fd script_lines
start_scripted() { # NAME
  local name=$1 fd
  program=$cues
  rm -f "/tmp/$name.in"
  mkfifo "/tmp/$name.in"
  # Without the others' FIFOs, which would never end for them otherwise.
  (
    for fd in "${script_fd[@]}"; do exec {fd}>&-; done
    exec "$cues" --script <"/tmp/$name.in" >"$dir/$name.out" 2>"$dir/$name.err"
  ) &
  script_pid[$name]=$!
  exec {fd}>"/tmp/$name.in"
  script_fd[$name]=$fd
  script_lines[$name]=0
}
send() { # NAME LINE: without waiting for it
  echo "$2" >&"${script_fd[$1]}"
  script_lines[$1]=$((script_lines[$1] + 1))
}
done_lines() { [ "$(grep -c '^done ' "$dir/$1.out" 2>/dev/null)" -ge "${script_lines[$1]}" ]; }
tell() { # NAME LINE...: each once the one before is done
  local name=$1 line
  shift
  for line in "$@"; do
    send "$name" "$line"
    wait_until 120 done_lines "$name"
  done
}
finish_scripted() { # NAME: its input ends, and it with it
  local fd=${script_fd[$1]}
  exec {fd}>&-
  unset "script_fd[$1]"
  wait "${script_pid[$1]}"
}
# A note of a second from a scripted program, its output open.
play_second() { # NAME PITCH
  tell "$1" "note $2"
  sleep 1
  tell "$1" "off $2"
}

# Stand-ins for FluidSynth, first on PATH where a case puts them.
fakes=/tmp/fake-synths
make_fakes() {
  mkdir -p "$fakes/stuck" "$fakes/closed"
  cat >"$fakes/stuck/fluidsynth" <<'FAKE'
#!/bin/bash
# Shows its prompt, then neither reads its input nor heeds SIGTERM.
trap '' TERM
printf '> '
while :; do sleep 1; done
FAKE
  cat >"$fakes/closed/fluidsynth" <<'FAKE'
#!/bin/sh
# A wrapper that sends the synthesizer's output to a log: no prompt comes.
exec /usr/bin/fluidsynth "$@" >/tmp/fluidsynth.log 2>&1
FAKE
  chmod +x "$fakes/stuck/fluidsynth" "$fakes/closed/fluidsynth"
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

case_turned_off_values() { # every way of saying off
  local value
  begin turned_off_values
  for value in OFF 0 false no; do
    TONEX_LIB_SYNTH=$value run "$build/examples/midi_note"
    echo "$value $(<"$dir/status")" >>"$dir/statuses"
    cat "$dir/stdout" "$dir/stderr" >>"$dir/outputs"
  done
  end
}

case_wait_all() { # a program that waits for every child of its own
  begin wait_all
  run "$neighbours" wait-all
  end
}

case_sigchld() { # a program whose SIGCHLD handler reaps every child that ends
  begin sigchld
  run "$neighbours" sigchld
  end
}

case_fork_no_exec() { # a program that forks a child that lives on without exec
  local parent fd child
  begin fork_no_exec
  program=$neighbours
  rm -f /tmp/child.in
  mkfifo /tmp/child.in
  "$neighbours" fork-no-exec </tmp/child.in >"$dir/stdout" 2>"$dir/stderr" &
  parent=$!
  exec {fd}>/tmp/child.in
  wait "$parent"
  echo $? >"$dir/status"
  read -r _ child <"$dir/stdout"
  if wait_until 30 only_the_users_synth; then
    echo "ended while the child lived" >"$dir/synth"
  fi
  snapshot during
  kill -0 "$child" 2>/dev/null && echo alive >"$dir/child"
  exec {fd}>&-
  end
}

case_two_together() { # two programs start at the same moment
  begin two_together
  start_scripted a
  start_scripted b
  send a start
  send b start
  wait_until 120 done_lines a
  wait_until 120 done_lines b
  snapshot during
  play_second a 60
  sleep 0.5
  play_second b 67
  tell a close
  tell b close
  finish_scripted a
  finish_scripted b
  end
}

case_starter_ends_first() { # the program that started the synthesizer ends first
  begin starter_ends_first
  start_scripted a
  tell a start
  start_scripted b
  tell b start
  play_second a 60
  tell a close
  finish_scripted a
  snapshot during
  play_second b 67
  tell b close
  finish_scripted b
  end
}

case_stuck_synth() { # a synthesizer that never reads its input, nor heeds SIGTERM
  begin stuck_synth
  PATH=$fakes/stuck:$PATH run "$cues" 60
  end
}

case_closed_output() { # a synthesizer whose output goes elsewhere: its prompt never comes
  begin closed_output
  PATH=$fakes/closed:$PATH TONEX_LIB_SYNTH_WAIT=20000 run "$cues" 60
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
  turned_off_values interrupted killed wait_all sigchld fork_no_exec two_together
  starter_ends_first stuck_synth closed_output)
beside_users_synth=(users_synth already_connected users_synth_killed)
wanted=("$@")
[ ${#wanted[@]} -gt 0 ] || wanted=("${alone[@]}" "${beside_users_synth[@]}")
mkdir -p "$results"
make_fakes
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
