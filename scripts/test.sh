#!/usr/bin/env bash
# The test command: installs what is missing, builds, and runs the whole suite
# under virtual X displays, in a normal build and in one built with
# AddressSanitizer and UndefinedBehaviorSanitizer (any report fails the run),
# the two suites at the same time; runs the kernel's sequencer and a
# synthesizer in a virtual machine (the CTest label vm: one boot, on its own,
# since software emulation has to keep up with real-time sound); fuzzes the
# sound-file reader beside the suites; and cross-builds for Windows beside all
# of that, low in the scheduler's eyes, and runs the Windows build's tests
# under Wine as soon as it is built (never beside the virtual machine). Every
# test has a time limit; the normal build's suite includes a pass of each test
# program run whole with its cases shuffled (the CTest label "shuffled"). Each
# stage's time is printed as it ends, and the logs of what ran beside it with
# their own times; they are kept in build/test-logs/. The builds and the test
# runs are CMakePresets.json's presets test, sanitize, vm and windows.
# Usage: scripts/test.sh [--linux-only]
#   BASTIONA_WINDOWS_SOURCES  the folder of the Windows build's source tarballs
#                             (by default as scripts/build-windows.sh finds it)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
windows=true
case ${1:-} in
--linux-only) windows=false ;;
"") ;;
*)
  echo "usage: $0 [--linux-only]" >&2
  exit 2
  ;;
esac

# stage NAME COMMAND...: runs the command and says how long it took.
stage() {
  local name=$1 started=$SECONDS
  shift
  echo "== $name"
  "$@"
  echo "== $name: $((SECONDS - started)) s"
}

linux_builds() {
  bash scripts/install-deps.sh test
  bash scripts/build.sh test
  bash scripts/build.sh sanitize
}

# run_logged NAME COMMAND...: runs the command with its output in a log of its
# own, and says at its end how long it took; its status is the command's.
logs=$root/build/test-logs
run_logged() {
  local name=$1 started=$SECONDS status=0
  shift
  "$@" >"$logs/$name.log" 2>&1 || status=$?
  echo "$((SECONDS - started))" >"$logs/$name.seconds"
  return $status
}

# show NAME HEADING: a log run_logged kept, under its heading.
show() {
  echo "== $2 (its own time: $(cat "$logs/$1.seconds" 2>/dev/null || echo "?") s)"
  cat "$logs/$1.log"
}

# The two suites at the same time, each on a virtual display of its own (and
# each test that opens windows on a screen of its own): most of their time is
# spent waiting, on cues, windows and keys.
normal_suite() {
  bash scripts/virtual-display.sh ctest --preset test
}
sanitizer_suite() {
  (
    # shellcheck source=scripts/sanitizer-env.sh
    source scripts/sanitizer-env.sh
    bash scripts/virtual-display.sh ctest --preset sanitize
  )
}
linux_suites() {
  local normal=0 sanitizer=0
  run_logged normal-suite normal_suite &
  local normal_pid=$!
  run_logged sanitizer-suite sanitizer_suite || sanitizer=$?
  wait "$normal_pid" || normal=$?
  show normal-suite "normal build"
  show sanitizer-suite "sanitizer build"
  [ $normal -eq 0 ] && [ $sanitizer -eq 0 ]
}

# ---- Beside the Linux stages ------------------------------------------------------
# The Windows lane: the whole Windows build (its dependencies from source take
# minutes of processor time the first time on a machine, then come from its
# cache), started with the Linux builds, low in the scheduler's eyes, so that
# it uses what the Linux stages leave idle; then the Windows suite under Wine,
# as soon as the build is there, at the usual priority. The fuzzer runs beside
# the Linux suites. The virtual machine emulates its processors in software
# and has to keep up with real-time sound: it runs alone, the Windows suite
# before or after it (the lock quiet), the background build held meanwhile.
quiet_lock=$logs/quiet.lock
windows_lane() {
  local status=0
  # A new session is a scheduling group of its own where the kernel groups
  # sessions (autogroup), and a nice value then orders processes only within
  # it: the build's group is made as low as its processes, from inside it.
  setsid bash -c '{ echo 19 >/proc/self/autogroup; } 2>/dev/null
    exec nice -n 19 bash scripts/build-windows.sh' >"$logs/windows-build.log" 2>&1 &
  echo $! >"$logs/windows-build.group"
  wait $! || status=$?
  echo "$status" >"$logs/windows-build.status"
  [ "$status" -eq 0 ] || return "$status"
  flock "$quiet_lock" bash scripts/virtual-display.sh ctest --preset windows
}
lane_pid=""
start_windows_lane() {
  # Its packages come first, not beside the suites' own apt test.
  bash scripts/install-deps.sh windows
  mkdir -p build-windows
  run_logged windows-lane windows_lane &
  lane_pid=$!
}
# A run that stops early takes the background work with it.
kill_tree() { # PID: it and every process it started
  local child
  for child in $(ps -o pid= --ppid "$1" 2>/dev/null); do kill_tree "$child"; done
  kill "$1" 2>/dev/null || true
}
stop_lanes() {
  local group
  group=$(cat "$logs/windows-build.group" 2>/dev/null || true)
  [ -z "$group" ] || kill -CONT -- -"$group" 2>/dev/null || true
  [ -z "$group" ] || kill -- -"$group" 2>/dev/null || true
  [ -z "$lane_pid" ] || kill_tree "$lane_pid"
  [ -z "${fuzz_pid:-}" ] || kill_tree "$fuzz_pid"
}
trap stop_lanes EXIT
# hold_windows_build STOP|CONT: holds the background build, or lets it go on.
hold_windows_build() {
  local group
  group=$(cat "$logs/windows-build.group" 2>/dev/null || true)
  [ -z "$group" ] || kill -"$1" -- -"$group" 2>/dev/null || true
}

virtual_machine() {
  local status=0
  exec {quiet}>"$quiet_lock"
  flock "$quiet" # a Windows suite that runs ends first
  hold_windows_build STOP
  ctest --preset vm || status=$?
  hold_windows_build CONT
  exec {quiet}>&-
  return $status
}

fuzz_pid=""
fuzzing() {
  local status=0
  wait "$fuzz_pid" || status=$?
  fuzz_pid=""
  show fuzz "the fuzzer, beside the Linux suites"
  return $status
}

windows_build_and_suite() {
  local status=0
  wait "$lane_pid" || status=$?
  lane_pid=""
  show windows-lane "the Windows suite under Wine, as soon as the build was there"
  echo "== the Windows build (beside the Linux stages): $(cat "$logs/windows-lane.seconds") s in all with its suite"
  cat "$logs/windows-build.log"
  return $status
}

rm -rf "$logs"
mkdir -p "$logs"
beside=""
if [ "$windows" = true ]; then
  start_windows_lane
  beside=" (the Windows build beside them)"
fi
stage "Linux builds$beside" linux_builds
run_logged fuzz bash scripts/fuzz.sh short &
fuzz_pid=$!
stage "Linux suites$beside" linux_suites
stage "virtual machine (the sequencer and a synthesizer)" virtual_machine
stage "fuzzing" fuzzing
if [ "$windows" = true ]; then
  stage "Windows build and suite under Wine (waited for)" windows_build_and_suite
fi
