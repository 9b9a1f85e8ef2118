#!/usr/bin/env bash
# The benchmark command: builds and runs every benchmark under a virtual X
# display, prints the figures and writes them into docs/benchmarks.md.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test
bash scripts/build.sh test >/dev/null
# The machine may be shared: how busy it was when the figures were taken.
load_at_start=$(cut -d' ' -f1 /proc/loadavg)
figures=$(mktemp)
trap 'rm -f "$figures" "$figures.new"' EXIT
bash scripts/virtual-display.sh bash -c '
  for bench in build/bench/*_bench; do
    "$bench"
  done
' | tee "$figures"
# The notes heard through the kernel's sequencer, in the virtual machine.
bash bench/vm_notes.sh build | tee -a "$figures"
# The play command's first run on a fresh clone (of the last commit).
bash bench/play_command.sh | tee -a "$figures"

# The Windows build: the dependencies' time when the cache was made, the
# project's alone (the cache reused), the zip's size, and the frame under Wine.
bash scripts/build-windows.sh --deps-only >/dev/null
rm -rf build-windows/project
started=$SECONDS
bash scripts/build-windows.sh >/dev/null
project_seconds=$((SECONDS - started))
deps_seconds=0
deps_steps=""
for stamp in build-windows/deps/stamps/*.seconds; do
  step=$(basename "$stamp" .seconds)
  deps_seconds=$((deps_seconds + $(cat "$stamp")))
  deps_steps+="${deps_steps:+, }$step $(cat "$stamp")"
done
zip=$(echo build-windows/bastiona-*-windows-x64.zip)
{
  echo "Windows build ($(nproc) cores): dependencies the first time ${deps_seconds} s ($deps_steps)," \
    "the project alone ${project_seconds} s; zip $(($(stat -c %s "$zip") / 1024)) KiB"
  printf 'under Wine: '
  bash scripts/virtual-display.sh bash scripts/wine-run.sh --path build-windows/deps/bin \
    build-windows/project/bench/frame_bench.exe | tr -d '\r'
} | tee -a "$figures"
# Waiting for a key under Wine, placed under the same row measured on Linux.
wine_waiting=$(bash scripts/virtual-display.sh bash bench/wine_waiting.sh \
  build-windows/project/src/bastiona.exe build-windows/deps/bin)
echo "$wine_waiting"
awk -v row="$wine_waiting" '{ print } /^  waiting: / { print row }' "$figures" >"$figures.new"
mv "$figures.new" "$figures"

machine="$(nproc) cores, load average $load_at_start at the start and $(cut -d' ' -f1 /proc/loadavg) at the end, Xvfb, no sound hardware, $(date -u +%Y-%m-%d)"
python3 scripts/fill-page.py bench/benchmarks.md.in docs/benchmarks.md "$machine" "$figures"
echo "Written into docs/benchmarks.md"
