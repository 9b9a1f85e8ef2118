#!/usr/bin/env bash
# Runs a Windows program under Wine, as the cross build's emulator: its exit
# status, standard output and standard error pass through unchanged. DLLs are
# found in the folders given with --path (default: build-windows/deps/bin).
# The Wine prefix is the build's own (build-windows/wine-prefix, or
# BASTIONA_WINE_PREFIX), made on first use; runs may share it at the same time.
# Usage: scripts/wine-run.sh [--path DIR]... PROGRAM.exe [ARGS...]
#        scripts/wine-run.sh --prepare      (only make the prefix)
# BASTIONA_WINEDEBUG sets WINEDEBUG for a run (default -all: Wine says nothing).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

export WINEPREFIX=${BASTIONA_WINE_PREFIX:-$root/build-windows/wine-prefix}
export WINEDEBUG=${BASTIONA_WINEDEBUG:--all}
# No Mono or Gecko: they are not installed, and Wine would ask for them. No
# menu builder: it would write menus and file types into the user's home.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# ALSA's default device is the null device for Wine's sound driver, so that
# PortAudio finds an output on a machine without sound hardware.
alsa_conf=$WINEPREFIX.alsa.conf
export ALSA_CONFIG_PATH=$alsa_conf

# wine_reg KEY NAME VALUE: one string value in the prefix's registry.
wine_reg() {
  wine reg add "$1" /v "$2" /d "$3" /f >/dev/null
}

# The prefix, once: a fresh one takes about ten seconds.
make_prefix() {
  rm -rf "$WINEPREFIX"
  # No display: the prefix does not depend on the X server of one run.
  env -u DISPLAY wineboot -u >/dev/null 2>&1
  # Windows go away at once without a window manager.
  wine_reg 'HKCU\Software\Wine\X11 Driver' Managed N
  # A crash ends the program instead of waiting in Wine's debugger.
  wine_reg 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' Debugger false
  # ALSA only: no sound server is asked for first.
  wine_reg 'HKCU\Software\Wine\Drivers' Audio alsa
  wineserver -w # the registry is on disk
  touch "$WINEPREFIX/.bastiona-ready"
}

write_alsa_conf() {
  printf '%s\n' '</usr/share/alsa/alsa.conf>' 'pcm.!default { type null }' >"$alsa_conf.tmp"
  mv "$alsa_conf.tmp" "$alsa_conf"
}

# Two runs that start together: one makes the prefix, the other waits for it.
ensure_prefix() {
  [ -f "$WINEPREFIX/.bastiona-ready" ] && [ -f "$alsa_conf" ] && return 0
  mkdir -p "$(dirname "$WINEPREFIX")"
  exec 9>"$WINEPREFIX.lock"
  flock 9
  if [ ! -f "$WINEPREFIX/.bastiona-ready" ]; then
    make_prefix
  fi
  [ -f "$alsa_conf" ] || write_alsa_conf
  exec 9>&-
}

# A Unix folder as Wine sees it: Z: is the root of the file system.
windows_path() {
  local dir
  dir=$(cd "$1" && pwd)
  printf 'Z:%s' "${dir//\//\\}"
}

usage() {
  echo "usage: $0 [--path DIR]... PROGRAM.exe [ARGS...] | --prepare" >&2
  exit 2
}

if [ "${1:-}" = --prepare ]; then
  [ -f "$WINEPREFIX/.bastiona-ready" ] || echo "Making the Wine prefix $WINEPREFIX"
  ensure_prefix
  exit 0
fi
dll_dirs=()
while [ "${1:-}" = --path ]; do
  [ $# -ge 2 ] || usage
  dll_dirs+=("$2")
  shift 2
done
[ $# -ge 1 ] || usage
[ ${#dll_dirs[@]} -gt 0 ] || dll_dirs=("$root/build-windows/deps/bin")

ensure_prefix
winepath=""
for dir in "${dll_dirs[@]}"; do
  winepath+="${winepath:+;}$(windows_path "$dir")"
done
export WINEPATH=$winepath
# Wine's background processes (its server, services, the desktop) start with
# the first program that needs them and keep its standard error open for
# seconds after it ends: a caller that reads to the end (CTest) would wait for
# them. So they start from a command of ours, with nothing open: rundll32
# without arguments opens a window, which starts the desktop too (the one of
# a session outlives its X server, and a later program would start another).
wine rundll32.exe </dev/null >/dev/null 2>&1 || true
exec wine "$@"
