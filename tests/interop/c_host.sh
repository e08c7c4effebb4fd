#!/usr/bin/env bash
# The C host (examples/c_host) against an installed prefix: built as C99
# with every warning an error from the installed headers alone (the paths
# from pkg-config), linked with the filter but not the stand-in kernel (it
# is its own kernel), and run on the samples and an image whose width is no
# multiple of 8; its PBM and its saved XBM must be the bytes the installed
# tool makes of the same file (tests/c_host_checks.sh). Built as C++17 it
# makes the same files. The example's CMake project is built and run as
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

export PKG_CONFIG_PATH=$prefix/lib/pkgconfig LD_LIBRARY_PATH=$prefix/lib
# shellcheck disable=SC2046 # pkg-config's answer is a list of options
say cc -std=c99 -Wall -Wextra -pedantic -Werror "$example/c_host.c" \
  $(pkg-config --cflags --libs xbmfilter) -o c_host
# shellcheck disable=SC2046
say c++ -std=c++17 -Wall -Wextra -pedantic -Werror -x c++ "$example/c_host.c" \
  $(pkg-config --cflags --libs xbmfilter) -o c_host_cxx
readelf -d c_host | grep -q 'NEEDED.*libcorvane_kernel' && fail "c_host links the stand-in kernel"
readelf -d c_host | grep -q 'NEEDED.*libxbmfilter' || fail "c_host does not link the filter"

host() { say "$work/c_host" "$@"; }
tool() { "$prefix/bin/xbm" "$@"; }
# The last line says that the filter took its memory from the host's own
# MemAlloc and gave back every block and closed every file.
c_host_cases "$samples" "kernel: every file closed, every block freed"

mkdir cxx
(cd cxx && "$work/c_host_cxx" ../arrow.xbm arrow.pbm arrow.xbm >/dev/null) &&
  cmp -s cxx/arrow.pbm tool/arrow.pbm && cmp -s cxx/arrow.xbm host/arrow.xbm ||
  fail "c_host built as C++"

cmake -S "$example" -B cmake-build -DCMAKE_PREFIX_PATH="$prefix" >cmake.log 2>&1 &&
  cmake --build cmake-build >>cmake.log 2>&1 || { cat cmake.log; fail "the example's CMake project"; }
cmake-build/c_host arrow.xbm cm.pbm cm.xbm >/dev/null && cmp -s cm.pbm tool/arrow.pbm ||
  fail "c_host from the CMake project"
[ "$failed" -eq 0 ] && echo "c_host: built as C99 and C++17 against the installed headers; its pixels and files agree with the tool's"
[ "$failed" -eq 0 ]
