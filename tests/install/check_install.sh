#!/usr/bin/env bash
# The libraries as other people's programs meet them once installed.
#
#   check_install.sh prepare SOURCE_DIR WORK_DIR
#     Builds the Debian packages with scripts/build-deb.sh (prefix /usr,
#     Debian's multiarch libdir, the distribution's hardening flags), has
#     lintian check them, and installs the same build with DESTDIR: the two
#     packages hold the installation's files between them, each file in one.
#     Both are unpacked with dpkg-deb -x. Against both trees it builds outside programs
#     with pkg-config and with find_package, each library's package also alone
#     with pkg-config seeing nothing of what the other library stands on, and
#     the guide's first program as its first page builds it. A
#     second, library-only build for a prefix of its own gives a program whose
#     font can only come from the folder compiled into the library.
#   check_install.sh run WORK_DIR        (needs an X display)
#     Runs the text program from other working directories and other places,
#     checking where initfont finds its font: data/ under the working
#     directory, data/ beside the program, the installation's data folder seen
#     from the program's place, and the folder compiled in.
set -euo pipefail
multiarch=$(gcc -print-multiarch)

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# ---- prepare ------------------------------------------------------------------

# The libraries alone, as the README builds them to install (the preset libs).
build_libraries() { # DIR PREFIX
  cmake -S "$src" --preset libs -B "$1" -DCMAKE_INSTALL_PREFIX="$2" >/dev/null
  cmake --build "$1" -j2 --target graphics_lib tonex_lib >/dev/null
}

expect_installed() { # ROOT
  local f
  for f in usr/include/graphics_lib.h usr/include/tonex_lib.h \
    "usr/lib/$multiarch/libgraphics_lib.a" "usr/lib/$multiarch/libtonex_lib.a" \
    "usr/lib/$multiarch/pkgconfig/graphics_lib.pc" "usr/lib/$multiarch/pkgconfig/tonex_lib.pc" \
    "usr/lib/$multiarch/cmake/graphics_lib/graphics_libConfig.cmake" \
    "usr/lib/$multiarch/cmake/tonex_lib/tonex_libConfig.cmake" \
    usr/share/graphics_lib/fixed_font.tga usr/games/bastiona usr/share/man/man6/bastiona.6 \
    usr/share/man/man3/graphics_lib.3 usr/share/man/man3/tonex_lib.3 \
    usr/share/doc/bastiona/copyright usr/share/doc/bastiona-dev/copyright \
    usr/share/doc/bastiona-dev/examples/shapes.cpp usr/share/doc/bastiona-dev/guide/index.html \
    usr/share/doc/bastiona-dev/guide/images/circle.png; do
    [ -f "$1/$f" ] || fail "$1 lacks $f"
  done
}

# The files of a package, as its tree shows them (./usr/...), sorted.
package_files() { # PACKAGE
  dpkg-deb -c "$1" | awk '$1 !~ /^d/ { print $6 }' | sort
}

# Lintian finds nothing in the packages, not even at the level of
# information: the hardening tags (hardening-no-bindnow,
# hardening-no-fortify-functions, ...) and unstripped binaries are reported
# there. Overrides hold only for the deliberate misspellings of messages.
lint() { # PACKAGE...
  local said status=0
  said=$(lintian --display-info --fail-on error,warning,info "$@" 2>&1) || status=$?
  said=$(grep -v '^running with root privileges' <<<"$said" || true)
  if [ "$status" -ne 0 ] || [ -n "$said" ]; then
    fail "lintian on $*: status $status
$said"
  fi
}

# Every pkg-config module the installed libraries require, and PortMidi's
# header, come from a package that bastiona-dev depends on.
check_dev_depends() { # PACKAGE PC_DIR
  local depends module owner file
  depends=$(dpkg-deb -f "$1" Depends)
  for module in $(PKG_CONFIG_PATH=$2 pkg-config --print-requires graphics_lib tonex_lib |
    awk '{ print $1 }') portmidi.h; do
    if [ "$module" = portmidi.h ]; then
      file=$(echo '#include <portmidi.h>' | g++ -E -x c++ - | awk -F'"' '/portmidi\.h"/ && !f { print $2; f = 1 }')
    else
      file=$(pkg-config --variable=pcfiledir "$module")/$module.pc
    fi
    owner=$(dpkg-query -S "$(realpath "$file")")
    owner=${owner%%:*}
    [[ ", $depends," == *", $owner,"* ]] ||
      fail "bastiona-dev does not depend on $owner, which provides $module"
  done
}

# A folder of the system's pkg-config files, less those whose names match.
pc_folder_without() { # DIR PATTERN...
  local dir=$1 d f name pattern
  shift
  mkdir -p "$dir"
  for d in $(pkg-config --variable pc_path pkg-config | tr : ' '); do
    for f in "$d"/*.pc; do
      [ -e "$f" ] || continue
      name=$(basename "$f" .pc)
      for pattern in "$@"; do
        # shellcheck disable=SC2053
        [[ $name == $pattern ]] && continue 2
      done
      ln -sf "$f" "$dir/"
    done
  done
}

# Compiles SOURCE into OUT with the flags pkg-config gives for the packages
# named, looked for in PC_DIR first.
compile() { # PC_DIR OUT SOURCE PACKAGE...
  local pc=$1 out=$2 source=$3 flags
  shift 3
  flags=$(PKG_CONFIG_PATH=$pc pkg-config --cflags --libs "$@")
  # shellcheck disable=SC2086
  g++ -std=c++17 -Wall -Wextra -Werror -o "$out" "$source" $flags
}

# Outside programs against the tree under ROOT, into OUT.
build_outside() { # ROOT OUT
  local usr=$1/usr out=$2 lib
  local pc=$usr/lib/$multiarch/pkgconfig
  mkdir -p "$out"
  compile "$pc" "$out/outside_pc" "$outside/outside.cpp" graphics_lib tonex_lib
  "$out/outside_pc"
  compile "$pc" "$out/outside_text" "$outside/outside_text.cpp" graphics_lib

  cmake -S "$outside" -B "$out/cmake" -DCMAKE_PREFIX_PATH="$usr" >/dev/null
  cmake --build "$out/cmake" >/dev/null
  "$out/cmake/outside"

  # The guide's first program, built the two ways its first page shows.
  compile "$pc" "$out/first_pc" "$first/first.cpp" graphics_lib
  cmake -S "$first" -B "$out/first_cmake" -DCMAKE_PREFIX_PATH="$usr" >/dev/null
  cmake --build "$out/first_cmake" >/dev/null

  for lib in graphics_lib tonex_lib; do
    PKG_CONFIG_LIBDIR=$work/pc_without_$lib-others cmake -S "$outside/single" -B "$out/$lib" \
      -DLIB=$lib -DCMAKE_PREFIX_PATH="$usr" >/dev/null ||
      fail "find_package($lib) needs what only the other library stands on"
    cmake --build "$out/$lib" >/dev/null
    "$out/$lib/single" >/dev/null
  done
}

prepare() {
  rm -rf "$work"
  mkdir -p "$work"
  local build=$work/build root=$work/root deb=$work/deb unpacked=$work/unpacked game dev
  pc_folder_without "$work/pc_without_graphics_lib-others" 'portaudio*' 'sndfile'
  pc_folder_without "$work/pc_without_tonex_lib-others" 'allegro*'

  echo "== the Debian packages"
  bash "$src/scripts/build-deb.sh" "$build" "$deb" >/dev/null
  game=$(ls "$deb"/bastiona_*.deb)
  dev=$(ls "$deb"/bastiona-dev_*.deb)
  dpkg-deb -f "$game" Package Version Section Depends
  dpkg-deb -f "$dev" Package Version Section Depends
  lint "$game" "$dev"
  [ "$(dpkg-deb -f "$game" Section)" = games ] || fail "bastiona is not in the section games"
  dpkg-deb -f "$game" Depends | grep -q libc6 || fail "the game is packed without its libraries"

  echo "== the same build installed for /usr with DESTDIR"
  DESTDIR=$root cmake --install "$build" >/dev/null
  expect_installed "$root"
  # Between them the packages hold the installation's files, each in one
  # package; the manual pages compressed, as Debian wants them, and the
  # game's lintian overrides besides.
  package_files "$game" >"$work/game.files"
  package_files "$dev" >"$work/dev.files"
  [ -z "$(comm -12 "$work/game.files" "$work/dev.files")" ] ||
    fail "files in both packages: $(comm -12 "$work/game.files" "$work/dev.files")"
  diff <(cd "$root" && find . -type f | sed -E '/\/share\/man\//{/\.gz$/!s/$/.gz/}' | sort) \
    <(sort "$work/game.files" "$work/dev.files" | grep -vx './usr/share/lintian/overrides/bastiona') ||
    fail "the packages hold other files than the installation"
  grep -qx './usr/games/bastiona' "$work/game.files" || fail "bastiona lacks the game"
  grep -qx './usr/share/lintian/overrides/bastiona' "$work/game.files" ||
    fail "bastiona lacks its lintian overrides"

  dpkg-deb -x "$game" "$unpacked"
  dpkg-deb -x "$dev" "$unpacked"
  check_dev_depends "$dev" "$unpacked/usr/lib/$multiarch/pkgconfig"

  echo "== outside programs against the installation and the unpacked package"
  build_outside "$root" "$work/programs_root"
  build_outside "$unpacked" "$work/programs_deb"
  # Without what it stands on, a package is not found, and says what to install.
  local said
  said=$(PKG_CONFIG_LIBDIR=$work/pc_without_graphics_lib-others cmake -S "$outside/single" \
    -B "$work/programs_root/unfound" -DLIB=tonex_lib -DCMAKE_PREFIX_PATH="$root/usr" 2>&1) &&
    fail "find_package(tonex_lib) succeeded without PortAudio, libsndfile and ALSA"
  grep -q "tonex_lib needs PortAudio, libsndfile and ALSA" <<<"$said" ||
    fail "find_package(tonex_lib) without PortAudio said: $said"

  echo "== a library-only build for a prefix of its own"
  build_libraries "$work/build_prefix" "$work/prefix"
  cmake --install "$work/build_prefix" --component libraries >/dev/null
  compile "$work/prefix/lib/pkgconfig" "$work/programs_prefix_text" "$outside/outside_text.cpp" \
    graphics_lib

  # The places the run step starts the text program from.
  compile "" "$work/narrow_font" "$outside/narrow_font.cpp" allegro-5 allegro_image-5
  mkdir -p "$work/empty" "$work/cwd_font/data" "$work/beside/data" "$work/alone" \
    "$work/alone_prefix" "$work/tree_narrow/usr/bin" "$work/tree_narrow/usr/share/graphics_lib" \
    "$root/usr/bin" "$unpacked/usr/bin"
  "$work/narrow_font" "$work/narrow.tga"
  cp "$work/programs_root/outside_text" "$root/usr/bin/"
  cp "$work/programs_deb/outside_text" "$unpacked/usr/bin/"
  cp "$work/narrow.tga" "$work/cwd_font/data/fixed_font.tga"
  cp "$work/programs_root/outside_text" "$work/beside/"
  cp "$work/narrow.tga" "$work/beside/data/fixed_font.tga"
  cp "$work/programs_root/outside_text" "$work/tree_narrow/usr/bin/"
  cp "$work/narrow.tga" "$work/tree_narrow/usr/share/graphics_lib/fixed_font.tga"
  cp "$work/programs_root/outside_text" "$work/alone/"
  cp "$work/programs_prefix_text" "$work/alone_prefix/outside_text"
}

# ---- run ----------------------------------------------------------------------

# Runs PROGRAM from the working directory CWD and checks the font width it found.
draws_with() { # WIDTH CWD PROGRAM WHAT
  local out status=0
  out=$(cd "$2" && "$3") || status=$?
  [ "$status" -eq 0 ] || fail "$4: exit status $status ($out)"
  [ "$out" = "glyph width $1, text drawn" ] || fail "$4: $out"
  echo "ok: $4"
}

run() {
  local status=0 out
  draws_with 8 "$work/empty" "$work/root/usr/bin/outside_text" \
    "installed with DESTDIR, run from another working directory"
  draws_with 8 "$work/empty" "$work/unpacked/usr/bin/outside_text" \
    "unpacked from the Debian package, run from another working directory"
  draws_with 3 "$work/cwd_font" "$work/root/usr/bin/outside_text" \
    "data/ under the working directory comes first"
  draws_with 3 "$work/empty" "$work/beside/outside_text" "data/ beside the program"
  draws_with 3 "$work/empty" "$work/tree_narrow/usr/bin/outside_text" \
    "the installation's data folder, seen from the program's place"
  draws_with 8 "$work/empty" "$work/alone_prefix/outside_text" \
    "the data folder compiled into the library"
  if [ -e /usr/share/graphics_lib/fixed_font.tga ]; then
    echo "skipped: no font anywhere (this machine has one in /usr/share/graphics_lib)"
  else
    out=$(cd "$work/empty" && "$work/alone/outside_text") || status=$?
    [ "$status" -eq 1 ] || fail "no font anywhere: exit status $status"
    [ "$out" = $'\nFailed to load fixed_font.tga\n\nYou must be running programs with outtextxy outside Code::Blocks IDE\nouttextxy requires predefined fonts. You need to copy the data folder\ninto the folder where your .exe file is' ] ||
      fail "no font anywhere: $out"
    echo "ok: no font anywhere ends with status 1 and the advice"
  fi
}

case ${1:-} in
prepare)
  src=$(realpath "$2") work=$(realpath -m "$3") outside=$src/tests/install/outside
  first=$src/docs/guide/examples/first
  prepare
  ;;
run)
  work=$(realpath -m "$2")
  run
  ;;
*)
  echo "usage: $0 prepare SOURCE_DIR WORK_DIR | run WORK_DIR" >&2
  exit 2
  ;;
esac
