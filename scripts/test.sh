#!/usr/bin/env bash
# The test command: installs what is missing, builds, and runs the whole suite
# under a virtual X display, once in a normal build and once built with
# AddressSanitizer and UndefinedBehaviorSanitizer (any report fails the run);
# runs the kernel's sequencer and a synthesizer in a virtual machine (the CTest
# label vm: one boot, on its own, since software emulation has to keep up with
# real-time sound); fuzzes the sound-file reader; then cross-builds for
# Windows and runs the Windows build's tests under Wine. Every test has a time limit; the normal
# build's suite includes a pass of each test program run whole with its cases shuffled
# (the CTest label "shuffled"). Each stage's time is printed as it ends. The
# builds and the test runs are CMakePresets.json's presets test, sanitize, vm
# and windows.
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

linux_suites() {
  (
    # shellcheck source=scripts/sanitizer-env.sh
    source scripts/sanitizer-env.sh
    bash scripts/virtual-display.sh bash -c '
      set -e
      echo "== normal build"
      ctest --preset test
      echo "== sanitizer build"
      ctest --preset sanitize
    '
  )
}


# The Windows dependencies take minutes of processor time, and the Linux builds
# and suites spend some of theirs waiting (on the package lists, cues, windows,
# keys): the dependencies are built beside them from the start, at the lowest
# priority, so that the Linux stages come first. Their packages are installed
# before, not beside the suites' own apt test.
deps_log=$root/build-windows/deps-beside-the-suites.log
deps_pid=""
start_windows_deps() {
  bash scripts/install-deps.sh windows
  mkdir -p build-windows
  # A new session is a scheduling group of its own where the kernel groups
  # sessions (autogroup), and a nice value then orders processes only within
  # it: the build's group is made as low as its processes, from inside it.
  setsid bash -c '{ echo 19 >/proc/self/autogroup; } 2>/dev/null
    exec nice -n 19 bash scripts/build-windows.sh --deps-only' >"$deps_log" 2>&1 &
  deps_pid=$!
}
# A run that stops early takes the background build with it.
stop_windows_deps() {
  [ -z "$deps_pid" ] || kill -CONT -- -"$deps_pid" 2>/dev/null || true
  [ -z "$deps_pid" ] || kill -- -"$deps_pid" 2>/dev/null || true
}
trap stop_windows_deps EXIT
# pause_windows_deps STOP|CONT: holds the background build, or lets it go on.
pause_windows_deps() {
  [ -z "$deps_pid" ] || kill -"$1" -- -"$deps_pid" 2>/dev/null || true
}

# The virtual machine emulates its processors in software and has to keep up
# with real-time sound: the background build waits while it runs.
virtual_machine() {
  local status=0
  pause_windows_deps STOP
  ctest --preset vm || status=$?
  pause_windows_deps CONT
  return $status
}

windows_build() {
  local status=0
  wait "$deps_pid" || status=$?
  deps_pid=""
  cat "$deps_log"
  [ $status -eq 0 ] || return $status
  bash scripts/build-windows.sh # the dependencies are ready: the project and the zip
}

windows_suite() {
  bash scripts/virtual-display.sh ctest --preset windows
}

beside=""
if [ "$windows" = true ]; then
  start_windows_deps
  beside=" (the Windows dependencies building beside them)"
fi
stage "Linux builds$beside" linux_builds
stage "Linux suites$beside" linux_suites
stage "virtual machine (the sequencer and a synthesizer)" virtual_machine
stage "fuzzing" bash scripts/fuzz.sh short
if [ "$windows" = true ]; then
  stage "Windows build (the rest of the dependencies, the project, the zip)" windows_build
  stage "Windows suite under Wine" windows_suite
fi
