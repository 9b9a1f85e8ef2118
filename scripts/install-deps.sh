#!/usr/bin/env bash
# Installs the Debian packages that one command needs, or says which are missing.
# Usage: scripts/install-deps.sh play|test
#   play  building and playing the game (the play command)
#   test  that, and what the tests, benchmarks, fuzzing and pictures need
# A package counts as present when what it provides is found (a program, a
# pkg-config module, a header, a file) or when dpkg has it installed. So on a
# machine that is not Debian, or where nothing can be installed (neither root
# nor sudo), it goes on when everything is there, and otherwise names the
# packages and stops. When everything is present it only checks, quickly.
set -euo pipefail

# Each entry: the Debian package, then how to find what it provides.
play_packages=(
  "build-essential   program g++ make"
  "cmake             program cmake"
  "pkg-config        program pkg-config"
  "liballegro5-dev   module allegro-5 allegro_primitives-5 allegro_font-5"
  "liballegro-image5-dev module allegro_image-5"
  "libportmidi-dev   header portmidi.h porttime.h"
  "portaudio19-dev   module portaudio-2.0"
  "libsndfile1-dev   module sndfile"
  "libasound2-dev    module alsa"       # PortAudio's link line names -lasound
  "libx11-dev        module x11"        # the game keeps the focus in the terminal
  "libgl1-mesa-dri   path /usr/lib/*/dri/swrast_dri.so /usr/lib*/dri/swrast_dri.so"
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
  "xterm             program xterm"
  "alsa-utils        program aplay"
  "sox               program sox"       # audio tests, fuzz seeds, benchmarks
  "x11-apps          program xwd"       # window pictures for docs/
  "netpbm            program xwdtopnm pnmtopng"
  "xfonts-base       path /usr/share/fonts/X11/misc/8x13.pcf.gz" # the source of data/fixed_font.tga
  "groff-base        program groff"     # the manual page
  "lintian           program lintian"   # the Debian package
  "dpkg-dev          program dpkg-architecture dpkg-shlibdeps"
  "fakeroot          program fakeroot"
  "stress-ng         program stress-ng" # a busy machine for the tests
  "python3           program python3"   # the soak run drives the game
  "file              program file"      # the Debian package's checks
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
test) wanted=("${play_packages[@]}" "${test_packages[@]}"); purpose="building and testing" ;;
*)
  echo "usage: $0 play|test" >&2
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
