#!/usr/bin/env bash
# The Debian packages installed into this very system with apt-get, used as a
# player and a programmer would, then removed: afterwards the file system is
# as it was found, and dpkg remembers nothing of them (no "rc" state for a
# purge to clear).
#
# It changes the machine for a while, so it runs only as root, only where no
# bastiona package is known to dpkg (a developer's own stays untouched), and
# only where apt-get would install these two packages and nothing else (all
# their dependencies present). Otherwise it says why and ends with status 77,
# which CTest counts as skipped. Runs on the same machine take turns.
# Usage: check_apt.sh WORK_DIR   (the packages in WORK_DIR/deb, made by check_install.sh)
set -euo pipefail
work=$(realpath "$1")
game=$(ls "$work"/deb/bastiona_*.deb)
dev=$(ls "$work"/deb/bastiona-dev_*.deb)
packages=(bastiona bastiona-dev)
apt=(apt-get -y -q -o DPkg::Lock::Timeout=300)
export DEBIAN_FRONTEND=noninteractive LC_ALL=C

skip() {
  echo "skipped: $*"
  exit 77
}
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

[ "$(id -u)" -eq 0 ] || skip "installing packages into the system needs root"
command -v apt-get >/dev/null || skip "no apt-get on this machine"
exec 9>/tmp/bastiona-apt-check.lock
flock -w 600 9 || fail "another run of this check held the lock for 10 minutes"

known=$(dpkg-query -W -f='${binary:Package} ${db:Status-Abbrev}\n' "${packages[@]}" 2>/dev/null |
  awk '$2 != "un" && $2 != "pn"' || true)
[ -z "$known" ] || skip "dpkg knows a bastiona package here, left alone: $known"
would=$(apt-get install -s --no-install-recommends "$game" "$dev" 2>/dev/null |
  awk '/^Inst / { print $2 }' | sort | tr '\n' ' ')
[ "$would" = "bastiona bastiona-dev " ] ||
  skip "apt-get would install more than the two packages: $would"

# Every path where a package may leave something, with its type: all but
# caches, logs, run-time state, and the state that apt, dpkg's database (its
# records of each package kept), systemd and X servers change of themselves.
snapshot() {
  local roots=() root
  for root in /usr /etc /opt /srv /var/games /var/lib /var/local /var/opt; do
    [ -d "$root" ] && roots+=("$root")
  done
  {
    find "${roots[@]}" -xdev \( -path /var/lib/apt -o -path /var/lib/dpkg -o -path /var/lib/systemd \
      -o -path /var/lib/xkb -o -path /var/lib/PackageKit \) -prune -o -printf '%y %p\n'
    find /var/lib/dpkg/info /var/lib/dpkg/alternatives -printf '%y %p\n'
  } | sort
}

# Whatever happens from here on, the packages do not stay (dpkg, since apt
# knows packages from local files only while they are installed).
trap 'dpkg --purge "${packages[@]}" >"$work/dpkg-purge.log" 2>&1 || true' EXIT

snapshot >"$work/before"

echo "== apt-get install"
"${apt[@]}" install --no-install-recommends "$game" "$dev" >"$work/apt-install.log" 2>&1 ||
  fail "apt-get install: $(tail -20 "$work/apt-install.log")"
for package in "${packages[@]}"; do
  [ "$(dpkg-query -W -f='${db:Status-Abbrev}' "$package")" = "ii " ] ||
    fail "$package is not installed after apt-get install"
done

# What appeared is the packages' files and folders, and dpkg's records of them.
snapshot >"$work/installed"
comm -13 "$work/before" "$work/installed" | sed 's/^. //' | sort >"$work/added"
{
  dpkg-query -L "${packages[@]}" | grep -v '^/\.$'
  for package in "${packages[@]}"; do ls -d "/var/lib/dpkg/info/$package".*; done
} | sort -u >"$work/allowed"
unexpected=$(comm -23 "$work/added" "$work/allowed")
[ -z "$unexpected" ] || fail "installing added what the packages do not hold: $unexpected"
for path in $(dpkg-query -L "${packages[@]}"); do
  [ -e "$path" ] || fail "$path of the packages is missing"
done

echo "== used as installed"
[ "$(/usr/games/bastiona --version)" = "bastiona $(dpkg-deb -f "$game" Version)" ] ||
  fail "/usr/games/bastiona --version: $(/usr/games/bastiona --version 2>&1)"
for page in "6 bastiona" "3 graphics_lib" "3 tonex_lib"; do
  read -r section name <<<"$page"
  [ "$(man -w "$section" "$name")" = "/usr/share/man/man$section/$name.$section.gz" ] ||
    fail "man -w $section $name: $(man -w "$section" "$name" 2>&1)"
done
# A program built against the system's own pkg-config files, not any under /usr/local.
outside=$(dirname "$0")/outside/outside.cpp
system_pc=/usr/lib/$(gcc -print-multiarch)/pkgconfig:/usr/lib/pkgconfig:/usr/share/pkgconfig
# shellcheck disable=SC2046
g++ -std=c++17 -Wall -Wextra -Werror -o "$work/outside_system" "$outside" \
  $(PKG_CONFIG_LIBDIR=$system_pc pkg-config --cflags --libs graphics_lib tonex_lib) ||
  fail "a program does not build against the installed packages"
"$work/outside_system"

echo "== apt-get remove"
"${apt[@]}" remove "${packages[@]}" >"$work/apt-remove.log" 2>&1 ||
  fail "apt-get remove: $(tail -20 "$work/apt-remove.log")"
trap - EXIT
# With no configuration files, removing leaves nothing for a purge to do: not
# even the "rc" state; dpkg forgets the packages altogether.
left=$(dpkg-query -W -f='${binary:Package} ${db:Status-Abbrev}\n' "${packages[@]}" 2>/dev/null |
  awk '$2 != "un" && $2 != "pn"' || true)
[ -z "$left" ] || fail "after apt-get remove, dpkg still has: $left"
dpkg -l | grep -E '^.. +bastiona(-dev)?(:[a-z0-9]+)? ' &&
  fail "dpkg -l still lists a bastiona package"
snapshot >"$work/after"
diff "$work/before" "$work/after" >"$work/left" ||
  fail "the file system differs from before the install: $(head -20 "$work/left")"
echo "ok: installed, used and removed; nothing left behind"
