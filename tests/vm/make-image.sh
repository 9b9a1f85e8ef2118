#!/usr/bin/env bash
# The virtual machine's kernel and initramfs: Debian's own kernel, from the
# linux-image-amd64 package fetched with apt-get download (never installed),
# with the few modules the machine loads, and a busybox-static initramfs whose
# init (tests/vm/init) mounts this machine's root file system read-only with a
# tmpfs over it. Made once into DIR and reused; the package is fetched again
# only when DIR holds no kernel.
# Usage: tests/vm/make-image.sh DIR      (writes DIR/vmlinuz and DIR/initrd.gz)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dir=$(mkdir -p "$1" && cd "$1" && pwd)
[ -s "$dir/vmlinuz" ] && [ -s "$dir/initrd.gz" ] && [ "$dir/initrd.gz" -nt "$here/init" ] && exit 0

# The modules and what they give: virtio's PCI transport and 9p for the root
# file system and the results folder, overlayfs for the tmpfs over the root,
# and the sound core with the sequencer, its "Midi Through" client and the
# loopback card (its drivers' folder holds no more than the sound core).
modules=(virtio_pci 9pnet_virtio 9p overlay snd-seq snd-seq-dummy snd-hrtimer snd-aloop)
module_folders=(drivers/virtio net/9p fs/9p fs/netfs fs/fscache fs/overlayfs sound/core
  sound/drivers/snd-aloop.ko sound/soundcore.ko)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The package linux-image-amd64 points to, fetched into $work. (As root, apt
# warns that it fetches "unsandboxed" into a folder of ours.)
fetch_kernel() {
  local package
  package=$(apt-cache depends linux-image-amd64 2>/dev/null |
    awk '/Depends: linux-image-/ { print $2; exit }')
  [ -n "$package" ] && (cd "$work" && apt-get download -q "$package" >"$work/apt.log" 2>&1)
}
deb=$(echo "$dir"/linux-image-*.deb)
if [ ! -f "$deb" ]; then
  if ! fetch_kernel; then # lists missing or stale: refreshed as install-deps.sh would
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    fetch_kernel || {
      echo "make-image.sh: Debian's kernel package cannot be fetched:" >&2
      cat "$work/apt.log" >&2 2>/dev/null
      exit 1
    }
  fi
  mv "$work"/linux-image-*.deb "$dir/"
  deb=$(echo "$dir"/linux-image-*.deb)
fi

patterns=('./boot/vmlinuz-*')
for folder in "${module_folders[@]}"; do patterns+=("./lib/modules/*/kernel/$folder*"); done
dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$work" --wildcards "${patterns[@]}"
version=$(basename "$work"/lib/modules/*)

root=$work/initramfs
mkdir -p "$root"/{bin,dev,proc,sys,lower,upper,newroot,lib/modules}
cp "$(command -v busybox)" "$root/bin/busybox"
mv "$work/lib/modules/$version" "$root/lib/modules/"
busybox depmod -b "$root" "$version"
install -m 0755 "$here/init" "$root/init"
echo "${modules[*]}" >"$root/modules"
(cd "$root" && find . | busybox cpio -o -H newc 2>/dev/null) | gzip -1 >"$work/initrd.gz"
mv "$work"/boot/vmlinuz-* "$dir/vmlinuz"
mv "$work/initrd.gz" "$dir/initrd.gz"
