# shellcheck shell=bash disable=SC2154 # the sourcing script's variables (below)
# The third-party libraries that the cross builds make from source, and their
# cache; sourced by scripts/build-windows.sh and scripts/build-web.sh.
#
# sources  Each library's original tarball, from the first folder of tarballs
#          that has one, checked against that folder's SHA256SUMS; else
#          fetched with apt-get source (through package lists of its own) and
#          kept in the cache for every later run.
# deps     Each library built into a prefix outside the clone, the same for
#          every clone of the machine: CACHE/NAME, where CACHE is
#          $BASTIONA_CACHE, else $XDG_CACHE_HOME/bastiona, else
#          ~/.cache/bastiona. A library is rebuilt only when its key changes:
#          its source's checksum, its recipe (the function build_LIB and the
#          helpers it calls), the toolchain with the prefix's real path, and
#          the keys of the libraries it links; the prefix's stamps/LIB holds
#          the key LIB was built with. Runs that read the prefix share its
#          lock (CACHE/NAME.lock); a run that builds into it holds the lock
#          alone, and the others wait for it.
#
# The script that sources this file sets, before calling anything here:
#   name            itself, in messages (build-windows)
#   root, out       the repository, and its build folder there: the prefix is
#                   linked as out/deps, the build trees and logs are in out/work
#   source_folders  the folders of tarballs, in the order they are searched
#   libraries       in build order; source_package[LIB] is LIB's Debian source
#                   package, uses[LIB] what it links
# and defines build_LIB for each library, recipe_helpers (the names of the
# functions that the recipes share) and toolchain_id (what every build depends
# on besides its own source and recipe).

cache_root=${BASTIONA_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/bastiona}

fail() {
  echo "$name: $*" >&2
  exit 1
}

# ---- what the libraries stand on -----------------------------------------------------

# The pkg-config modules of graphics_lib's and tonex_lib's dependencies that
# the cross build's libraries stand in for: those of dependencies.txt's lines
# whose COLUMN (windows or web) names one. Checks that each it names is a
# library of the build.
cross_modules() { # COLUMN
  local set package found windows web cross
  while read -r set package found windows web; do
    [ "$set" = graphics_lib ] || [ "$set" = tonex_lib ] || continue
    cross=$windows
    [ "$1" = web ] && cross=$web
    [ "$cross" != - ] || continue
    [[ " ${libraries[*]} " == *" $cross "* ]] ||
      fail "dependencies.txt: $package stands on $cross, which is no library of this build"
    [[ $found == module:* ]] && tr ',' '\n' <<<"${found#module:}"
  done < <(sed 's/#.*//' "$root/dependencies.txt")
}

# ---- sources -------------------------------------------------------------------

# The folder shared/vendor/NAME beside the repository, or beside the one it
# was cloned from, when there is one.
vendor_folder() {
  local origin repository
  origin=$(git -C "$root" config --get remote.origin.url 2>/dev/null || true)
  for repository in "$root" "$origin"; do
    if [ -n "$repository" ] && [ -d "$repository/../shared/vendor/$1" ]; then
      (cd "$repository/../shared/vendor/$1" && pwd)
      return 0
    fi
  done
  return 1
}

declare -A tarball checksum

# The one original tarball of PACKAGE in DIR, or nothing.
find_tarball() {
  local found=()
  mapfile -t found < <(compgen -G "$1/$2_*.orig.tar.*" | sort -V)
  [ ${#found[@]} -gt 0 ] && printf '%s\n' "${found[-1]}"
}

# source_from_folder LIB DIR: LIB's tarball in DIR, which its SHA256SUMS must
# list with the same checksum.
source_from_folder() {
  local lib=$1 dir=$2 file expected actual
  file=$(find_tarball "$dir" "${source_package[$lib]}")
  expected=$(awk -v f="$(basename "$file")" '$2 == f || $2 == "*" f { print $1; exit }' \
    "$dir/SHA256SUMS")
  [ -n "$expected" ] || fail "$(basename "$file") is not listed in $dir/SHA256SUMS"
  actual=$(sha256sum <"$file" | cut -d' ' -f1)
  [ "$actual" = "$expected" ] ||
    fail "$file does not match its checksum in SHA256SUMS (sha256 $actual)"
  tarball[$lib]=$file
  checksum[$lib]=$actual
}

# apt-get with package lists of its own in the cache: the deb-src twins of the
# machine's own package sources. The system's lists stay as they are.
apt_dir=$cache_root/apt
fetched=$cache_root/sources
apt_options=(
  -o "Dir::Etc::SourceList=$apt_dir/sources.list"
  -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
  -o "Dir::State::Lists=$apt_dir/lists"
  -o "Dir::Cache=$apt_dir/cache"
)
[ "$(id -u)" -ne 0 ] || apt_options+=(-o APT::Sandbox::User=root)

write_deb_src_lists() {
  local file
  rm -rf "$apt_dir"
  mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$file" ] && sed -n 's/^deb[[:space:]]/deb-src /p' "$file"
  done >"$apt_dir/sources.list"
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] &&
      sed -E 's/^Types:.*\<deb\>.*/Types: deb-src/' "$file" >"$apt_dir/sources.list.d/${file##*/}"
  done
  return 0
}

# The first error apt gave, which names what it could not fetch.
first_error() {
  local line
  line=$(grep -m 1 '^E:' <<<"$1" || true)
  printf '%s' "${line:-${1:-no such source package}}"
}

# The versions of source PACKAGE that the lists know, newest first.
source_versions() {
  apt-cache "${apt_options[@]}" showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -u -r -V
}

# apt checks each file it fetches against the signed index, and keeps only
# those that match; the original tarball is all the build uses. A mirror may
# lack the files of the newest version (measured: a security update's), when
# an older one has the same tarball: each version is tried, newest first.
fetch_with_apt() {
  local package=$1 error version
  error=$(cd "$fetched" && apt-get "${apt_options[@]}" source --download-only -qq "$package" 2>&1 >/dev/null) ||
    true
  for version in $(source_versions "$package"); do
    find_tarball "$fetched" "$package" >/dev/null && break
    (cd "$fetched" && apt-get "${apt_options[@]}" source --download-only -qq "$package=$version" >/dev/null 2>&1) ||
      true
  done
  find_tarball "$fetched" "$package" >/dev/null ||
    fail "cannot get the source of $package with apt-get source ($(first_error "$error")); give a folder of tarballs with --sources DIR"
}

# sources_from_apt LIB...: those libraries' tarballs, fetched once for the
# machine. Two runs may ask at once: one fetches, the other then finds them.
sources_from_apt() {
  local lib lock missing=()
  mkdir -p "$fetched"
  exec {lock}>>"$fetched.lock"
  flock "$lock"
  for lib in "$@"; do
    find_tarball "$fetched" "${source_package[$lib]}" >/dev/null || missing+=("$lib")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    command -v apt-get >/dev/null || fail "no apt-get here: give a folder of tarballs with --sources DIR"
    echo "Fetching sources with apt-get source for: ${missing[*]}"
    write_deb_src_lists
    apt-get "${apt_options[@]}" update -qq >/dev/null ||
      fail "apt-get update of the source package lists failed; give a folder of tarballs with --sources DIR"
    for lib in "${missing[@]}"; do fetch_with_apt "${source_package[$lib]}"; done
  fi
  exec {lock}>&-
  for lib in "$@"; do
    tarball[$lib]=$(find_tarball "$fetched" "${source_package[$lib]}")
    checksum[$lib]=$(sha256sum <"${tarball[$lib]}" | cut -d' ' -f1)
  done
}

stage_sources() {
  local lib dir missing=()
  for dir in "${source_folders[@]}"; do
    [ -f "$dir/SHA256SUMS" ] || fail "no SHA256SUMS in $dir"
  done
  for lib in "${libraries[@]}"; do
    for dir in "${source_folders[@]}"; do
      if find_tarball "$dir" "${source_package[$lib]}" >/dev/null; then
        source_from_folder "$lib" "$dir"
        break
      fi
    done
    [ -n "${tarball[$lib]:-}" ] || missing+=("$lib")
  done
  [ ${#missing[@]} -eq 0 ] || sources_from_apt "${missing[@]}"
}

# ---- deps: the prefix and its lock ------------------------------------------------

# use_prefix NAME: the prefix CACHE/NAME, in deps by its real path (its files
# name it, so it is in every key; a cache reached through a link is the same
# cache), and linked from out/deps, where the presets, tests and scripts look.
use_prefix() {
  local link=$out/deps
  mkdir -p "$cache_root/$1" "$out"
  deps=$(cd "$cache_root/$1" && pwd -P)
  work=$out/work # the libraries' unpacked sources, build trees and logs
  # Before the cache moved out of the clone, the prefix was a folder here.
  [ -L "$link" ] || [ ! -e "$link" ] || rm -rf "$link"
  ln -sfn "$deps" "$link"
}

# lock_prefix shared|exclusive: the prefix's lock, held in that mode until this
# run ends (or asks again), once the runs that hold it otherwise let it go.
# The programs this run starts hold it with it.
lock_prefix() {
  [ -n "${prefix_lock:-}" ] || exec {prefix_lock}>>"$deps.lock"
  flock --nonblock "--$1" "$prefix_lock" && return 0
  echo "  waiting for another run that uses $deps"
  flock "--$1" "$prefix_lock"
}

# ---- deps: helpers of the recipes ------------------------------------------------
# Each build script names those it calls in its recipe_helpers: they are in
# the keys.

# unpack LIB: a fresh source tree in $work/LIB/src; prints its path.
unpack() {
  local src=$work/$1/src
  rm -rf "${work:?}/$1"
  mkdir -p "$src"
  tar -xf "${tarball[$1]}" -C "$src" --strip-components=1
  printf '%s\n' "$src"
}

# allegro_generated_files SRC: Debian's repack of Allegro leaves out generated
# files, and Allegro's own generators make three of them again (its
# misc/regenerate.sh would too, but needs indent). The fourth, the Direct3D
# shaders, is Windows' alone.
allegro_generated_files() {
  (
    cd "$1"
    python3 misc/make_converters.py
    python3 misc/make_scanline_drawers.py >src/scanline_drawers.inc
    sh misc/gl_mkalias.sh
  )
}

# ---- deps: the cache ---------------------------------------------------------------

declare -A key
# cache_key LIB: its source, its recipe, the toolchain, and the keys of the
# libraries it links to.
cache_key() {
  local lib=$1 used
  {
    echo "${checksum[$lib]:-}"
    declare -f "build_$lib"
    echo "$common_id"
    for used in ${uses[$lib]:-}; do echo "${key[$used]}"; done
  } | sha256sum | cut -d' ' -f1
}

# up_to_date STEP...: whether every stamp holds its step's key.
up_to_date() {
  local step status=0
  for step in "$@"; do
    key[$step]=$(cache_key "$step")
    [ "$(cat "$deps/stamps/$step" 2>/dev/null)" = "${key[$step]}" ] || status=1
  done
  return $status
}

# build_cached STEP: runs build_STEP unless its stamp holds the same key; its
# output goes to a log, shown when it fails.
build_cached() {
  local step=$1 stamp=$deps/stamps/$1 log=$work/$1.log started status
  key[$step]=$(cache_key "$step")
  if [ "$(cat "$stamp" 2>/dev/null)" = "${key[$step]}" ]; then
    return 0
  fi
  echo "  building $step"
  mkdir -p "$work" "$deps/stamps"
  rm -f "$stamp"
  started=$SECONDS
  # Not under 'if' or '||': there the build would not stop at its first error.
  set +e
  (
    set -e
    "build_$step"
  ) >"$log" 2>&1
  status=$?
  set -e
  if [ $status -ne 0 ]; then
    tail -n 30 "$log" >&2
    fail "building $step failed (the whole log: $log)"
  fi
  echo "${key[$step]}" >"$stamp"
  echo $((SECONDS - started)) >"$stamp.seconds" # for scripts/bench.sh
  rm -rf "${work:?}/$step/src"
  echo "  built $step in $((SECONDS - started)) s"
  built+=("$step")
}

# build_deps STEP...: each step built where its stamp is out of date, in
# order. The run then goes on holding the prefix's lock shared: what it builds
# next reads the prefix, which no other run may change meanwhile.
build_deps() {
  local step started=$SECONDS
  built=()
  common_id=$(toolchain_id)
  echo "Dependencies in $deps"
  lock_prefix shared
  if ! up_to_date "$@"; then
    lock_prefix exclusive # another run may have built them meanwhile
    for step in "$@"; do build_cached "$step"; done
    lock_prefix shared
  fi
  if [ ${#built[@]} -eq 0 ]; then
    echo "Dependencies: all up to date, nothing rebuilt ($((SECONDS - started)) s)"
  else
    echo "Dependencies: built ${built[*]} in $((SECONDS - started)) s"
  fi
}
