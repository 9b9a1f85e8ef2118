#!/usr/bin/env bash
# Builds the Debian packages bastiona and bastiona-dev: installs what is
# missing, configures a build for the prefix /usr with the game in /usr/games
# (the preset deb) and the distribution's build flags (dpkg-buildflags, all
# hardening on: fortify, stack protector, RELRO, BIND_NOW, PIE), builds it and
# packs it.
# Usage: scripts/build-deb.sh [BUILD_DIR [OUTPUT_DIR]]
#   BUILD_DIR   the build, relative to the repository (default build-deb)
#   OUTPUT_DIR  where the .deb files go (default BUILD_DIR)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-deb}
out=${2:-$dir}

bash scripts/install-deps.sh package

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
flags() { dpkg-buildflags --get "$1"; }
# CMake reads no CPPFLAGS: the preprocessor's flags go with the compilers'.
cppflags=$(flags CPPFLAGS)
ldflags=$(flags LDFLAGS)
cmake --preset deb -B "$dir" \
  -DCMAKE_C_FLAGS="$cppflags $(flags CFLAGS)" -DCMAKE_CXX_FLAGS="$cppflags $(flags CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$dir" -j"$(nproc)"
mkdir -p "$out"
out=$(realpath "$out")
(cd "$dir" && cpack -G DEB -B "$out" >/dev/null)
rm -rf "$out/_CPack_Packages"
ls "$out"/bastiona_*.deb "$out"/bastiona-dev_*.deb
