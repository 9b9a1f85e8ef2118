#!/usr/bin/env bash
# Boots the virtual machine once (QEMU, software emulation) on the kernel and
# initramfs of make-image.sh, with this machine's root file system read-only
# under a tmpfs, and runs the job RESULTS/job.sh in it as root; RESULTS is the
# guest's /mnt/vm, where the job leaves what it found. The console goes to
# RESULTS/console.log. Returns when the machine has powered off, or fails
# after SECONDS (default 240).
# Usage: tests/vm/run-vm.sh IMAGE_DIR RESULTS [SECONDS]
set -euo pipefail
image=$1 results=$(cd "$2" && pwd) limit=${3:-240}
[ -f "$results/job.sh" ] || { echo "run-vm.sh: no $results/job.sh" >&2; exit 2; }
# TCG: these machines have no KVM that boots. Two virtual processors, each
# emulated on a thread of its own.
status=0
timeout --kill-after=5 "$limit" qemu-system-x86_64 \
  -accel tcg,thread=multi -smp 2 -m 768 -nodefaults -no-user-config -nographic -no-reboot \
  -kernel "$image/vmlinuz" -initrd "$image/initrd.gz" \
  -append "console=ttyS0 quiet panic=-1 rdinit=/init" \
  -serial "file:$results/console.log" -monitor none \
  -virtfs local,path=/,mount_tag=root,security_model=none,readonly=on,multidevs=remap \
  -virtfs "local,path=$results,mount_tag=results,security_model=none,multidevs=remap" ||
  status=$?
if [ $status -ne 0 ]; then
  echo "run-vm.sh: the machine did not power off (status $status); its console:" >&2
  tail -n 30 "$results/console.log" >&2
fi
exit $status
