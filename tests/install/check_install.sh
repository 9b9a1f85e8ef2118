#!/usr/bin/env bash
# Installs the libraries into a temporary prefix and builds an outside program
# against that copy twice: once with pkg-config, once with CMake's find_package.
# Usage: check_install.sh BUILD_DIR WORK_DIR
set -euo pipefail
build=$1
work=$2
here=$(cd "$(dirname "$0")/outside" && pwd)

rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

# pkg-config
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
g++ -std=c++17 -Wall -Wextra -o "$work/outside_pc" "$here/outside.cpp" \
    $(pkg-config --cflags --libs graphics_lib tonex_lib)
"$work/outside_pc"

# find_package
cmake -S "$here" -B "$work/cmake_build" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/cmake_build" >/dev/null
"$work/cmake_build/outside"
