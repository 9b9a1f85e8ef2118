#!/usr/bin/env bash
# Builds for web browsers with Debian's Emscripten, in build-web/. Stages:
#   tools    the Debian packages (scripts/install-deps.sh web), and what
#            Emscripten's JavaScript tools need from the machine's node
#            (scripts/emscripten-env.sh)
#   sources  the libraries' source tarballs (scripts/deps.sh): from the folder
#            given, else shared/vendor/web-sources and windows-sources beside
#            the repository (or beside the one it was cloned from), each
#            checked against its folder's SHA256SUMS; what no folder has (zlib
#            and libpng, as a rule), with apt-get source
#   deps     static WebAssembly libraries: SDL2 (Emscripten's video and audio
#            drivers), zlib, libpng, Allegro 5 on SDL (primitives, font,
#            image with PNG, memfile), libsndfile with FLAC, Ogg/Vorbis and
#            Opus; built once into the machine's cache
#            (~/.cache/bastiona/web-deps, linked as build-web/deps) and rebuilt
#            only when a library's source, the way it is built or the toolchain
#            changes. Emscripten's own ports cannot stand in: Debian's cache of
#            them is frozen, and they download.
#   check    a program on all of them run in headless Chromium
#            (tests/web/prefix_check.sh): the prefix is usable
# Usage: scripts/build-web.sh [--sources DIR]... [--deps-only]
#   --sources DIR  look for the tarballs in DIR first (also BASTIONA_WEB_SOURCES);
#                  given more than once, in those folders in turn
#   --deps-only    stop once the dependencies are ready
#   BASTIONA_CACHE the machine's cache of dependencies (see scripts/deps.sh)
# The build_* functions are called by name (build_cached):
# shellcheck disable=SC2317
set -euo pipefail
shopt -s inherit_errexit

usage() {
  echo "usage: $0 [--sources DIR]... [--deps-only]" >&2
  exit 2
}

given_folders=()
[ -z "${BASTIONA_WEB_SOURCES:-}" ] || given_folders+=("$BASTIONA_WEB_SOURCES")
deps_only=false
while [ $# -gt 0 ]; do
  case $1 in
  --sources)
    [ $# -ge 2 ] || usage
    given_folders+=("$2")
    shift 2
    ;;
  --deps-only)
    deps_only=true
    shift
    ;;
  *) usage ;;
  esac
done
# A relative folder is read from where the command was given.
source_folders=()
for given in "${given_folders[@]}"; do
  folder=$(cd "$given" 2>/dev/null && pwd) ||
    { echo "build-web: no folder of sources at $given" >&2 && exit 1; }
  source_folders+=("$folder")
done

cd "$(dirname "$0")/.."
root=$PWD
name=build-web
out=$root/build-web
# shellcheck source=scripts/deps.sh
source scripts/deps.sh
for vendor in web-sources windows-sources; do
  folder=$(vendor_folder "$vendor") && source_folders+=("$folder")
done
use_prefix web-deps
jobs=$(nproc)

# ---- tools ---------------------------------------------------------------------

stage_tools() {
  bash scripts/install-deps.sh web
  # shellcheck source=scripts/emscripten-env.sh
  source scripts/emscripten-env.sh
}

# ---- sources -------------------------------------------------------------------

# In build order; each with its Debian source package, and what it links to.
libraries=(sdl2 zlib png allegro ogg flac vorbis opus sndfile)
declare -A source_package=(
  [sdl2]=libsdl2 [zlib]=zlib [png]=libpng1.6 [allegro]=allegro5
  [ogg]=libogg [flac]=flac [vorbis]=libvorbis [opus]=opus [sndfile]=libsndfile
)
declare -A uses=([png]="zlib" [allegro]="sdl2 zlib png" [flac]="ogg" [vorbis]="ogg"
  [sndfile]="ogg flac vorbis opus")

# ---- deps: how each library is built -----------------------------------------------
# Every function of this part is in the cache key of what it builds, with the
# helpers of scripts/deps.sh that it calls.

# Every library finds the others in the prefix alone, never the machine's own.
prefix_only() {
  PKG_CONFIG_LIBDIR="$deps/lib/pkgconfig" PKG_CONFIG_PATH="" EM_PKG_CONFIG_PATH="$deps/lib/pkgconfig" "$@"
}

# cmake_build SRC [cmake options...]: configured with Emscripten's toolchain
# file, built with Ninja in SRC/build and installed.
cmake_build() {
  local src=$1
  shift
  prefix_only emcmake cmake -S "$src" -B "$src/build" -G Ninja \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$emscripten_node" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$deps" -DCMAKE_PREFIX_PATH="$deps" -DCMAKE_FIND_ROOT_PATH="$deps" \
    -DBUILD_SHARED_LIBS=OFF "$@"
  cmake --build "$src/build" -j"$jobs"
  cmake --install "$src/build"
}

# configure_build SRC [options...]: a static library from an autotools tree,
# cross-built for WebAssembly (wasm32: the tree's config.sub is too old to
# know Emscripten by name).
configure_build() {
  local src=$1
  shift
  (
    cd "$src"
    prefix_only emconfigure ./configure --host=wasm32 --prefix="$deps" --disable-shared \
      --enable-static CFLAGS="-O2" "$@"
    prefix_only emmake make -j"$jobs"
    prefix_only emmake make install
  )
}

# Threads stay off, SDL's default here: they would need a page served with
# cross-origin isolation.
build_sdl2() {
  local src
  src=$(unpack sdl2)
  cmake_build "$src" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
}

# Its CMake wants a file that Debian's repack leaves out (win32/zlib1.rc), and
# would make its shared library a second static one: its own configure makes
# the static library alone.
build_zlib() {
  local src
  src=$(unpack zlib)
  (
    cd "$src"
    CFLAGS="-O2" emconfigure ./configure --static --prefix="$deps"
    emmake make -j"$jobs" libz.a
    emmake make install
  )
}

build_png() {
  local src
  src=$(unpack png)
  cmake_build "$src" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
}

# On SDL: the display, input and timers are SDL2's, over Emscripten's canvas;
# al_wait_for_event sleeps (with -sASYNCIFY) instead of waiting on a thread.
# The addons graphics_lib takes in: primitives, font, image (PNG through
# libpng; TGA and BMP are Allegro's own) and memfile; audio is SDL2's, taken
# directly. Emscripten's CMake says the processor is x86, and Allegro would
# then ask for SSE, which WebAssembly has not. Its static build names its
# package files allegro*-static-5 (and its libraries *-static); the usual
# names, which the project's CMake asks pkg-config for, serve here, and the
# addons' then ask for allegro-5.
build_allegro() {
  local src pc
  src=$(unpack allegro)
  allegro_generated_files "$src"
  cmake_build "$src" -DALLEGRO_SDL=on -DSHARED=off -DWANT_WAIT_EVENT_SLEEP=on -DWANT_ALLOW_SSE=off \
    -DWANT_PRIMITIVES=on -DWANT_FONT=on -DWANT_IMAGE=on -DWANT_IMAGE_PNG=on -DWANT_MEMFILE=on \
    -DWANT_IMAGE_JPG=off -DWANT_IMAGE_WEBP=off -DWANT_IMAGE_FREEIMAGE=off -DWANT_TTF=off \
    -DWANT_AUDIO=off -DWANT_COLOR=off -DWANT_PHYSFS=off -DWANT_NATIVE_DIALOG=off \
    -DWANT_VIDEO=off -DWANT_DOCS=off -DWANT_EXAMPLES=off -DWANT_DEMO=off -DWANT_TESTS=off \
    -DWANT_POPUP_EXAMPLES=off
  for pc in "$deps"/lib/pkgconfig/allegro*-static-5.pc; do
    # shellcheck disable=SC2016 # the package file's own variables
    sed '/^Requires:/s/${suffix}-${versuffix}/-${versuffix}/' "$pc" >"${pc%-static-5.pc}-5.pc"
    rm "$pc"
  done
}

build_ogg() {
  local src
  src=$(unpack ogg)
  cmake_build "$src" -DINSTALL_DOCS=OFF -DBUILD_TESTING=OFF
}

# No hardening: WebAssembly keeps return addresses out of the memory a buffer
# can overrun, and Emscripten's C library has no _FORTIFY_SOURCE checks.
build_flac() {
  local src
  src=$(unpack flac)
  cmake_build "$src" -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF \
    -DBUILD_TESTING=OFF -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF -DWITH_OGG=ON \
    -DWITH_FORTIFY_SOURCE=OFF -DWITH_STACK_PROTECTOR=OFF
}

build_vorbis() {
  local src
  src=$(unpack vorbis)
  cmake_build "$src"
}

# Its CMake misses a file in this release (opus_buildtype.cmake); its configure
# serves. No x86 intrinsics or run-time CPU detection in WebAssembly, and no
# stack protector (as FLAC's hardening).
build_opus() {
  local src
  src=$(unpack opus)
  configure_build "$src" --disable-doc --disable-extra-programs --disable-asm \
    --disable-intrinsics --disable-rtcd --disable-stack-protector
}

build_sndfile() {
  local src
  src=$(unpack sndfile)
  cmake_build "$src" -DENABLE_EXTERNAL_LIBS=ON -DENABLE_MPEG=OFF -DBUILD_PROGRAMS=OFF \
    -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DBUILD_REGTEST=OFF -DENABLE_CPACK=OFF \
    -DINSTALL_MANPAGES=OFF
}

recipe_helpers=(unpack allegro_generated_files prefix_only cmake_build configure_build)

# What every library's build depends on besides its own source and recipe.
toolchain_id() {
  emcc --version | sed -n 1p # all of it read: emcc fails on a pipe closed early
  cmake --version | head -n 1
  ninja --version
  # Debian's versions of Emscripten and of what it runs, which the lines
  # above do not tell apart.
  dpkg-query -W -f '${Package} ${Version}\n' emscripten clang-14 lld-14 llvm-14 binaryen \
    nodejs 2>/dev/null || true
  echo "$emscripten_node NODE_OPTIONS=${NODE_OPTIONS:-} NODE_PATH=${NODE_PATH:-}"
  echo "$deps"
  declare -f "${recipe_helpers[@]}"
}

stage_deps() {
  build_deps "${libraries[@]}"
}

# ---- check -------------------------------------------------------------------------

stage_check() {
  bash tests/web/prefix_check.sh "$deps" "$out/check"
}

stage_tools
stage_sources
stage_deps
if [ "$deps_only" = true ]; then
  echo "Dependencies are ready (--deps-only)."
  exit 0
fi
stage_check
