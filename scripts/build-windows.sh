#!/usr/bin/env bash
# Cross-builds the project for 64-bit Windows with MinGW-w64 (posix threads),
# on Debian, in build-windows/. Stages:
#   tools    the Debian packages (scripts/install-deps.sh windows)
#   sources  the libraries' source tarballs: from a folder, each checked
#            against its SHA256SUMS (the one given; else shared/vendor/
#            windows-sources beside the repository, or beside the one it was
#            cloned from, where there is one); without one, with apt-get source
#            (scripts/deps.sh)
#   deps     Allegro 5 (OpenGL; primitives, font and image addons), PortMidi,
#            PortAudio, libsndfile with FLAC, Ogg/Vorbis and Opus, as DLLs and
#            as static libraries, built once into the machine's cache
#            (~/.cache/bastiona/windows-deps, linked as build-windows/deps;
#            scripts/deps.sh) and rebuilt only when a library's source, the
#            way it is built or the toolchain changes
#   wine     the Wine prefix that scripts/wine-run.sh runs the programs in
#   project  the project, configured with cmake/mingw-w64.cmake (the preset
#            windows, given the dependencies' folder by its real path)
#   zip      the folder a Windows user unpacks: the game, the libraries with
#            their package files and all they link, the examples, a README
# Usage: scripts/build-windows.sh [--sources DIR] [--deps-only]
#   --sources DIR  take the tarballs from DIR (also BASTIONA_WINDOWS_SOURCES)
#   --deps-only    stop once the dependencies and the Wine prefix are ready
#   BASTIONA_CACHE the machine's cache of dependencies (see scripts/deps.sh)
# The build_* functions are called by name (build_cached):
# shellcheck disable=SC2317
set -euo pipefail
shopt -s inherit_errexit

usage() {
  echo "usage: $0 [--sources DIR] [--deps-only]" >&2
  exit 2
}

sources_dir=${BASTIONA_WINDOWS_SOURCES:-}
deps_only=false
while [ $# -gt 0 ]; do
  case $1 in
  --sources)
    [ $# -ge 2 ] || usage
    sources_dir=$2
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
if [ -n "$sources_dir" ]; then
  given=$sources_dir
  sources_dir=$(cd "$given" 2>/dev/null && pwd) ||
    { echo "build-windows: no folder of sources at $given" >&2 && exit 1; }
fi

cd "$(dirname "$0")/.."
root=$PWD
name=build-windows
out=$root/build-windows
# shellcheck source=scripts/deps.sh
source scripts/deps.sh
[ -n "$sources_dir" ] || sources_dir=$(vendor_folder windows-sources) || true
source_folders=()
[ -z "$sources_dir" ] || source_folders=("$sources_dir")
use_prefix windows-deps
toolchain=$root/cmake/mingw-w64.cmake
host=x86_64-w64-mingw32
cc=$host-gcc-posix
cxx=$host-g++-posix
jobs=$(nproc)

# ---- tools ---------------------------------------------------------------------

stage_tools() {
  bash scripts/install-deps.sh windows
}

# ---- sources -------------------------------------------------------------------

# In build order; each with its Debian source package, and what it links to.
libraries=(ogg flac vorbis opus sndfile portaudio portmidi allegro)
declare -A source_package=(
  [ogg]=libogg [flac]=flac [vorbis]=libvorbis [opus]=opus [sndfile]=libsndfile
  [portaudio]=portaudio19 [portmidi]=portmidi [allegro]=allegro5
)
declare -A uses=([flac]="ogg" [vorbis]="ogg" [sndfile]="ogg flac vorbis opus")

# ---- deps: how each library is built -----------------------------------------------
# Every function of this part is in the cache key of what it builds, with the
# helpers of scripts/deps.sh that it calls.

# configure SRC [options...]: a static library, built in the tree.
configure() {
  local src=$1
  shift
  (
    cd "$src"
    ./configure --host="$host" --prefix="$deps" --disable-shared --enable-static \
      CC="$cc" CXX="$cxx" CFLAGS="-O2" PKG_CONFIG_LIBDIR="$deps/lib/pkgconfig" PKG_CONFIG_PATH= "$@"
  )
}

# make_install SRC [FOLDER...]: builds and installs those folders of the tree
# (all of it by default).
make_install() {
  local src=$1 folder
  shift
  for folder in "${@:-.}"; do
    make -C "$src/$folder" -j"$jobs"
    make -C "$src/$folder" install
  done
}

# cmake_tree SRC TREE [cmake options...]: configured and built in TREE, with
# the project's toolchain file, which finds what is already in the prefix.
cmake_tree() {
  local src=$1 tree=$2
  shift 2
  cmake -S "$src" -B "$tree" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DBASTIONA_WINDOWS_DEPS="$deps" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$deps" "$@"
  cmake --build "$tree" -j"$jobs"
}

# cmake_build SRC [cmake options...]: built in SRC/build and installed.
cmake_build() {
  cmake_tree "$1" "$1/build" "${@:2}"
  cmake --install "$1/build"
}

build_ogg() {
  local src
  src=$(unpack ogg)
  configure "$src"
  make_install "$src"
}

build_flac() {
  local src
  src=$(unpack flac)
  configure "$src" --disable-cpplibs --disable-programs --disable-examples \
    --disable-doxygen-docs --disable-oggtest
  make_install "$src" src/libFLAC include # not its test programs
  # Its hardening (stack protector, _FORTIFY_SOURCE) calls into GCC's libssp,
  # which a program linked whole with the static library needs.
  sed -i 's/^Libs.private:.*/& -lssp/' "$deps/lib/pkgconfig/flac.pc"
}

build_vorbis() {
  local src
  src=$(unpack vorbis)
  configure "$src" --disable-docs --disable-examples --disable-oggtest
  make_install "$src"
}

build_opus() {
  local src
  src=$(unpack opus)
  configure "$src" --disable-doc --disable-extra-programs
  make_install "$src"
  sed -i 's/^Libs.private:.*/& -lssp/' "$deps/lib/pkgconfig/opus.pc" # as FLAC's
}

# One DLL with the codecs inside; FLAC's headers then must not ask for its DLL.
# The codecs' hardening (stack protector, _FORTIFY_SOURCE) calls into GCC's
# libssp, linked in whole after everything else (CMake's MinGW default follows).
# Its build makes one kind of library at a time: the static one, for programs
# linked whole, comes from a second tree.
build_sndfile() {
  local src options
  src=$(unpack sndfile)
  options=(-DENABLE_EXTERNAL_LIBS=ON -DENABLE_MPEG=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF
    -DBUILD_TESTING=OFF -DENABLE_CPACK=OFF -DINSTALL_MANPAGES=OFF -DCMAKE_C_FLAGS=-DFLAC__NO_DLL)
  cmake_build "$src" -DBUILD_SHARED_LIBS=ON -DENABLE_COMPATIBLE_LIBSNDFILE_NAME=ON "${options[@]}" \
    -DCMAKE_C_STANDARD_LIBRARIES="-l:libssp.a -lkernel32 -luser32 -lgdi32 -lwinspool -lshell32 -lole32 -loleaut32 -luuid -lcomdlg32 -ladvapi32"
  cmake_tree "$src" "$src/build-static" -DBUILD_SHARED_LIBS=OFF "${options[@]}"
  cp "$src/build-static/libsndfile.a" "$deps/lib/"
}

# Its CMake looks for the DirectX SDK, which the MinGW sysroot stands in for;
# the DirectSound code calls COM through the C macros. Its CMake installs the
# DLL beside the import library: it belongs in bin. It builds the static
# library too, and installs only the DLL.
build_portaudio() {
  local src sysroot=/usr/$host
  src=$(unpack portaudio)
  cmake_build "$src" -DDXSDK_ROOT_DIR="$sysroot" \
    -DDXSDK_INCLUDE_DIR="$sysroot/include" -DDXSDK_DSOUND_LIBRARY="$sysroot/lib/libdsound.a" \
    -DPA_USE_DS=ON -DCMAKE_C_FLAGS=-DCOBJMACROS
  mkdir -p "$deps/bin"
  mv "$deps"/lib/*portaudio*.dll "$deps/bin/"
  cp "$src/build/libportaudio_static.a" "$deps/lib/libportaudio.a"
  # What the static library needs, which its package file does not say.
  echo "Libs.private: -lwinmm -ldsound -lsetupapi -lole32 -luuid" >>"$deps/lib/pkgconfig/portaudio-2.0.pc"
}

# Its CMake is made for Visual Studio and Java; the Windows sources compile as
# they are, once, into one DLL and one static library, each with PortTime
# inside.
build_portmidi() {
  local src file objects=()
  src=$(unpack portmidi)
  mkdir -p "$deps/bin" "$deps/lib" "$deps/include" "$src/objects"
  for file in "$src"/pm_common/{portmidi,pmutil}.c "$src"/pm_win/{pmwin,pmwinmm}.c \
    "$src"/porttime/{porttime,ptwinmm}.c; do
    objects+=("$src/objects/$(basename "$file" .c).o")
    "$cc" -O2 -c -I"$src/pm_common" -I"$src/porttime" -I"$src/pm_win" "$file" -o "${objects[-1]}"
  done
  "$cc" -shared -o "$deps/bin/portmidi.dll" -Wl,--out-implib,"$deps/lib/libportmidi.dll.a" \
    "${objects[@]}" -lwinmm
  "$host-ar" rcs "$deps/lib/libportmidi.a" "${objects[@]}"
  cp "$src/pm_common/portmidi.h" "$src/porttime/porttime.h" "$deps/include/"
}

# The generated files that Debian's repack leaves out come back
# (allegro_generated_files), but for the precompiled Direct3D shaders, which
# only the Direct3D driver uses, and it is off (OpenGL only); the primitives
# addon still lists the file on Windows, so an empty one stands in. Its build
# makes one kind of library at a time: the static libraries (named *-static)
# first, then the DLLs, whose package files are installed last and then serve
# both.
build_allegro() {
  local src options
  src=$(unpack allegro)
  allegro_generated_files "$src"
  : >"$src/addons/primitives/directx_shaders.cpp"
  options=(-DWANT_D3D=off -DWANT_SHADERS_D3D=off -DWANT_OPENGL=on
    -DWANT_PRIMITIVES=on -DWANT_FONT=on -DWANT_IMAGE=on -DWANT_NATIVE_IMAGE_LOADER=on
    -DWANT_IMAGE_JPG=off -DWANT_IMAGE_PNG=off -DWANT_IMAGE_WEBP=off -DWANT_IMAGE_FREEIMAGE=off
    -DWANT_TTF=off -DWANT_AUDIO=off -DWANT_ACODEC=off -DWANT_COLOR=off -DWANT_MEMFILE=off
    -DWANT_PHYSFS=off -DWANT_NATIVE_DIALOG=off -DWANT_VIDEO=off -DWANT_DOCS=off
    -DWANT_EXAMPLES=off -DWANT_DEMO=off -DWANT_TESTS=off -DWANT_POPUP_EXAMPLES=off)
  cmake_tree "$src" "$src/build-static" -DSHARED=off "${options[@]}"
  cmake --install "$src/build-static"
  cmake_build "$src" -DSHARED=on "${options[@]}"
  # The static libraries under the names a MinGW linker takes with -static
  # (liballegro.a beside the DLL's liballegro.dll.a), and what they need in
  # the Libs.private of the DLLs' package files: one package file serves a
  # program linked either way.
  local archive pc private
  for archive in "$deps"/lib/liballegro*-static.a; do
    mv "$archive" "${archive%-static.a}.a"
  done
  for pc in "$deps"/lib/pkgconfig/allegro*-static-5.pc; do
    private=$(sed -n 's/^Libs.private: *//p' "$pc")
    sed -i "s|^Libs.private:.*|Libs.private: $private|" "${pc%-static-5.pc}-5.pc"
    rm "$pc"
  done
}

# The compiler's own DLLs, beside the others, for Wine and for the zip.
build_runtime() {
  local name
  mkdir -p "$deps/bin"
  for name in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
    cp "$("$cxx" -print-file-name="$name")" "$deps/bin/"
  done
}

recipe_helpers=(unpack allegro_generated_files configure make_install cmake_tree cmake_build)

# ---- deps: the cache ---------------------------------------------------------------

# What every library's build depends on besides its own source and recipe.
toolchain_id() {
  "$cc" --version | head -n 1
  "$cxx" --version | head -n 1
  cmake --version | head -n 1
  # Debian's versions of the compilers, binutils and MinGW's headers and
  # runtime, which the lines above do not tell apart.
  dpkg-query -W -f '${Package} ${Version}\n' gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix \
    binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev 2>/dev/null || true
  sha256sum <"$toolchain"
  echo "$deps"
  declare -f "${recipe_helpers[@]}"
}

stage_deps() {
  build_deps "${libraries[@]}" runtime
}

# ---- wine ------------------------------------------------------------------------

# Wine's server outlives the command by seconds: it is not given the prefix's
# lock to hold.
stage_wine() {
  bash scripts/wine-run.sh --prepare {prefix_lock}>&-
}

# ---- project -----------------------------------------------------------------------
# The game, the libraries, the examples, the tests (run by CTest under Wine) and
# the frame benchmark, in build-windows/project.

# The project's configuration keeps what pkg-config said of the dependencies
# (the installed CMake packages name their static libraries from it): when
# the dependencies have changed since, it starts afresh.
stage_project() {
  local log=$out/project.log started=$SECONDS deps_key
  echo "Building the project in $out/project"
  deps_key=$(cat "$deps"/stamps/* | sha256sum | cut -d' ' -f1)
  [ "$(cat "$out/project/.deps-key" 2>/dev/null)" = "$deps_key" ] || rm -f "$out/project/CMakeCache.txt"
  if ! { cmake --preset windows -DBASTIONA_WINDOWS_DEPS="$deps" &&
    echo "$deps_key" >"$out/project/.deps-key" &&
    cmake --build --preset windows -j"$jobs"; } >"$log" 2>&1; then
    tail -n 30 "$log" >&2
    fail "building the project failed (the whole log: $log)"
  fi
  echo "  built the project in $((SECONDS - started)) s"
}

# ---- zip ---------------------------------------------------------------------------
# What a Windows user unpacks: the game with every DLL it loads and the font
# beside it, the headers, the libraries a MinGW program links (against the
# DLLs, or whole with -static) with their pkg-config and CMake package files,
# the examples' sources, the licences, a README and the guide.

# The DLLs among those in the dependencies' bin folder that FILE loads, and
# those they load in turn. The system's own DLLs are not there.
needed_dlls() {
  local queue=("$1") seen=" " file name
  while [ ${#queue[@]} -gt 0 ]; do
    file=${queue[0]}
    queue=("${queue[@]:1}")
    while read -r name; do
      [ -f "$deps/bin/$name" ] || continue
      case $seen in *" $name "*) continue ;; esac
      seen+="$name "
      printf '%s\n' "$name"
      queue+=("$deps/bin/$name")
    done < <("$host-objdump" -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p')
  done
}

# The licence of each library whose code the zip's DLLs hold, from its source,
# and the compiler runtime's from Debian's copyright files.
copy_licences() {
  local dir=$1/licenses lib
  declare -A licence_file=(
    [ogg]=COPYING [flac]=COPYING.Xiph [vorbis]=COPYING [opus]=COPYING [sndfile]=COPYING
    [portaudio]=LICENSE.txt [portmidi]=license.txt [allegro]=LICENSE.txt
  )
  mkdir -p "$dir"
  for lib in "${libraries[@]}"; do
    tar -xOf "${tarball[$lib]}" --wildcards --no-wildcards-match-slash "*/${licence_file[$lib]}" \
      >"$dir/${source_package[$lib]}.txt"
  done
  cp /usr/share/doc/gcc-mingw-w64-base/copyright "$dir/gcc-runtime.txt"
  cp /usr/share/doc/mingw-w64-common/copyright "$dir/mingw-w64-winpthreads.txt"
}

# The pkg-config modules the two libraries stand on (dependencies.txt), with
# those they stand on in turn: libsndfile's codecs.
mapfile -t pc_modules < <(cross_modules windows)
pc_modules+=(flac ogg vorbis vorbisenc opus)

# The libraries as installed for a prefix of their own (headers, libraries,
# package files; on Windows no manual pages), and the package files of what
# they stand on, which then name their folders relative to themselves too.
copy_packages() {
  local stage=$1 installed=$out/zip/installed module
  cmake --install "$out/project" --component libraries --prefix "$installed" >/dev/null
  cp -r "$installed/include/." "$stage/include/"
  cp -r "$installed/lib/." "$stage/lib/"
  for module in "${pc_modules[@]}"; do
    sed "s|$deps|\${pcfiledir}/../..|g" "$deps/lib/pkgconfig/$module.pc" >"$stage/lib/pkgconfig/$module.pc"
  done
  ! grep -rlF -e "$deps" -e "$root" "$stage/lib/pkgconfig" "$stage/lib/cmake" ||
    fail "package files of the zip name folders of this machine"
}

# The libraries a program of the two links, as the package files name them:
# the import library of each DLL and the static libraries, each where the
# dependencies have one.
copy_libraries() {
  local stage=$1 flag file
  for flag in $(PKG_CONFIG_LIBDIR="$stage/lib/pkgconfig" PKG_CONFIG_PATH="" \
    pkg-config --static --libs-only-l graphics_lib tonex_lib); do
    for file in "$deps/lib/lib${flag#-l}.dll.a" "$deps/lib/lib${flag#-l}.a"; do
      [ ! -f "$file" ] || cp "$file" "$stage/lib/"
    done
  done
}

# A Windows text file: the same lines, each ending in CR LF.
windows_text() {
  sed 's/\r*$/\r/' "$1" >"$2"
}

stage_zip() {
  local version name stage dll header
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/project/CMakeCache.txt")
  name=bastiona-$version-windows-x64
  stage=$out/zip/$name
  rm -rf "$out/zip" "$out/$name.zip"
  mkdir -p "$stage"/{bin/data,include,lib,examples}

  cp "$out/project/src/bastiona.exe" "$stage/bin/"
  for dll in $(needed_dlls "$stage/bin/bastiona.exe"); do cp "$deps/bin/$dll" "$stage/bin/"; done
  "$host-strip" --strip-unneeded "$stage"/bin/*.exe "$stage"/bin/*.dll
  # initfont looks in data/ beside the program; the sprite example, in data/
  # under its working folder.
  cp data/fixed_font.tga data/sprite.tga "$stage/bin/data/"

  copy_packages "$stage"
  cp -r "$deps/include/allegro5" "$stage/include/"
  for header in portaudio.h portmidi.h porttime.h sndfile.h; do
    cp "$deps/include/$header" "$stage/include/"
  done
  copy_libraries "$stage"
  cp examples/*.cpp "$stage/examples/"

  windows_text LICENSE "$stage/LICENSE.txt"
  copy_licences "$stage"
  windows_text docs/windows-readme.txt "$stage/README.txt"
  cp -r "$out/project/guide" "$stage/doc" # the guide's HTML pages: doc\index.html

  (cd "$out/zip" && zip -q -X -r "$out/$name.zip" "$name")
  echo "Made $out/$name.zip ($(($(stat -c %s "$out/$name.zip") / 1024)) KiB)"
}

stage_tools
stage_sources
stage_deps
stage_wine
if [ "$deps_only" = true ]; then
  echo "Dependencies and the Wine prefix are ready (--deps-only)."
  exit 0
fi
stage_project
stage_zip
