#!/usr/bin/env bash
# Installs the Debian packages that building, playing and testing need.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

packages=(
  build-essential cmake pkg-config                  # the build
  clang libclang-rt-dev                             # the fuzz target and its runtime
  liballegro5-dev liballegro-image5-dev             # graphics_lib
  libportmidi-dev portaudio19-dev libsndfile1-dev   # tonex_lib
  libasound2-dev                                    # the game silences ALSA's own messages
  libgtest-dev                                      # the test suite
  xvfb xauth libgl1-mesa-dri                        # a virtual display with software GL
  x11-utils xdotool libx11-dev libxtst-dev          # real input for the tests
  alsa-utils sox                                    # audio tests, fuzz seeds, benchmarks
  x11-apps netpbm                                   # window pictures for docs/
  xfonts-base                                       # the source font of data/fixed_font.tga
  python3                                           # the soak run drives the game
  dpkg-dev file lintian                             # the Debian package and its checks
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
