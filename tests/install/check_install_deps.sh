#!/usr/bin/env bash
# The package installer where it cannot install: a machine without apt-get and
# dpkg (not Debian), or a user with neither root nor sudo. There it goes on
# when everything the command needs is present, and otherwise names exactly
# the missing packages and stops. Nothing is ever installed: no program here
# can install anything.
# Usage: check_install_deps.sh SOURCE_DIR
set -euo pipefail
shopt -s nullglob
# A folder of its own, which the user without root can reach too (the
# checkout may lie in one that only its owner can), with a copy of the script
# and of the list it reads.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/pkgconfig" "$work/scripts"
install_deps=$work/scripts/install-deps.sh
cp "$1/scripts/install-deps.sh" "$install_deps"
cp "$1/dependencies.txt" "$work/"
failed=0

# This machine's programs, as symbolic links, without the package tools.
ln -s /usr/local/bin/* "$work/bin/"
ln -s /usr/bin/* "$work/bin/" 2>/dev/null || true # the names of /usr/local/bin stay first
rm -f "$work/bin/"{apt,apt-get,dpkg,dpkg-query,sudo}
# This machine's pkg-config modules, likewise.
IFS=: read -r -a pc_dirs <<<"$(pkg-config --variable pc_path pkg-config)"
for dir in "${pc_dirs[@]}"; do
  for pc in "$dir"/*.pc; do
    [ -e "$work/pkgconfig/${pc##*/}" ] || ln -s "$pc" "$work/pkgconfig/"
  done
done

# installer PURPOSE [COMMAND...]: runs it (under the command, if any); sets
# status and said, everything it wrote.
installer() {
  local purpose=$1
  shift
  status=0
  said=$(PATH=$work/bin PKG_CONFIG_LIBDIR=$work/pkgconfig "$@" bash "$install_deps" "$purpose" 2>&1) ||
    status=$?
}

# expect CASE STATUS [LAST_LINE [TEXT...]]: the status; the last line said
# (the packages missing), and each text somewhere in what was said; with no
# last line, nothing said at all.
expect() {
  local case=$1 want=$2 text ok=1
  shift 2
  [ "$status" -eq "$want" ] || ok=0
  if [ $# -eq 0 ]; then
    [ -z "$said" ] || ok=0
  else
    [ "${said##*$'\n'}" = "$1" ] || ok=0
    for text in "${@:2}"; do [[ $said == *"$text"* ]] || ok=0; done
  fi
  [ $ok -eq 1 ] || { echo "FAILED: $case: status $status, said: $said"; failed=1; }
}

installer test
expect "not Debian, everything present" 0

# One package known by a program, one by a pkg-config module: gone.
rm "$work/bin/xdotool" "$work/pkgconfig/sndfile.pc"
installer play
expect "not Debian, playing" 1 "  libsndfile1-dev" "not Debian"
installer test
expect "not Debian, testing" 1 "  libsndfile1-dev xdotool" "not Debian"

# Debian, but as a user with neither root nor sudo (where this test can become one).
if [ "$(id -u)" -eq 0 ]; then
  ln -s /usr/bin/apt-get "$work/bin/apt-get"
  chmod -R a+rX "$work"
  installer play setpriv --reuid=nobody --regid=nogroup --clear-groups
  expect "no root, no sudo" 1 "  libsndfile1-dev" "root or sudo"
fi

exit "$failed"
