#!/usr/bin/env bash
# Fuzzes the sound-file reader (fuzz/wavread_fuzz.cpp) with libFuzzer, built by
# CMake with clang, AddressSanitizer and UndefinedBehaviorSanitizer in build-fuzz/
# (the preset fuzz).
# Usage: scripts/fuzz.sh [short|long [seconds]]
#   short  a fixed number of inputs from the seed corpus (run by scripts/test.sh)
#   long   as long as given (default 600 s), keeping what it finds in build-fuzz/corpus
# Any crash, leak or sanitizer report fails the run and leaves the input in build-fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
mode=${1:-short}
bash scripts/install-deps.sh test
out=$root/build-fuzz
mkdir -p "$out/seeds" "$out/corpus"

# The target and the library, in a clang build of their own with the fuzzer's
# instrumentation and the sanitizers (the CMake option BASTIONA_BUILD_FUZZ).
bash scripts/build.sh fuzz
fuzzer=$out/fuzz/wavread_fuzz

# Seeds: short files of every kind the reader meets, made here with sox.
if [ ! -f "$out/seeds/.made" ]; then
  s=$out/seeds
  sox -q -n -r 8000 -c 1 -b 16 "$s/mono16.wav" synth 0.02 sine 440
  sox -q -n -r 8000 -c 2 -b 16 "$s/stereo16.wav" synth 0.02 sine 440 sine 660
  sox -q -n -r 8000 -c 1 -e floating-point -b 32 "$s/float.wav" synth 0.02 sine 440
  sox -q -n -r 8000 -c 1 -e ima-adpcm "$s/adpcm.wav" synth 0.05 sine 440
  sox -q -n -r 8000 -c 1 -e u-law "$s/ulaw.wav" synth 0.02 sine 440
  sox -q -n -r 8000 -c 2 -b 24 "$s/stereo24.aiff" synth 0.02 sine 440
  sox -q -n -r 8000 -c 1 -b 16 "$s/mono.au" synth 0.02 sine 440
  sox -q -n -r 8000 -c 1 -b 16 "$s/mono.flac" synth 0.05 sine 440
  sox -q -n -r 8000 -c 1 -b 16 "$s/empty.wav" trim 0 0
  touch "$s/.made"
fi

# shellcheck source=scripts/sanitizer-env.sh
source scripts/sanitizer-env.sh
cd "$out"
case $mode in
short)
  echo "== fuzzing the sound-file reader (short run)"
  status=0
  rm -rf short-corpus && mkdir short-corpus
  "$fuzzer" -runs=50000 -max_len=4096 -seed=1 -keep_seed=1 -print_final_stats=1 \
    short-corpus seeds >short.log 2>&1 || status=$?
  if [ $status -ne 0 ]; then
    tail -n 60 short.log
    exit $status
  fi
  grep -E '^(Done|stat::number_of_executed_units)' short.log
  ;;
long)
  "$fuzzer" -max_total_time="${2:-600}" -max_len=65536 -keep_seed=1 -print_final_stats=1 \
    corpus seeds
  ;;
*)
  echo "usage: $0 [short|long [seconds]]" >&2
  exit 2
  ;;
esac
