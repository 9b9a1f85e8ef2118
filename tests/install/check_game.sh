#!/usr/bin/env bash
# The game as installed: run from the install prefix, in a directory far from
# the sources, it shows the menu and leaves with option 3; its options answer
# as documented; its manual page is in the games section and renders cleanly.
# Usage: check_game.sh BUILD_DIR WORK_DIR VERSION
set -euo pipefail
build=$1
work=$2
version=$3

rm -rf "$work"
mkdir -p "$work/elsewhere"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
game=$prefix/bin/bastiona
cd "$work/elsewhere"
failed=0

fail() {
  echo "FAILED: $*"
  failed=1
}

# Runs the game with the arguments, standard input from $input; sets status, out, err.
run_game() {
  status=0
  "$game" "$@" <<<"$input" >out 2>err || status=$?
  out=$(cat out)
  err=$(cat err)
}

# ---- The menu, then Exit ------------------------------------------------------------

input=3
run_game
[ "$status" -eq 0 ] || fail "option 3: exit status $status"
[[ $out == *"Highscore: 0"*"Select an option by entering a number: "* ]] ||
  fail "option 3: no menu in: $out"

# ---- Options ----------------------------------------------------------------------------

input=
run_game --help
usage=$out
{ [ "$status" -eq 0 ] && [ -z "$err" ] && [[ $usage == "Usage: bastiona "* ]]; } ||
  fail "--help: status $status, out: $out, err: $err"

run_game --version
{ [ "$status" -eq 0 ] && [ -z "$err" ] && [ "$out" = "bastiona $version" ]; } ||
  fail "--version: status $status, out: $out, err: $err"

# Anything else: one line naming it, then the usage, on standard error; nothing
# on standard output, and no game.
for args in "--colour" "-h" "3" "--help --version" "--version extra"; do
  read -r -a words <<<"$args"
  run_game "${words[@]}"
  case ${words[0]} in
  --help | --version) unexpected=${words[1]} ;;
  *) unexpected=${words[0]} ;;
  esac
  { [ "$status" -eq 2 ] && [ -z "$out" ] &&
    [ "$err" = "bastiona: unexpected argument '$unexpected'"$'\n'"$usage" ]; } ||
    fail "$args: status $status, out: $out, err: $err"
done

# ---- The manual page ------------------------------------------------------------------

page=$prefix/share/man/man6/bastiona.6
if [ ! -f "$page" ]; then
  fail "no manual page at $page"
else
  warnings=$(groff -man -ww -z -Tutf8 "$page" 2>&1)
  [ -z "$warnings" ] || fail "the manual page: $warnings"
  text=$(groff -man -Tutf8 -P-cbou "$page" 2>/dev/null)
  [[ $text == *"bastiona $version"* ]] || fail "the manual page does not name version $version"
fi

exit "$failed"
