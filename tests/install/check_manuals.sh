#!/usr/bin/env bash
# The manual pages graphics_lib(3) and tonex_lib(3), made from the comment
# block at the top of each header: each renders without a warning, its NAME
# line is the block's first paragraph, and its DESCRIPTION says every word of
# the rest of the block, in order. A header of awkward text (brackets,
# semicolons, backslashes, a leading dot or quote) fares the same, and one
# whose block does not start with "name — summary" is refused.
# Usage: check_manuals.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -euo pipefail
src=$1
build=$2
work=$3
generator=$src/cmake/manpage-from-header.cmake
failed=0
rm -rf "$work"
mkdir -p "$work"

fail() {
  echo "FAILED: $*"
  failed=1
}

# The lines of a header's top comment block, without the comment's marks.
block() { # HEADER
  sed -n '1d; /\*\//q; s/^ \* \{0,1\}//; p' "$1"
}

# One word a line; list items' dashes and bullets are left out.
words() {
  tr -s '[:blank:]' '\n' | sed '/^$/d; /^-$/d; /^o$/d'
}

check_page() { # PAGE HEADER LIB
  local page=$1 header=$2 lib=$3 warnings title want got
  warnings=$(groff -man -ww -z -Tutf8 "$page" 2>&1)
  [ -z "$warnings" ] || fail "$lib: groff warns: $warnings"

  # NAME: "lib — summary." of the header, as whatis shows it.
  title=$(block "$header" | sed '/^$/,$d' | tr '\n' ' ' | sed -E 's/ +$//; s/\.$//; s/ — / - /')
  want="$page: \"$title\""
  got=$(lexgrog "$page" 2>&1) || true
  [ "$got" = "$want" ] || fail "$lib: whatis entry: $got, expected $want"

  # DESCRIPTION, in one long line a paragraph so that no word is hyphenated.
  block "$header" | sed '1,/^$/d' | words >"$work/$lib.want"
  groff -man -Tascii -rLL=5000n -P-cbou "$page" 2>/dev/null |
    sed -n '/^DESCRIPTION$/,/^SEE ALSO$/p' | sed '1d; $d' | words >"$work/$lib.got"
  diff "$work/$lib.want" "$work/$lib.got" >"$work/$lib.diff" ||
    fail "$lib: the page's description differs from the header's block:
$(head -20 "$work/$lib.diff")"
}

# ---- The built pages ------------------------------------------------------------

for lib in graphics_lib tonex_lib; do
  page=$build/$lib.3
  if [ -f "$page" ]; then
    check_page "$page" "$src/include/$lib.h" "$lib"
  else
    fail "no page $page"
  fi
done

# ---- Awkward text -----------------------------------------------------------------

cat >"$work/awkward.h" <<'EOF'
/*
 * awkward — a library whose manual
 * has [brackets]; and semicolons.
 *
 * Code, with a line that starts with a dot:
 *     call(a[1]; b);                 brackets [and] semicolons;
 *     ... more(x) ...
 *     printf("\n");                  a backslash
 * 'Quoted' text after code [a bracket
 * closed a line later], and a list:
 *   - first item [one];
 *     its second line
 *   - second item \n
 * .Not a request, and the end.
 */
EOF
cmake -DHEADER="$work/awkward.h" -DPAGE="$work/awkward.3" -DLIB=awkward -DVERSION=1 \
  -P "$generator" >/dev/null
check_page "$work/awkward.3" "$work/awkward.h" awkward

printf '/*\n * awkward: no summary here\n */\n' >"$work/untitled.h"
status=0
said=$(cmake -DHEADER="$work/untitled.h" -DPAGE="$work/untitled.3" -DLIB=awkward -DVERSION=1 \
  -P "$generator" 2>&1) || status=$?
said=$(tr -s ' \n' ' ' <<<"$said") # as one line, however CMake wrapped it
{ [ "$status" -ne 0 ] && [[ $said == *"untitled.h: the block does not begin with"* ]] &&
  [ ! -e "$work/untitled.3" ]; } || fail "a block without a summary: status $status, said: $said"

exit "$failed"
