#!/usr/bin/env bash
# The sequencer cases in one boot of the virtual machine: makes (or reuses)
# its kernel and initramfs, boots it with tests/vm/guest_cases.sh as its job
# and leaves each case's facts in RESULTS/cases/, which sequencer_vm_test
# judges. Fails when the machine does not finish the job.
# Usage: tests/vm/run-cases.sh BUILD_DIR RESULTS IMAGE_DIR [CASE...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd) results=$2 image=$3
shift 3
bash "$here/make-image.sh" "$image"
rm -rf "$results"
mkdir -p "$results"
cases=""
[ $# -eq 0 ] || cases=$(printf ' %q' "$@")
cat >"$results/job.sh" <<JOB
exec >/mnt/vm/job.log 2>&1
bash $(printf %q "$here/guest_cases.sh") $(printf %q "$build") /mnt/vm/cases$cases
echo o >/proc/sysrq-trigger
sleep 30
JOB
started=$SECONDS
bash "$here/run-vm.sh" "$image" "$results" 600
echo "the virtual machine ran for $((SECONDS - started)) s"
[ -f "$results/cases/finished" ] || {
  echo "run-cases.sh: the job did not finish; its log:" >&2
  cat "$results/job.log" >&2
  exit 1
}
