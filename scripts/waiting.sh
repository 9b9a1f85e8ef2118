# Waiting until a program's main thread waits in one of some system calls,
# named rather than numbered, since the numbers are each machine's own (x86-64's
# nanosleep is 35, arm64's 101). Sourced by scripts/guide-examples.sh, and by
# tests/arm64/check_waits.sh, which checks the names on arm64 too. The script
# that sources it defines system_call_of: given /proc/PID/syscall, it prints the
# call's name by the machine's own table (tests/support/system_call_of), and
# fails when the process has gone.
# shellcheck shell=bash disable=SC2034 # the lists are for the scripts that source this

# What a guide program waits in: pausefor sleeps (Allegro's al_rest, in
# nanosleep, which glibc makes as clock_nanosleep); wait_for_event waits on a
# condition (futex).
PAUSEFOR_CALLS=(nanosleep clock_nanosleep)
EVENT_WAIT_CALLS=(futex)

# The system call the main thread of PID is in, by name, or "running" when in
# none, or "gone".
waiting_in() {
  local call
  call=$(system_call_of "/proc/$1/syscall" 2>/dev/null) || call=gone
  echo "${call%% *}"
}

# Waits until the main thread of PID has waited in one of the calls for two
# looks in a row, 30 ms apart.
wait_until_waiting() { # PID CALL...
  local pid=$1 seen=0 tries=0 now
  shift
  while [ $seen -lt 2 ]; do
    now=$(waiting_in "$pid")
    [ "$now" != gone ] || return 1
    if [[ " $* " == *" $now "* ]]; then seen=$((seen + 1)); else seen=0; fi
    tries=$((tries + 1))
    [ $tries -lt 1000 ] || return 1 # 30 s
    sleep 0.03
  done
}
