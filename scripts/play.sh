#!/usr/bin/env bash
# The play command: installs what building and playing need, builds the game
# alone (no tests, benchmarks or examples) in build-play/ (the preset play), and
# starts it.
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
  cmake --preset play >"$build/configure.log" 2>&1 ||
    { cat "$build/configure.log"; exit 1; }
  touch "$build/configured"
fi

# Shows each file as it is compiled; the whole output is kept in build.log.
echo "Building the game..."
cmake --build --preset play -j"$(nproc)" 2>&1 | tee "$build/build.log" |
  sed -un 's|^\[ *\([0-9]*%\)\] Building CXX object .*/\([^/]*\)\.o$|  \1 \2|p' ||
  { cat "$build/build.log"; exit 1; }

echo "Starting the game."
exec "$build/src/bastiona"
