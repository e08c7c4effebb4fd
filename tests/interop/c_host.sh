#!/usr/bin/env bash
# The C host (examples/c_host) against an installed prefix: built as C99
# with every warning an error from the installed headers alone, linked with
# the filter but not the stand-in kernel (it is its own kernel), and run on
# the samples and an image whose width is no multiple of 8; its PBM and its
# saved XBM must be the bytes the installed tool makes of the same file
# (tests/c_host_checks.sh). The example's CMake project is built and run as
# well. Usage: c_host.sh BUILD_DIR EXAMPLE_DIR SAMPLES_DIR
set -euo pipefail
build=$(realpath "$1") example=$(realpath "$2") samples=$(realpath "$3")
checks="$(cd "$(dirname "$0")/.." && pwd)/c_host_checks.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log"
cd "$work"
. "$checks"

say cc -std=c99 -Wall -Wextra -pedantic -Werror -I "$prefix/include/xbmfilter" \
  "$example/c_host.c" -L "$prefix/lib" -lxbmfilter -Wl,-rpath,"$prefix/lib" -o c_host
readelf -d c_host | grep -q 'NEEDED.*libcorvane_kernel' && fail "c_host links the stand-in kernel"
readelf -d c_host | grep -q 'NEEDED.*libxbmfilter' || fail "c_host does not link the filter"

host() { say "$work/c_host" "$@"; }
tool() { "$prefix/bin/xbm" "$@"; }
# The last line says that the filter took its memory from the host's own
# MemAlloc and gave back every block and closed every file.
c_host_cases "$samples" "kernel: every file closed, every block freed"

cmake -S "$example" -B cmake-build -DCMAKE_PREFIX_PATH="$prefix" >cmake.log 2>&1 &&
  cmake --build cmake-build >>cmake.log 2>&1 || { cat cmake.log; fail "the example's CMake project"; }
cmake-build/c_host arrow.xbm cm.pbm cm.xbm >/dev/null && cmp -s cm.pbm tool/arrow.pbm ||
  fail "c_host from the CMake project"
[ "$failed" -eq 0 ] && echo "c_host: built as C99 against the installed headers; its pixels and files agree with the tool's"
[ "$failed" -eq 0 ]
