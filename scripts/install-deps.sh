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

# The packages, and how to see that each is there, are the lines of
# dependencies.txt: those of the sets each command takes.
data=$(cd "$(dirname "$0")/.." && pwd)/dependencies.txt

# The entries of the sets given, one a line: the package, the kind of check,
# and what it looks for.
entries_of() { # SET...
  local set package found
  while read -r set package found _; do
    [[ " $* " == *" $set "* ]] || continue
    printf '%s %s %s\n' "$package" "${found%%:*}" "${found#*:}"
  done < <(sed 's/#.*//' "$data") | tr ',' ' '
}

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

# Building and playing takes what a program on the libraries compiles against,
# and what makes the cues heard on Linux.
play_sets=(pkg_config graphics_lib tonex_lib synthesizer play)
case ${1:-} in
play) sets=("${play_sets[@]}"); purpose="building and playing the game" ;;
package) sets=("${play_sets[@]}" package); purpose="building the packages" ;;
test) sets=("${play_sets[@]}" package test); purpose="building and testing" ;;
windows) sets=(windows); purpose="the Windows build" ;;
web) sets=(web); purpose="the web build" ;;
*)
  echo "usage: $0 play|package|test|windows|web" >&2
  exit 2
  ;;
esac

missing=()
while read -r package check names; do
  [[ " ${missing[*]} " == *" $package "* ]] && continue
  # shellcheck disable=SC2086 # the names are words
  "$check" $names >/dev/null 2>&1 || installed "$package" || missing+=("$package")
done < <(entries_of "${sets[@]}")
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
