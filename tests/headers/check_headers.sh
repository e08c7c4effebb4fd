#!/usr/bin/env bash
# The headers and their includes, in three checks:
#  1. every installed header, copied alone with the other installed ones in
#     the installed layout (include/xbmfilter/..., include/xbmfilter.h),
#     compiles by itself as C99 and as C++17 (-Wold-style-cast too) with
#     every warning an error, with the build's compilers and with clang for
#     32- and 64-bit Windows as Microsoft's compiler sees them (clang's
#     msvc targets), and includes nothing but installed headers and the C
#     library's; XBM_CALL expands to the spelling each compiler takes; the
#     umbrella header compiles as <xbmfilter.h> and a header of the set as
#     <xbmfilter/filter/exports.h>, with the include folder alone on the path;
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
#   writing     xbm/write/ (builds on the interface and common alone)
#   operations  filter/*.cpp, kernel/*.cpp: the entry points and the
#               information query (build on all four)
#   host        host/kernel/: the stand-in kernel (builds on the interface)
#   system      host/platform/: the calls the tool and the conversion
#               library make to their operating system (on the interface
#               and host/kernel/'s open flags)
#   conversion  host/convert/: the readers, the bitmapper, the writers
#               (on the interface, host/kernel/ and the system calls)
#   tool        host/tool/: the command line and the careful output (on
#               all of those)
# Tests, benchmarks, fuzz targets and examples stand outside the layers and
# may include anything, but take part in the circle check.
#
# A quoted include names a file relative to the including one, or failing
# that, to the top of the tree.
#
# Usage: check_headers.sh SOURCE_DIR C_COMPILER CXX_COMPILER "FLAGS"
#        UMBRELLA_HEADER INSTALLED_HEADER...
set -uo pipefail
root=$(realpath "$1") cc=$2 cxx=$3 flags=$4 umbrella=$5
shift 5
installed=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}

# resolve FILE NAME: the file of the tree that FILE's #include "NAME" names.
resolve() {
  local near
  near=$(realpath -m --relative-to="$root" "$root/$(dirname "$1")/$2")
  if [ -e "$root/$near" ]; then echo "$near"; else echo "$2"; fi
}

# --- 1. The installed headers, alone --------------------------------------
c_library=" assert.h complex.h ctype.h errno.h fenv.h float.h inttypes.h
  iso646.h limits.h locale.h math.h setjmp.h signal.h stdarg.h stdbool.h
  stddef.h stdint.h stdio.h stdlib.h string.h tgmath.h time.h wchar.h
  wctype.h "
set_dir=$work/include/xbmfilter
for h in "${installed[@]}"; do
  mkdir -p "$set_dir/$(dirname "$h")"
  cp "$root/$h" "$set_dir/$h"
done
cp "$umbrella" "$work/include/xbmfilter.h"
# compile_both UNIT INCLUDE_DIR WHAT: UNIT compiles as C99 and as C++17 with
# every warning an error, INCLUDE_DIR on the path.
compile_both() {
  # shellcheck disable=SC2086 # FLAGS is a list of options
  $cc $flags -std=c99 -Wall -Wextra -pedantic -Werror -fsyntax-only \
    -I"$2" -x c "$1" 2>"$work/c.log" || { cat "$work/c.log"; fail "$3 as C99"; }
  # shellcheck disable=SC2086
  $cxx $flags -std=c++17 -Wall -Wextra -pedantic -Wold-style-cast -Werror \
    -fsyntax-only -I"$2" -x c++ "$1" 2>"$work/cxx.log" ||
    { cat "$work/cxx.log"; fail "$3 as C++17"; }
}
for h in "${installed[@]}"; do
  while read -r kind name; do
    case $kind in
    quoted) name=$(resolve "$h" "$name")
      [[ " ${installed[*]} " == *" $name "* ]] ||
      fail "$h includes \"$name\", which is not installed" ;;
    system) [[ $c_library == *" $name "* ]] ||
      fail "$h includes <$name>, which is not the C library's" ;;
    esac
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/quoted \1/p
    s/^[[:space:]]*#[[:space:]]*include[[:space:]]*<\([^>]*\)>.*/system \1/p' "$root/$h")
  # The header, and a declaration so that the unit is never empty.
  printf '#include "%s"\ntypedef int unit_is_not_empty;\n' "$h" >"$work/unit.c"
  compile_both "$work/unit.c" "$set_dir" "$h"
done
echo "installed headers alone, as C99 and as C++17: ${#installed[@]} checked"
# The two ways in from the include folder alone, with the umbrella's
# contents used: the result codes' text and an operation.
for include in xbmfilter.h xbmfilter/filter/exports.h; do
  printf '#include <%s>\n' "$include" >"$work/through.c"
  [ "$include" = xbmfilter.h ] && cat >>"$work/through.c" <<'UNIT'
const char *text_of(int code) { return xbmResultText(code); }
int32_t info(InfoRequest *request) { return fltInfo(request); }
UNIT
  echo 'typedef int unit_is_not_empty;' >>"$work/through.c"
  compile_both "$work/through.c" "$work/include" "<$include>"
done
echo "<xbmfilter.h> and <xbmfilter/filter/exports.h> with the include folder alone: C99 and C++17"

# Microsoft's compiler has no __attribute__, but clang takes it even as that
# compiler's stand-in: what XBM_CALL expands to is looked at for each kind
# of compiler, then the headers compiled as clang for Windows. The clang
# given by CLANG (default clang).
clang=${CLANG:-clang}
printf '#include "filter/calling_convention.h"\nxbm_call_is:XBM_CALL\n' >"$work/call.c"
expansion() { # COMPILER OPTIONS...: XBM_CALL as the compiler's preprocessor gives it
  "$@" -E -I"$set_dir" "$work/call.c" 2>"$work/call.log" |
    sed -n 's/^xbm_call_is:[[:space:]]*//p' | sed 's/[[:space:]]*$//'
}
i386_cc=stdcall-attribute
# shellcheck disable=SC2086
$cc $flags -dM -E -x c /dev/null | grep -q '^#define __i386__ ' || i386_cc=none
while read -r want compiler; do
  [ "$want" = none ] && want=""
  [ "$want" = stdcall-attribute ] && want="__attribute__((stdcall))"
  # shellcheck disable=SC2086 # the compiler and its options
  got=$(expansion $compiler)
  [ -s "$work/call.log" ] && cat "$work/call.log"
  echo "XBM_CALL with $compiler: '$got'"
  [ "$got" = "$want" ] || fail "XBM_CALL with $compiler is '$got', wanted '$want'"
done <<CASES
__stdcall $clang --target=i686-pc-windows-msvc
__stdcall $clang --driver-mode=cl --target=i686-pc-windows-msvc
__stdcall $cc $flags -U__GNUC__ -U__stdcall -D_MSC_VER=1930 -D_M_IX86
none $clang --target=x86_64-pc-windows-msvc
stdcall-attribute $clang --target=i686-w64-windows-gnu
stdcall-attribute $clang --target=i686-linux-gnu
none $clang --target=x86_64-linux-gnu
$i386_cc $cc $flags
CASES

# Without a C library for Windows at hand, clang's own headers serve
# (-ffreestanding) and a stand-in declares what the installed headers use
# of the rest, as the C library does.
mkdir -p "$work/crt"
cat >"$work/crt/string.h" <<'STANDIN'
#include <stddef.h>
#ifdef __cplusplus
extern "C" {
#endif
void *memcpy(void *to, const void *from, size_t count);
#ifdef __cplusplus
}
#endif
STANDIN
windows=0
for target in i686-pc-windows-msvc x86_64-pc-windows-msvc; do
  for h in "${installed[@]}"; do
    printf '#include "%s"\ntypedef int unit_is_not_empty;\n' "$h" >"$work/unit.c"
    for language in "c -std=c99" "c++ -std=c++17 -Wold-style-cast"; do
      # shellcheck disable=SC2086 # the language and its options
      $clang --target=$target -ffreestanding -x $language -Wall -Wextra -pedantic \
        -Werror -fsyntax-only -I"$set_dir" -isystem "$work/crt" "$work/unit.c" \
        2>"$work/windows.log" || { cat "$work/windows.log"; fail "$h, $target, ${language%% *}"; }
      windows=$((windows + 1))
    done
  done
done
echo "installed headers with $clang --target=i686-pc-windows-msvc and x86_64-pc-windows-msvc, C99 and C++17: $windows compiles"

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
  host/platform/*) echo 6 ;;
  host/convert/*) echo 7 ;;
  host/tool/*) echo 8 ;;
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
  3) [[ $2 == [013] ]] ;;
  4) [[ $2 == [01234] ]] ;;
  5) [[ $2 == [05] ]] ;;
  6) [[ $2 == [056] ]] ;;
  7) [[ $2 == [0567] ]] ;;
  8) [[ $2 == [05678] ]] ;;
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
    target=$(resolve "$file" "$target")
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
