#!/usr/bin/env bash
# The web build's dependencies are usable: prefix_check.cpp, a program on
# Allegro (a 640x480 display, a filled rectangle, a PNG) and libsndfile (a
# sound file of each codec written and read back), built against the prefix
# with em++ as the libraries' web sections will be (-sASYNCIFY, for blocking
# reads and waits that yield to the browser) and run in headless Chromium by
# prefix_check.py. Prints the page's console, each pixel checked, and the
# program's sizes, raw and as a server would send them gzipped.
# Usage: tests/web/prefix_check.sh PREFIX DIR
#   PREFIX  the dependencies (scripts/build-web.sh builds them: build-web/deps)
#   DIR     where the program, its page and the screenshot go
set -euo pipefail

[ $# -eq 2 ] || {
  echo "usage: $0 PREFIX DIR" >&2
  exit 2
}
here=$(cd "$(dirname "$0")" && pwd)
prefix=$(cd "$1" && pwd -P)
dir=$2
# shellcheck source=scripts/emscripten-env.sh
source "$here/../../scripts/emscripten-env.sh"

# What the program links, from the prefix's package files alone.
modules=(allegro_primitives-5 allegro_image-5 allegro_font-5 allegro_memfile-5 allegro-5 sndfile)
# SDL2 built outside Emscripten's ports needs these in the JavaScript for its
# audio (else "autoResumeAudioContext is not defined"). The dollars are
# Emscripten's names, not the shell's:
# shellcheck disable=SC2016
link_options=(-O2 -sASYNCIFY -sALLOW_MEMORY_GROWTH -sFULL_ES2
  '-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=["$autoResumeAudioContext","$dynCall"]')

# The picture the program draws: 48x32, orange over green.
make_picture() {
  mkdir -p "$dir/files"
  ppmmake '#ff8000' 48 16 >"$dir/top.ppm"
  ppmmake '#00a000' 48 16 >"$dir/bottom.ppm"
  pamcat -topbottom "$dir/top.ppm" "$dir/bottom.ppm" | pnmtopng >"$dir/files/pattern.png"
}

build() {
  local flags started=$SECONDS
  read -r -a flags <<<"$(PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" PKG_CONFIG_PATH="" \
    pkg-config --static --cflags --libs "${modules[@]}")"
  em++ -std=c++17 -Wall -Wextra "$here/prefix_check.cpp" "${flags[@]}" "${link_options[@]}" \
    --preload-file "$dir/files/pattern.png@/pattern.png" -o "$dir/prefix_check.js"
  cp "$here/prefix_check.html" "$dir/"
  echo "Built $dir/prefix_check.js in $((SECONDS - started)) s"
}

# size FILE: its bytes, raw and gzipped.
size() {
  printf '%-18s %8d bytes, gzipped %8d\n' "$(basename "$1")" "$(stat -c %s "$1")" \
    "$(gzip -9 -c "$1" | wc -c)"
}

rm -rf "$dir"
mkdir -p "$dir"
make_picture
build
size "$dir/prefix_check.wasm"
size "$dir/prefix_check.js"
size "$dir/prefix_check.data"
python3 "$here/prefix_check.py" "$dir" "$dir/screenshot.png"
