#!/usr/bin/env bash
# The headers and their includes, in three checks:
#  1. every installed header, copied alone with the other installed ones,
#     compiles by itself as C99 and as C++17 with every warning an error,
#     and includes nothing but installed headers and the C library's;
#  2. no chain of #include "..." lines in the tree runs in a circle;
#  3. no file includes a header of a layer above its own.
#
# The layers, lowest first; a file may include headers of its own layer and
# of the layers it builds on:
#   interface   filter/*.h, kernel/*.h: records, exports, result codes, the
#               kernel services (builds on nothing)
#   common      xbm/common/: what the reading and the writing side share
#               (block size, branch hints, checks; builds on the interface)
#   reading     xbm/read/ (builds on the interface and common)
#   writing     xbm/write/ (builds on those and reading: XbmHeader)
#   operations  filter/*.cpp, kernel/*.cpp: the entry points and the
#               information query (build on all four)
#   host        host/kernel/, host/tool/: the reference host (builds on the
#               interface only; the tool also on host/kernel/)
# Tests, benchmarks, fuzz targets and examples stand outside the layers and
# may include anything, but take part in the circle check.
#
# Usage: check_headers.sh SOURCE_DIR C_COMPILER CXX_COMPILER "FLAGS"
#        INSTALLED_HEADER...
set -uo pipefail
root=$(realpath "$1") cc=$2 cxx=$3 flags=$4
shift 4
installed=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}

# --- 1. The installed headers, alone --------------------------------------
c_library=" assert.h complex.h ctype.h errno.h fenv.h float.h inttypes.h
  iso646.h limits.h locale.h math.h setjmp.h signal.h stdarg.h stdbool.h
  stddef.h stdint.h stdio.h stdlib.h string.h tgmath.h time.h wchar.h
  wctype.h "
for h in "${installed[@]}"; do
  mkdir -p "$work/include/$(dirname "$h")"
  cp "$root/$h" "$work/include/$h"
done
for h in "${installed[@]}"; do
  while read -r kind name; do
    case $kind in
    quoted) [[ " ${installed[*]} " == *" $name "* ]] ||
      fail "$h includes \"$name\", which is not installed" ;;
    system) [[ $c_library == *" $name "* ]] ||
      fail "$h includes <$name>, which is not the C library's" ;;
    esac
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/quoted \1/p
    s/^[[:space:]]*#[[:space:]]*include[[:space:]]*<\([^>]*\)>.*/system \1/p' "$root/$h")
  # The header, and a declaration so that the unit is never empty.
  printf '#include "%s"\ntypedef int unit_is_not_empty;\n' "$h" >"$work/unit.c"
  # shellcheck disable=SC2086 # FLAGS is a list of options
  $cc $flags -std=c99 -Wall -Wextra -pedantic -Werror -fsyntax-only \
    -I"$work/include" -x c "$work/unit.c" 2>"$work/c.log" ||
    { cat "$work/c.log"; fail "$h as C99"; }
  # shellcheck disable=SC2086
  $cxx $flags -std=c++17 -Wall -Wextra -pedantic -Werror -fsyntax-only \
    -I"$work/include" -x c++ "$work/unit.c" 2>"$work/cxx.log" ||
    { cat "$work/cxx.log"; fail "$h as C++17"; }
done
echo "installed headers alone, as C99 and as C++17: ${#installed[@]} checked"

# --- 2 and 3. Circles and layers -----------------------------------------
cd "$root" || exit 1
layer_of() {
  case $1 in
  filter/*.h | kernel/*.h) echo 0 ;;
  xbm/common/*) echo 1 ;;
  xbm/read/*) echo 2 ;;
  xbm/write/*) echo 3 ;;
  filter/* | kernel/*) echo 4 ;;
  host/kernel/*) echo 5 ;;
  host/tool/*) echo 6 ;;
  *) echo outside ;;
  esac
}
# May a file of layer $1 include a header of layer $2?
may_include() {
  case $1 in
  outside) return 0 ;;
  0) [ "$2" = 0 ] ;;
  1) [[ $2 == [01] ]] ;;
  2) [[ $2 == [012] ]] ;;
  3) [[ $2 == [0123] ]] ;;
  4) [[ $2 == [01234] ]] ;;
  5) [[ $2 == [05] ]] ;;
  6) [[ $2 == [056] ]] ;;
  esac
}
# The C and C++ files of the tree: git's list in a checkout, else all.
sources() {
  git ls-files --cached --others --exclude-standard -- '*.h' '*.c' '*.cpp' 2>/dev/null ||
    find . -path ./build -prune -o -type f \( -name '*.h' -o -name '*.c' -o -name '*.cpp' \) -print |
    sed 's|^\./||'
}
edges=0
: >"$work/edges"
while IFS= read -r file; do
  from=$(layer_of "$file")
  while IFS= read -r target; do
    [ -e "$target" ] || fail "$file includes \"$target\", which is no file of the tree"
    echo "$file $target" >>"$work/edges"
    edges=$((edges + 1))
    to=$(layer_of "$target")
    may_include "$from" "$to" || fail "$file (layer $from) includes $target (layer $to)"
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(sources | sort)
tsort "$work/edges" >/dev/null 2>"$work/tsort.log" ||
  { cat "$work/tsort.log"; fail "an include chain runs in a circle"; }
[ "$failed" -eq 0 ] && echo "includes in the tree: $edges, no circle, none upwards"
[ "$failed" -eq 0 ]
