#!/usr/bin/env bash
# The notes heard through the kernel's sequencer, measured in the virtual
# machine of tests/vm (software emulation, far slower than a real machine):
# the three cues of cue_notes, ROUNDS times each in a new process, with
# TONEX_LIB_SYNTH=off (as before, nothing heard) and with the synthesizer the
# library starts, recording the loopback card's other side. vm_figures turns
# what the rounds left into the figures.
# Usage: bench/vm_notes.sh BUILD_DIR [ROUNDS]    (default 3)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd) rounds=${2:-3}
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
bash "$root/tests/vm/make-image.sh" "$root/build-vm"
cat >"$results/job.sh" <<JOB
exec >/mnt/vm/job.log 2>&1
cues=$(printf %q "$build/tests/vm/cue_notes")
export TONEX_LIB_SYNTH_WAIT=60000
microseconds() { echo \$((\$(date +%s%N) / 1000)); }
for round in \$(seq $rounds); do
  start=\$(microseconds)
  TONEX_LIB_SYNTH=off "\$cues" 60 64 67 >/mnt/vm/off\$round.notes
  echo \$((\$(microseconds) - start)) >/mnt/vm/off\$round.us
  arecord -q -D hw:Loopback,1,0 -f S32_LE -c 2 -r 44100 /mnt/vm/on\$round.wav &
  recorder=\$!
  until grep -q RUNNING /proc/asound/card0/pcm1c/sub0/status 2>/dev/null; do sleep 0.05; done
  awk '/trigger_time/ { print \$2 }' /proc/asound/card0/pcm1c/sub0/status >/mnt/vm/on\$round.trigger
  start=\$(microseconds)
  "\$cues" 60 64 67 >/mnt/vm/on\$round.notes
  echo \$((\$(microseconds) - start)) >/mnt/vm/on\$round.us
  while pgrep -x fluidsynth >/dev/null; do sleep 0.1; done
  kill -INT \$recorder
  wait \$recorder
done
echo o >/proc/sysrq-trigger
sleep 30
JOB
bash "$root/tests/vm/run-vm.sh" "$root/build-vm" "$results" 900
"$build/bench/vm_figures" "$results" "$rounds"
