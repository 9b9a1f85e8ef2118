#!/usr/bin/env bash
# The zip as a Windows user meets it, under Wine, unpacked into a fresh folder
# whose path has a space and an accent in it ("Mes programmes/é") and used with
# nothing else: programs of someone else's built from its include/ and lib/ in
# each way its README.txt gives, with the README's own command lines, and run.
#
#   zip_check.sh build ZIP SOURCE_ROOT WORK_DIR
#     outside_windows.cpp, as my_program.cpp in the unpacked folder, built there
#     by each of the README's lines as it stands (but for the names a cross
#     build gives the compiler and pkg-config; pkg-config's after the README's
#     export line): the command line, by the posix-threads and by the
#     win32-threads compiler; pkg-config; one .exe with -static, by the command
#     line and by pkg-config. Each .exe is renamed where its line put it. Then
#     under -std=c++17, where MinGW hides M_PI unless the package files show
#     it: pkg-config's line again, and CMake with a MinGW toolchain file whose
#     find roots are the MinGW sysroot and the zip.
#   zip_check.sh examples ZIP SOURCE_ROOT WORK_DIR
#     each example built with the command line, its name put in.
#   zip_check.sh run WORK_DIR SOURCE_ROOT        (needs DISPLAY)
#     The game from the unpacked bin/ (version, help, menu); the programs of
#     the README's lines from the unpacked folder, where they were built; from
#     another working folder, CMake's against the DLLs of the zip's bin/ alone,
#     and copies of the one-.exe ones, each in a folder that holds only it and
#     data/.
# The steps are called by name:
# shellcheck disable=SC2317
set -euo pipefail
host=x86_64-w64-mingw32

failed=0
check() { # what, expected, actual
  if [ "$2" = "$3" ]; then
    echo "ok: $1"
  else
    printf 'FAILED: %s\n  expected: %q\n  got:      %q\n' "$1" "$2" "$3"
    failed=1
  fi
}
stop() {
  echo "FAILED: $*"
  exit 1
}

# Where the zip is unpacked under WORK: a student's folder, whose path has a
# space and an accent, which the README's ways must each take whole.
unpacked_in() {
  echo "$1/Mes programmes/é"
}

# unpacked WORK: sets dir to the zip's folder under WORK.
unpacked() {
  dir=$(echo "$(unpacked_in "$1")"/bastiona-*-windows-x64)
}

# unpack ZIP WORK: the zip unpacked under WORK; sets dir to its folder.
unpack() {
  [ -f "$1" ] || stop "no zip at $1: scripts/build-windows.sh makes it"
  rm -rf "$2"
  mkdir -p "$(unpacked_in "$2")"
  unzip -q "$1" -d "$(unpacked_in "$2")"
  unpacked "$2"
}

# readme_line WITH [WITHOUT]: the one command line of README.txt (indented,
# g++ first) that holds each word of WITH and none of WITHOUT.
readme_line() {
  local lines word
  mapfile -t lines < <(tr -d '\r' <"$dir/README.txt" | grep -E '^    g\+\+ ')
  for word in $1; do
    mapfile -t lines < <(printf '%s\n' "${lines[@]}" | grep -F -- " $word")
  done
  for word in ${2:-}; do
    mapfile -t lines < <(printf '%s\n' "${lines[@]}" | grep -vF -- " $word")
  done
  [ ${#lines[@]} -eq 1 ] || stop "README.txt has ${#lines[@]} command lines with '$1' and without '${2:-}', not 1" >&2
  printf '%s\n' "${lines[0]#    }"
}

# The README's line that shows pkg-config the zip's package files.
readme_export() {
  local line
  line=$(tr -d '\r' <"$dir/README.txt" | grep -E '^    export PKG_CONFIG_PATH=') ||
    stop "README.txt sets no PKG_CONFIG_PATH" >&2
  printf '%s\n' "${line#    }"
}

# build_as_written COMPILER LINE NAME: the README's LINE run as it stands in
# the unpacked folder, where my_program.cpp is, but for COMPILER in place of
# g++ and the cross build's pkg-config; after the README's export line when it
# asks pkg-config. Prints the path, from that folder, of what it made, which
# is renamed NAME.exe where the line put it.
build_as_written() {
  local line=$2 output
  output=${2##* -o }
  output=${output%% *}
  line=${line/#g++ /$1 }
  line=${line//pkg-config /$host-pkg-config }
  [[ $line != *pkg-config* ]] || line="$(readme_export)"$'\n'"$line"
  echo "$line" >&2
  rm -f "$dir/$output"
  (cd "$dir" && env -u PKG_CONFIG_PATH bash -ec "$line") >&2 || stop "building with: $2" >&2
  mv "$dir/$output" "$dir/$(dirname "$output")/$3.exe"
  echo "$(dirname "$output")/$3.exe"
}

# build_with COMPILER LINE SOURCE OUTPUT: the README's LINE run in the
# unpacked folder, COMPILER for g++, SOURCE for my_program.cpp and OUTPUT for
# the .exe it makes.
build_with() {
  local line=$2
  line=${line/#g++ /$1 }
  line=${line//my_program.cpp/$3}
  line=${line//bin\/my_program.exe/$4}
  echo "$line"
  (cd "$dir" && mkdir -p "$(dirname "$4")" && bash -c "$line") || stop "building $4"
}

# The DLLs of the zip's bin/ that PROGRAM loads.
zip_dlls_loaded() {
  "$host-objdump" -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p' |
    while read -r name; do [ ! -f "$dir/bin/$name" ] || echo "$name"; done
}

# ---- build --------------------------------------------------------------------

cmake_project() {
  local project=$work/cmake-project
  mkdir -p "$project"
  cp "$root/tests/windows/outside_windows.cpp" "$project/"
  # The strict standard a course's project may name.
  cat >"$project/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.16)
project(outside LANGUAGES CXX)
set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_EXTENSIONS OFF)
find_package(graphics_lib 0.1 REQUIRED)
find_package(tonex_lib 0.1 REQUIRED)
add_executable(outside outside_windows.cpp)
target_link_libraries(outside PRIVATE graphics_lib::graphics_lib tonex_lib::tonex_lib)
add_executable(outside_static outside_windows.cpp)
target_link_libraries(outside_static PRIVATE graphics_lib::graphics_lib tonex_lib::tonex_lib)
target_link_options(outside_static PRIVATE -static)
EOF
  # A cross toolchain as they are written: the MinGW sysroot its only find
  # root, with what the README says added.
  cat >"$project/toolchain.cmake" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER $host-gcc-win32)
set(CMAKE_CXX_COMPILER $host-g++-win32)
set(CMAKE_FIND_ROOT_PATH /usr/$host)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
$(tr -d '\r' <"$dir/README.txt" | grep -E '^    list\(APPEND CMAKE_FIND_ROOT_PATH ' | sed "s|^ *||; s|/path/to/this/folder|$dir|")
EOF
  grep -qF "APPEND CMAKE_FIND_ROOT_PATH" "$project/toolchain.cmake" ||
    stop "README.txt says nothing of CMAKE_FIND_ROOT_PATH"
  cmake -S "$project" -B "$project/build" -DCMAKE_TOOLCHAIN_FILE="$project/toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=Release >"$work/cmake.log" 2>&1 || { cat "$work/cmake.log" && stop "configuring with CMake"; }
  cmake --build "$project/build" >>"$work/cmake.log" 2>&1 || { cat "$work/cmake.log" && stop "building with CMake"; }
  cp "$project/build/outside.exe" "$dir/bin/outside_cmake.exe"
  cp "$project/build/outside_static.exe" "$work/programs/alone_cmake/outside_static.exe"
}

build() {
  unpack "$zip" "$work"
  local page
  for page in index.html images/circle.png; do
    check "the guide's $page in doc" yes "$([ -f "$dir/doc/$page" ] && echo yes || echo no)"
  done
  local command_line pkg_config static_line static_pc built
  command_line=$(readme_line "-Llib bin/my_program.exe" "-static")
  pkg_config=$(readme_line "\$(pkg-config" "-static")
  static_line=$(readme_line "-static -Llib" "")
  static_pc=$(readme_line "-static \$(pkg-config" "")
  cp "$root/tests/windows/outside_windows.cpp" "$dir/my_program.cpp"

  # What the README's lines made, for the run step to run where they are.
  built=$work/built-by-readme
  {
    build_as_written "$host-g++-posix" "$command_line" outside
    build_as_written "$host-g++-win32" "$command_line" outside_win32
    build_as_written "$host-g++-posix" "$pkg_config" outside_pc
    build_as_written "$host-g++-win32" "$static_line" outside_static
    build_as_written "$host-g++-posix" "$static_pc" outside_static_pc
  } >"$built"
  build_as_written "$host-g++-posix" "${pkg_config/-std=gnu++17/-std=c++17}" outside_pc_cxx17 >/dev/null
  mkdir -p "$work/programs/alone" "$work/programs/alone_cmake"
  cp "$dir/$(grep -x '.*/outside_static.exe' "$built")" "$work/programs/alone/"
  cmake_project

  # The two libraries call their dependencies as a program linked whole has
  # them: through no DLL's import pointers, which only a DLL provides.
  check "the two libraries import nothing of their dependencies through a DLL" "" \
    "$("$host-nm" -u "$dir/lib/libgraphics_lib.a" "$dir/lib/libtonex_lib.a" |
      grep -oE '__imp_(al|Pa|Pm|Pt|sf)_[A-Za-z_]+' | sort -u | tr '\n' ' ')"
  local exe
  for exe in "$dir/$(grep -x '.*/outside_static_pc.exe' "$built")" "$work"/programs/alone*/*.exe; do
    check "${exe#"$work"/} loads no DLL of the zip's" "" "$(zip_dlls_loaded "$exe" | tr '\n' ' ')"
  done
  for exe in "$work"/programs/alone*/*.exe; do
    mkdir -p "$(dirname "$exe")/data"
    cp "$dir/bin/data/fixed_font.tga" "$(dirname "$exe")/data/"
  done
  # The size a student's one .exe has, for the figures.
  echo "one .exe: $(($(stat -c %s "$work/programs/alone/outside_static.exe") / 1024)) KiB"
}

# ---- examples -------------------------------------------------------------------

# The names of the .cpp files in DIR.
programs_in() {
  local file
  for file in "$1"/*.cpp; do basename "$file" .cpp; done
}

examples() {
  unpack "$zip" "$work"
  local command_line names name
  command_line=$(readme_line "-Llib bin/my_program.exe" "-static")
  mapfile -t names < <(programs_in "$dir/examples")
  check "the examples in the zip" "$(programs_in "$root/examples")" "$(printf '%s\n' "${names[@]}")"
  for name in "${names[@]}"; do # two at a time
    [ "$(jobs -rp | wc -l)" -lt 2 ] || wait -n || true
    build_with "$host-g++-posix" "$command_line" "examples/$name.cpp" "bin/$name.exe" \
      >"$work/$name.log" 2>&1 &
  done
  wait || true
  for name in "${names[@]}"; do
    if [ -f "$dir/bin/$name.exe" ]; then
      echo "ok: examples/$name.cpp built with the README's line"
    else
      check "examples/$name.cpp built with the README's line" "" "$(cat "$work/$name.log")"
    fi
    grep -qE "^    $name( |\$)" <(tr -d '\r' <"$dir/README.txt") ||
      check "examples/$name.cpp listed in README.txt" yes no
  done
}

# ---- run ------------------------------------------------------------------------

# run_in DIR DLL_DIR PROGRAM [ARGS...]: under Wine, in the working folder DIR,
# the DLLs from DLL_DIR alone; its standard output with Unix line ends.
run_in() {
  local from=$1 dlls=$2
  shift 2
  (cd "$from" && bash "$root/scripts/wine-run.sh" --path "$dlls" "$@") | tr -d '\r'
  return "${PIPESTATUS[0]}"
}

# The host's ALSA complains under Wine when PortMidi starts; nothing else may
# reach the error stream.
quiet() {
  grep -v '^ALSA lib seq_hw.c:.*(snd_seq_hw_open) open /dev/snd/seq failed' "$1" || true
}

run_outside() { # DIR DLL_DIR PROGRAM
  local out status=0 name=${3#"$work"/}
  out=$(run_in "$1" "$2" "$3" </dev/null 2>"$work/outside.err") || status=$?
  check "$name: status" 0 "$status"
  check "$name: its last line" "outside: ok" "$(tail -n 1 <<<"$out")"
  check "$name: its error stream" "" "$(quiet "$work/outside.err")"
  [ "$status" -eq 0 ] || echo "$out"
}

run() {
  local bin elsewhere=$work/elsewhere status menu help version programs program
  unpacked "$work"
  bin=$dir/bin
  mkdir -p "$elsewhere"
  version=$(sed -n 's/^project(bastiona VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
  check "the game's version" "bastiona $version" "$(run_in "$elsewhere" "$bin" "$bin/bastiona.exe" --version)"
  help=$(run_in "$elsewhere" "$bin" "$bin/bastiona.exe" --help)
  check "--help names README.txt" 1 "$(grep -c '^See README.txt, in the folder the zip was unpacked into, for how to play.$' <<<"$help")"

  # The menu, the instructions left with a key, and Exit, from a pipe.
  status=0
  menu=$(printf '2\nx3\n' | run_in "$elsewhere" "$bin" "$bin/bastiona.exe" 2>"$work/game.err") || status=$?
  check "Exit's status" 0 "$status"
  check "the instructions shown" 1 "$(grep -c '^Keyboard Commands:$' <<<"$menu")"
  check "the prompt shown twice" 2 "$(grep -o 'Select an option by entering a number: ' <<<"$menu" | wc -l)"
  check "the game's error stream" "" "$(quiet "$work/game.err")"

  # What the README's lines made, run from the folder they were built in.
  mapfile -t programs <"$work/built-by-readme"
  for program in "${programs[@]}"; do
    run_outside "$dir" "$bin" "$dir/$program"
  done
  run_outside "$elsewhere" "$bin" "$bin/outside_cmake.exe"
  for program in alone alone_cmake; do
    run_outside "$elsewhere" "$work/programs/$program" "$work/programs/$program/outside_static.exe"
  done
}

case ${1:-} in
build | examples)
  zip=$2 root=$3 work=$4
  "$1"
  ;;
run)
  work=$2 root=$3
  run
  ;;
*)
  echo "usage: $0 build|examples ZIP SOURCE_ROOT WORK_DIR | run WORK_DIR SOURCE_ROOT" >&2
  exit 2
  ;;
esac
exit $failed
