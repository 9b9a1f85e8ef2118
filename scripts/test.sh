#!/usr/bin/env bash
# The test command: installs what is missing, builds, and runs the whole suite
# under a virtual X display, once in a normal build and once built with
# AddressSanitizer and UndefinedBehaviorSanitizer (any report fails the run).
# Every test has a time limit; the suite includes a pass of each test program
# run whole with its cases shuffled (the CTest label "shuffled").
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

bash scripts/install-deps.sh test
bash scripts/build.sh build
bash scripts/build.sh build-sanitize -DBASTIONA_SANITIZE=ON -DBASTIONA_BUILD_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=Debug

# intercept_tls_get_addr=0: the sanitizer runtime of this GCC (12) takes a
# dynamic TLS block (of a library loaded at run time) that happens to start 16
# bytes into a page for one laid out by glibc 2.19 and older, and records a
# bogus range before it; the leak check at exit then crashes in its own tracer
# ("Tracer caught signal 11") now and then, as the heap's layout falls.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1:intercept_tls_get_addr=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$root/tests/support/lsan.supp:print_suppressions=0

bash scripts/virtual-display.sh bash -c '
  set -e
  echo "== normal build"
  ctest --test-dir build --output-on-failure --no-tests=error -j2
  echo "== sanitizer build"
  ctest --test-dir build-sanitize --output-on-failure --no-tests=error -j2
'
bash scripts/fuzz.sh short
