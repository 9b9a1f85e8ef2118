#!/usr/bin/env bash
# The zip as a Windows user meets it, under Wine: unpacked into a fresh
# folder, the game run from there, and a program of someone else's compiled
# with MinGW-w64 against the zip's include/ and lib/ alone, put in the zip's
# bin/ and run from another working folder (so the font is found beside it).
# Every run finds its DLLs in the zip's bin/ only.
# Usage: zip_check.sh ZIP SOURCE_ROOT WORK_DIR
set -euo pipefail
zip=$1
root=$2
work=$3
[ -f "$zip" ] || { echo "no zip at $zip: scripts/build-windows.sh makes it" >&2 && exit 1; }

rm -rf "$work"
mkdir -p "$work/unpacked" "$work/elsewhere"
unzip -q "$zip" -d "$work/unpacked"
dir=$(echo "$work"/unpacked/bastiona-*-windows-x64)
bin=$dir/bin

# run PROGRAM [ARGS...]: under Wine, from the other folder, DLLs from bin/ alone.
# Its standard output with Windows' line ends made Unix ones.
run() {
  (cd "$work/elsewhere" && bash "$root/scripts/wine-run.sh" --path "$bin" "$@") | tr -d '\r'
  return "${PIPESTATUS[0]}"
}

failed=0
check() { # what, expected, actual
  if [ "$2" = "$3" ]; then
    echo "ok: $1"
  else
    printf 'FAILED: %s\n  expected: %q\n  got:      %q\n' "$1" "$2" "$3"
    failed=1
  fi
}
# The host's ALSA complains under Wine when PortMidi starts; nothing else may
# reach the error stream.
quiet() {
  grep -v '^ALSA lib seq_hw.c:.*(snd_seq_hw_open) open /dev/snd/seq failed' "$1" || true
}

version=$(cd "$root" && sed -n 's/^project(bastiona VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
check "the game's version" "bastiona $version" "$(run "$bin/bastiona.exe" --version)"

# The menu, the instructions left with a key, and Exit, from a pipe.
status=0
menu=$(printf '2\nx3\n' | run "$bin/bastiona.exe" 2>"$work/game.err") || status=$?
check "Exit's status" 0 "$status"
check "the instructions shown" 1 "$(grep -c '^Keyboard Commands:$' <<<"$menu")"
check "the prompt shown twice" 2 "$(grep -o 'Select an option by entering a number: ' <<<"$menu" | wc -l)"
check "the game's error stream" "" "$(quiet "$work/game.err")"

# The outside program, with the one command line of the zip's README.
x86_64-w64-mingw32-g++-posix -std=c++17 "$root/tests/windows/outside_windows.cpp" \
  -I"$dir/include" -L"$dir/lib" -lgraphics_lib -ltonex_lib -lallegro_primitives \
  -lallegro_image -lallegro_font -lallegro -lportaudio -lportmidi -lsndfile \
  -o "$bin/outside.exe"
status=0
outside=$(run "$bin/outside.exe" </dev/null 2>"$work/outside.err") || status=$?
echo "$outside"
check "the outside program's status" 0 "$status"
check "the outside program's last line" "outside: ok" "$(tail -n 1 <<<"$outside")"
check "the outside program's error stream" "" "$(quiet "$work/outside.err")"
for page in index.html images/circle.png; do
  check "the guide's $page in doc" yes "$([ -f "$dir/doc/$page" ] && echo yes || echo no)"
done
exit $failed
