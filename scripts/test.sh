#!/usr/bin/env bash
# The test command: installs what is missing, builds, and runs the whole suite
# under a virtual X display, once in a normal build and once built with
# AddressSanitizer and UndefinedBehaviorSanitizer (any report fails the run);
# fuzzes the sound-file reader; then cross-builds for Windows and runs the
# Windows build's tests under Wine. Every test has a time limit; the Linux
# suite includes a pass of each test program run whole with its cases shuffled
# (the CTest label "shuffled"). Each stage's time is printed as it ends.
# Usage: scripts/test.sh [--linux-only]
#   BASTIONA_WINDOWS_SOURCES  the folder of the Windows build's source tarballs
#                             (default: ../shared/vendor/windows-sources beside
#                             the repository when it exists, else apt-get source)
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
  bash scripts/build.sh build
  bash scripts/build.sh build-sanitize -DBASTIONA_SANITIZE=ON -DBASTIONA_BUILD_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=Debug
}

linux_suites() {
  # intercept_tls_get_addr=0: the sanitizer runtime of this GCC (12) takes a
  # dynamic TLS block (of a library loaded at run time) that happens to start 16
  # bytes into a page for one laid out by glibc 2.19 and older, and records a
  # bogus range before it; the leak check at exit then crashes in its own tracer
  # ("Tracer caught signal 11") now and then, as the heap's layout falls.
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1:intercept_tls_get_addr=0 \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    LSAN_OPTIONS=suppressions=$root/tests/support/lsan.supp:print_suppressions=0 \
    bash scripts/virtual-display.sh bash -c '
      set -e
      echo "== normal build"
      ctest --test-dir build --output-on-failure --no-tests=error -j2
      echo "== sanitizer build"
      ctest --test-dir build-sanitize --output-on-failure --no-tests=error -j2
    '
}

windows_build() {
  local sources=${BASTIONA_WINDOWS_SOURCES:-}
  if [ -z "$sources" ] && [ -d ../shared/vendor/windows-sources ]; then
    sources=../shared/vendor/windows-sources
  fi
  bash scripts/build-windows.sh ${sources:+--sources "$sources"}
}

windows_suite() {
  bash scripts/virtual-display.sh \
    ctest --test-dir build-windows/project --output-on-failure --no-tests=error -j2
}

stage "Linux builds" linux_builds
stage "Linux suites" linux_suites
stage "fuzzing" bash scripts/fuzz.sh short
if [ "$windows" = true ]; then
  stage "Windows build" windows_build
  stage "Windows suite under Wine" windows_suite
fi
