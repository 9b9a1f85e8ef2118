#!/usr/bin/env bash
# Installs the Debian packages that one command needs, or says which are missing.
# Usage: scripts/install-deps.sh play|package|test|windows|web
#   play     building and playing the game (the play command)
#   package  that, and building the Debian packages (scripts/build-deb.sh)
#   test     both, and what the tests, benchmarks, fuzzing and pictures need
#   windows  cross-building for Windows with MinGW-w64 and running the result
#            under Wine (scripts/build-windows.sh)
#   web      building for web browsers with Emscripten and running the result
#            in headless Chromium (scripts/build-web.sh)
# A package counts as present when what it provides is found (a program, a
# pkg-config module, a header, a file) or when dpkg has it installed. So on a
# machine that is not Debian, or where nothing can be installed (neither root
# nor sudo), it goes on when everything is there, and otherwise names the
# packages and stops. When everything is present it only checks, quickly.
set -euo pipefail

# Each entry: the Debian package, then how to find what it provides.
# What a program on the two libraries compiles against, in one list for each
# library: also read by CMake (cmake/DebianPackages.cmake), for the packages its
# messages name when something is missing and for the Depends of the
# bastiona-dev package. One entry a line, the package first; a line may take in
# another list whole.
pkg_config_packages=(
  "pkg-config        program pkg-config"
)
graphics_lib_packages=(
  "liballegro5-dev   module allegro-5 allegro_primitives-5 allegro_font-5"
  "liballegro-image5-dev module allegro_image-5"
  "libx11-dev        module x11"        # graphics_lib notices a lost X server
  "libpng-dev        module libpng"     # graphics_lib reads PNG files itself
)
tonex_lib_packages=(
  "libportmidi-dev   header portmidi.h porttime.h"
  "portaudio19-dev   module portaudio-2.0"
  "libsndfile1-dev   module sndfile"
  "libasound2-dev    module alsa"       # the sequencer: routing MIDI to a synthesizer
)
library_packages=(
  "${pkg_config_packages[@]}"
  "${graphics_lib_packages[@]}"
  "${tonex_lib_packages[@]}"
)
# Recommended by the Debian packages as well.
synthesizer_packages=(
  "fluidsynth        program fluidsynth"
  "timgm6mb-soundfont path /usr/share/sounds/sf2/default-GM.sf2 /usr/share/sounds/sf3/default-GM.sf3"
)
play_packages=(
  "build-essential   program g++ make"
  "cmake             program cmake"
  "${library_packages[@]}"
  "libgl1-mesa-dri   path /usr/lib/*/dri/swrast_dri.so /usr/lib*/dri/swrast_dri.so"
  # What makes the cues heard on Linux: a synthesizer, and a General MIDI
  # soundfont where any package providing one puts it.
  "${synthesizer_packages[@]}"
)
# Building the Debian packages: the distribution's build flags, the packages'
# dependencies.
package_packages=(
  "dpkg-dev          program dpkg-buildflags dpkg-shlibdeps"
  "file              program file"
  "pandoc            program pandoc"    # the guide's HTML pages
)
test_packages=(
  "libgtest-dev      module gtest gtest_main"
  "clang             program clang++"   # the fuzz target
  "libclang-rt-dev   fuzzer_runtime"
  "xvfb              program Xvfb xvfb-run"
  "xauth             program xauth"
  "x11-utils         program xprop xwininfo"
  "xdotool           program xdotool"   # real input for the tests
  "libxtst-dev       module xtst"
  "openbox           program openbox"   # desktop tests: window managers and a terminal
  "icewm             program icewm"
  "metacity          program metacity" # focuses a clicked window, whatever its hints
  "sway              program sway"     # a Wayland desktop: compositor, terminal, keys
  "xwayland          program Xwayland"
  "foot              program foot"
  "wtype             program wtype"
  "xterm             program xterm"
  "alsa-utils        program aplay"
  "sox               program sox"       # audio tests, fuzz seeds, benchmarks
  "x11-apps          program xwd"       # window pictures for docs/
  "netpbm            program xwdtopnm pnmtopng"
  "xfonts-base       path /usr/share/fonts/X11/misc/8x13.pcf.gz" # the source of data/fixed_font.tga
  "groff-base        program groff"     # the manual page
  "lintian           program lintian"   # the Debian packages
  "stress-ng         program stress-ng" # a busy machine for the tests
  "ccache            program ccache"    # the test command's builds, cached outside the clone
  "clang-format      program clang-format" # the style check (scripts/check-style.sh)
  "shellcheck        program shellcheck"
  "python3           program python3"   # the soak run drives the game; the guide's checks
  "chromium          program chromium"  # the guide's HTML pages in a real browser
  # The sequencer and a synthesizer in a virtual machine (tests/vm): the
  # emulator, the initramfs' shell and tools; the kernel itself is
  # fetched with apt-get download, never installed.
  "qemu-system-x86   program qemu-system-x86_64"
  "busybox-static    static_program busybox"
  # The waits the tests read from /proc, checked for arm64: cross-built, and
  # run under user-mode emulation (tests/cross).
  "g++-aarch64-linux-gnu program aarch64-linux-gnu-g++"
  "qemu-user         program qemu-aarch64"
)
windows_packages=(
  "cmake             program cmake"
  "make              program make"
  "pkg-config        program pkg-config"
  "gcc-mingw-w64-x86-64-posix program x86_64-w64-mingw32-gcc-posix"
  "g++-mingw-w64-x86-64-posix program x86_64-w64-mingw32-g++-posix"
  # The zip's programs are also built with the win32-threads compilers, the
  # default of many MinGW-w64 distributions.
  "gcc-mingw-w64-x86-64-win32 program x86_64-w64-mingw32-gcc-win32"
  "g++-mingw-w64-x86-64-win32 program x86_64-w64-mingw32-g++-win32"
  "mingw-w64-tools   program x86_64-w64-mingw32-pkg-config x86_64-w64-mingw32-widl"
  "autoconf          program autoconf autoreconf" # Opus, and the other codecs' configure
  "automake          program automake aclocal"
  "libtool           program libtoolize"
  "python3           program python3"   # Allegro's generators
  "xz-utils          program xz"        # the .tar.xz sources
  "wine              program wine"
  "wine64            path /usr/lib/wine/wine64"
  # What Wine loads from the host, recommended by Debian rather than required:
  # OpenGL drawing and the X11 driver's extensions.
  "libgl1            path /usr/lib/*/libGL.so.1"
  "libgl1-mesa-dri   path /usr/lib/*/dri/swrast_dri.so /usr/lib*/dri/swrast_dri.so"
  "libxrandr2        path /usr/lib/*/libXrandr.so.2"
  "libxrender1       path /usr/lib/*/libXrender.so.1"
  "libxi6            path /usr/lib/*/libXi.so.6"
  "libxcursor1       path /usr/lib/*/libXcursor.so.1"
  "libxinerama1      path /usr/lib/*/libXinerama.so.1"
  "libxcomposite1    path /usr/lib/*/libXcomposite.so.1"
  "libxxf86vm1       path /usr/lib/*/libXxf86vm.so.1"
  "libxfixes3        path /usr/lib/*/libXfixes.so.3"
  "xvfb              program Xvfb xvfb-run"
  "xauth             program xauth"
  "zip               program zip"       # the package a Windows user unpacks
  "pandoc            program pandoc"    # the guide's HTML pages in the zip
  "unzip             program unzip"     # ... and unpacks again in its test
  "tmux              program tmux"      # console programs under Wine are read as a screen
  # The tests under Wine: GoogleTest's sources for the cross compilers, the
  # X keysyms that name keys, real input through the X server.
  "googletest        path /usr/src/googletest/googletest/CMakeLists.txt"
  "x11proto-dev      path /usr/include/X11/keysymdef.h"
  "xdotool           program xdotool"
  # The game on a desktop of its own: in a console window, or in a terminal.
  "openbox           program openbox"
  "xterm             program xterm"
  "x11-utils         program xprop xwininfo"
)
# Debian's Emscripten, whose own ports cannot be used (its cache is frozen, and
# they download): SDL2 and the rest are built from source.
web_packages=(
  "emscripten        program emcc em++ emcmake emconfigure emmake"
  "cmake             program cmake"
  "ninja-build       program ninja"
  "make              program make"      # Opus's configure
  "pkg-config        program pkg-config"
  "python3           program python3"   # Allegro's generators; the pages' server
  "xz-utils          program xz"        # the .tar.xz sources
  "bzip2             program bzip2"     # ... and zlib's .tar.bz2
  "gzip              program gzip"      # the programs' sizes as a server sends them
  "chromium          program chromium"  # the programs run in a real browser
  "netpbm            program pngtopnm"  # ... and its screenshots read as pixels
)

# ---- Checks ---------------------------------------------------------------------

program() {
  local name
  for name in "$@"; do command -v "$name" >/dev/null || return 1; done
}
module() {
  command -v pkg-config >/dev/null && pkg-config --exists "$@"
}
header() {
  local name
  for name in "$@"; do
    echo "#include <$name>" | "${CXX:-c++}" -E -x c++ - >/dev/null 2>&1 || return 1
  done
}
path() { # any of the patterns
  local pattern
  for pattern in "$@"; do compgen -G "$pattern" >/dev/null && return 0; done
  return 1
}
static_program() { # found, and linked statically
  local found
  found=$(command -v "$1") && ! ldd "$found" >/dev/null 2>&1
}
fuzzer_runtime() {
  command -v clang++ >/dev/null &&
    [ -f "$(clang++ -print-file-name="libclang_rt.fuzzer-$(uname -m).a")" ]
}
installed() { # by dpkg, where there is one
  command -v dpkg-query >/dev/null &&
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

# ---- Which list -------------------------------------------------------------------

case ${1:-} in
play) wanted=("${play_packages[@]}"); purpose="building and playing the game" ;;
package) wanted=("${play_packages[@]}" "${package_packages[@]}"); purpose="building the packages" ;;
test)
  wanted=("${play_packages[@]}" "${package_packages[@]}" "${test_packages[@]}")
  purpose="building and testing"
  ;;
windows) wanted=("${windows_packages[@]}"); purpose="the Windows build" ;;
web) wanted=("${web_packages[@]}"); purpose="the web build" ;;
*)
  echo "usage: $0 play|package|test|windows|web" >&2
  exit 2
  ;;
esac

missing=()
for entry in "${wanted[@]}"; do
  read -r -a words <<<"$entry" # package, check, what it looks for
  "${words[1]}" "${words[@]:2}" >/dev/null 2>&1 || installed "${words[0]}" || missing+=("${words[0]}")
done
[ ${#missing[@]} -eq 0 ] && exit 0

# ---- Installing, or saying what is missing ------------------------------------------

cannot_install() {
  echo "$1" >&2
  echo "Install these packages for $purpose (Debian names), then run the command again:" >&2
  echo "  ${missing[*]}" >&2
  exit 1
}

if [ ! -r /etc/debian_version ] || ! command -v apt-get >/dev/null; then
  cannot_install "This machine is not Debian (no apt-get), so nothing is installed here."
fi
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || cannot_install "Installing needs root or sudo, and neither is here."
  sudo_cmd=(sudo)
fi
echo "Installing the packages for $purpose: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
