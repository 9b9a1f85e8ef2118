#!/usr/bin/env bash
# The libraries taken into another CMake project with FetchContent, from a
# local repository that holds the source tree as it stands (committed or
# not).
#
#   check_subproject.sh SOURCE_DIR WORK_DIR
#     Only the two libraries are built, and the project's programs link them
#     by their package names. Its install prefix is a folder that does not
#     exist: no installed font can stand in for the source tree's. Then the
#     programs run, on an X display of their own (check_subproject.sh run
#     WORK_DIR): the text program draws from the build folder and from
#     another working folder, with the font of the library's source tree.
set -euo pipefail

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The repository's files as they stand, in a repository of their own.
snapshot() {
  mkdir -p "$work/repository"
  (cd "$src" && git ls-files -z --cached --others --exclude-standard) |
    while IFS= read -r -d '' file; do
      [ ! -e "$src/$file" ] || printf '%s\0' "$file"
    done | (cd "$src" && xargs -0 cp --parents -t "$work/repository")
  git -C "$work/repository" init -q
  git -C "$work/repository" add -A
  git -C "$work/repository" -c user.name=test -c user.email=test@localhost commit -q -m snapshot
}

build() {
  rm -rf "$work"
  mkdir -p "$work/elsewhere"
  snapshot
  cmake -S "$src/tests/install/subproject" -B "$work/build" -DCMAKE_INSTALL_PREFIX="$work/prefix" \
    -DBASTIONA_REPOSITORY="$work/repository" -DBASTIONA_TAG=HEAD >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log" && fail "configuring the project that takes Bastiona in"; }
  cmake --build "$work/build" -j2 >"$work/build.log" 2>&1 ||
    { tail -n 30 "$work/build.log" && fail "building it"; }
  # Only the libraries: the game, the examples and the tests are the top project's.
  local option
  for option in GAME TESTS BENCH EXAMPLES; do
    grep -qx "BASTIONA_BUILD_$option:BOOL=OFF" "$work/build/CMakeCache.txt" ||
      fail "BASTIONA_BUILD_$option is not off in a subproject"
  done
  [ ! -e "$work/build/_deps/bastiona-build/src" ] || fail "the game was built in a subproject"
  echo "ok: only the libraries built, linked by their package names"
}

run() {
  local cwd out
  "$work/build/outside" || fail "the program on both libraries"
  for cwd in "$work/build" "$work/elsewhere"; do
    out=$(cd "$cwd" && "$work/build/outside_text") || fail "drawing text from $cwd: $out"
    [ "$out" = "glyph width 8, text drawn" ] || fail "drawing text from $cwd: $out"
    echo "ok: text drawn from $cwd"
  done
}

usage() {
  echo "usage: $0 SOURCE_DIR WORK_DIR" >&2
  exit 2
}

[ $# -eq 2 ] || usage
if [ "$1" = run ]; then
  work=$(realpath -m "$2")
  run
else
  src=$(realpath "$1") work=$(realpath -m "$2")
  build
  # A display of its own: the build holds no shared screen.
  bash "$src/scripts/virtual-display.sh" bash "$0" run "$work"
fi
