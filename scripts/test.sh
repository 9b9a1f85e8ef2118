#!/usr/bin/env bash
# The test command: installs what is missing, builds, and runs the whole suite
# under a virtual X display, once in a normal build and once built with
# AddressSanitizer and UndefinedBehaviorSanitizer (any report fails the run).
# Every test has a time limit; the suite includes a pass of each test program
# run whole with its cases shuffled (the CTest label "shuffled").
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh test
bash scripts/build.sh build
bash scripts/build.sh build-sanitize -DBASTIONA_SANITIZE=ON -DBASTIONA_BUILD_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=Debug

# shellcheck source=scripts/sanitizer-env.sh
source scripts/sanitizer-env.sh

bash scripts/virtual-display.sh bash -c '
  set -e
  echo "== normal build"
  ctest --test-dir build --output-on-failure --no-tests=error -j2
  echo "== sanitizer build"
  ctest --test-dir build-sanitize --output-on-failure --no-tests=error -j2
'
bash scripts/fuzz.sh short
