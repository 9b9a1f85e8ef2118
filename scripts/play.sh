#!/usr/bin/env bash
# The play command: installs what building and playing need, builds the game
# alone (no tests, benchmarks or examples) in build-play/, and starts it.
# Once built, it starts the game in about a second.
set -euo pipefail
cd "$(dirname "$0")/.."
build="build-play"

echo "Checking the packages the game needs..."
bash scripts/install-deps.sh play

# Once configured, the build itself configures again when a CMake file changes.
if [ ! -f "$build/configured" ]; then
  echo "Configuring the build in $build/..."
  mkdir -p "$build"
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBASTIONA_BUILD_TESTS=OFF \
    -DBASTIONA_BUILD_BENCH=OFF -DBASTIONA_BUILD_EXAMPLES=OFF -DBASTIONA_BUILD_GUIDE=OFF \
    >"$build/configure.log" 2>&1 ||
    { cat "$build/configure.log"; exit 1; }
  touch "$build/configured"
fi

# Shows each file as it is compiled; the whole output is kept in build.log.
echo "Building the game..."
cmake --build "$build" -j"$(nproc)" --target bastiona 2>&1 | tee "$build/build.log" |
  sed -un 's|^\[ *\([0-9]*%\)\] Building CXX object .*/\([^/]*\)\.o$|  \1 \2|p' ||
  { cat "$build/build.log"; exit 1; }

echo "Starting the game."
exec "$build/src/bastiona"
