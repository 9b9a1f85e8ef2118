#!/usr/bin/env bash
# The waits the suite tells apart, judged as the suite judges them, on this
# machine and on arm64. A probe that waits as the suite's programs wait
# (waits.cpp: a read of standard input, a poll with a time limit and one
# without, a sleep, a condition) and the judge (tests/support/system_call_of:
# the call's name by the machine's own table, and whether it is a wait for
# input as the game sessions' waiting_for_input sees one) are built with this
# machine's compiler and with Debian's aarch64 cross compiler, warnings as
# errors; session.cpp is compiled for aarch64 as well. Each machine's build
# must judge each wait of its own probe as the table below says, and the
# guide's names (scripts/waiting.sh) must take it for what it is.
#
# Here the kernel shows the wait, in /proc/PID/syscall. A probe run under
# user-mode emulation (qemu-aarch64) is, to the host's kernel, the emulator,
# in the host's own calls; so on arm64 the call in progress is taken from the
# emulator's log of the guest's calls (-strace), by the guest's own names and
# arguments, and given to the aarch64 judge as the line the kernel would show,
# numbered as the cross compiler's headers number it. What that leaves
# unchecked is said in tests/README.md. About 15 s, most of it compiling.
# Usage: check_waits.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
sysroot=/usr/aarch64-linux-gnu
for tool in c++ aarch64-linux-gnu-g++ aarch64-linux-gnu-gcc qemu-aarch64; do
  command -v "$tool" >/dev/null ||
    { echo "$tool is missing: bash scripts/install-deps.sh test installs it" >&2 && exit 1; }
done

work=$(mktemp -d)
probe="" # the probe, while it runs
stop_probe() {
  [ -n "$probe" ] || return 0
  kill -KILL "$probe" 2>/dev/null || true
  wait "$probe" 2>/dev/null || true
  probe=""
}
trap 'stop_probe; rm -rf "$work"' EXIT
trap 'exit 1' INT TERM HUP

# ---- Each machine's build ----------------------------------------------------------

flags=(-std=c++17 -O1 -Wall -Wextra -Wshadow -Werror)
build() { # MACHINE COMPILER
  mkdir -p "$work/$1"
  "$2" "${flags[@]}" -o "$work/$1/system_call_of" tests/support/system_call_of.cpp \
    tests/support/system_call.cpp
  "$2" "${flags[@]}" -pthread -o "$work/$1/waits" tests/arm64/waits.cpp
}
build native c++
build aarch64 aarch64-linux-gnu-g++
# GoogleTest's and PortMidi's headers, the same for every machine, are taken
# from this machine's, after the sysroot's own.
aarch64-linux-gnu-g++ "${flags[@]}" -fsyntax-only -idirafter /usr/include -DGAME_BINARY='""' \
  tests/support/session.cpp
echo "Built for this machine and for aarch64"

# The guest's system call numbers, by name.
declare -A guest_number
while read -r _ macro number; do
  guest_number[${macro#__NR_}]=$number
done < <(echo '#include <sys/syscall.h>' | aarch64-linux-gnu-gcc -E -dM - |
  grep -E '^#define __NR_[a-z0-9_]+ [0-9]+$')

# ---- The probe ----------------------------------------------------------------------

# Its standard input: open, and never written.
mkfifo "$work/input"

start_probe() { # KIND
  : >"$work/said"
  if [ "$machine" = native ]; then
    "$work/native/waits" "$1" <>"$work/input" >"$work/said" &
  else
    qemu-aarch64 -L "$sysroot" -strace "$work/aarch64/waits" "$1" <>"$work/input" \
      >"$work/said" 2>"$work/calls" &
  fi
  probe=$!
}

# Waits up to 20 s for the probe to say it is about to wait.
probe_ready() {
  local tenths
  for ((tenths = 0; tenths < 200; tenths++)); do
    grep -qx ready "$work/said" && return
    kill -0 "$probe" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# The line the kernel shows for the guest's call in progress: the last call of
# the emulator's log while it has no result yet ("PID name(arg,...)": the line
# ends once it has). Its arguments up to the first that the log prints as
# other than a number: the judge reads only those of read and of the polls,
# which it prints as numbers.
guest_line() {
  local call name arg args hex line
  [ -n "$(tail -c 1 "$work/calls")" ] || { echo running && return; }
  call=$(tail -n 1 "$work/calls")
  call=${call#* }
  name=${call%%(*}
  [ -n "${guest_number[$name]:-}" ] || { echo "no aarch64 number for $name" >&2 && return 1; }
  line=${guest_number[$name]}
  args=${call#*(}
  IFS=, read -r -a args <<<"${args%)}"
  for arg in "${args[@]}"; do
    [ "$arg" != NULL ] || arg=0
    [[ $arg =~ ^(0x[0-9a-f]+|-?[0-9]+)$ ]] || break
    printf -v hex '0x%x' "$arg" 2>/dev/null || break
    line+=" $hex"
  done
  echo "$line"
}

# What scripts/waiting.sh calls: the call the probe is in, named by the judge
# of the probe's machine; here from the kernel's line, on arm64 from the line
# the guest's kernel would show (the argument is then left aside).
system_call_of() { # /proc/PID/syscall
  if [ "$machine" = native ]; then
    "$work/native/system_call_of" "$1"
    return
  fi
  kill -0 "$probe" 2>/dev/null && guest_line >"$work/line" &&
    qemu-aarch64 -L "$sysroot" "$work/aarch64/system_call_of" "$work/line"
}
# shellcheck source=scripts/waiting.sh
source scripts/waiting.sh

# The probe's wait as the judge says it, once two looks 30 ms apart agree.
settled_wait() {
  local before="" now tries
  for ((tries = 0; tries < 300; tries++)); do
    now=$(system_call_of "/proc/$probe/syscall") || now=gone
    [ "$now" != gone ] || break
    if [ "$now" != running ] && [ "$now" = "$before" ]; then
      echo "$now"
      return
    fi
    before=$now
    sleep 0.03
  done
  echo "$now"
  return 1
}

# ---- The waits, judged --------------------------------------------------------------

# Each wait; which of the guide's lists takes it (pausefor, events or -); and
# whether the game sessions take it for a wait for input.
waits=(
  "read       -         input"
  "poll-limit -         input"
  "poll       -         -"
  "sleep      pausefor  -"
  "condition  events    -"
)

failures=0
judge() { # KIND GUIDE INPUT
  local seen name guide=- input=- list
  start_probe "$1"
  if ! probe_ready; then
    echo "FAILED: $machine $1: the probe never came to its wait" >&2
    failures=$((failures + 1))
    stop_probe
    return
  fi
  seen=$(settled_wait) || true
  name=$(waiting_in "$probe")
  [[ " ${PAUSEFOR_CALLS[*]} " != *" $name "* ]] || guide=pausefor
  [[ " ${EVENT_WAIT_CALLS[*]} " != *" $name "* ]] || guide=events
  [[ " $seen " != *" input "* ]] || input=input
  list=()
  [ "$2" != pausefor ] || list=("${PAUSEFOR_CALLS[@]}")
  [ "$2" != events ] || list=("${EVENT_WAIT_CALLS[@]}")
  if [ "$guide $input" = "$2 $3" ] && { [ ${#list[@]} -eq 0 ] || wait_until_waiting "$probe" "${list[@]}"; }; then
    echo "$machine $1: $seen (the guide: $guide)"
  else
    echo "FAILED: $machine $1: $seen (the guide: $guide), not $2 $3" >&2
    failures=$((failures + 1))
  fi
  stop_probe
}

for machine in native aarch64; do
  for wait in "${waits[@]}"; do
    # shellcheck disable=SC2086 # the table's words
    judge $wait
  done
done
if [ $failures -gt 0 ]; then
  echo "$failures of the waits were judged wrong" >&2
  exit 1
fi
echo "Every wait judged as the suite judges it, here and on aarch64"
