#!/usr/bin/env bash
# The C host (examples/c_host) on Windows, against the Windows build
# installed under a prefix (or an unpacked package): built with mingw as C99 with every warning an
# error, its services as corvane_kernel.dll (the module the filter imports
# them from, by ordinal) beside the program and the installed xbmfilter.dll,
# and run under Wine on the samples and an image whose width is no multiple
# of 8; its PBM and saved XBM must be the bytes the installed xbm.exe makes
# (tests/c_host_checks.sh). The example's CMake project is built and run as
# well. Wine's settings come from the caller.
# Usage: c_host.sh BUILD_DIR|PREFIX EXAMPLE_DIR SAMPLES_DIR (a build folder
# is installed under a scratch prefix first)
set -euo pipefail
example=$(realpath "$2") samples=$(realpath "$3")
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -f "$1/CMakeCache.txt" ]; then
  prefix=$work/prefix
  cmake --install "$1" --prefix "$prefix" >"$work/install.log"
else
  prefix=$(realpath "$1")
fi
include=$prefix/include/xbmfilter
cd "$work"
. "$root/tests/c_host_checks.sh"
# The compilers of the installed DLLs' machine: i686 or x86-64.
if file -b "$prefix/bin/xbmfilter.dll" | grep -q '^PE32+'; then
  mingw=x86_64-w64-mingw32 toolchain=mingw-x86_64.cmake
else
  mingw=i686-w64-mingw32 toolchain=mingw-i686.cmake
fi
gcc=$mingw-gcc-posix
flags="-std=c99 -Wall -Wextra -pedantic -Werror"

mkdir app
# shellcheck disable=SC2086 # flags is a list of options
say $gcc $flags -shared -DC_HOST_KERNEL_DLL -I "$include" "$example/c_host.c" \
  "$include/kernel/corvane_kernel.def" -o app/corvane_kernel.dll
say $mingw-dlltool --input-def "$include/kernel/corvane_kernel.def" \
  --output-lib libcorvane_kernel.a
# shellcheck disable=SC2086
say $gcc $flags -DC_HOST_KERNEL_IN_DLL -I "$include" "$example/c_host.c" \
  -L "$prefix/lib" -lxbmfilter libcorvane_kernel.a -o app/c_host.exe
cp "$prefix/bin/xbmfilter.dll" app/
# Both halves compile as C++17 too.
for half in C_HOST_KERNEL_DLL C_HOST_KERNEL_IN_DLL; do
  $mingw-g++-posix -std=c++17 -Wall -Wextra -pedantic -Werror -fsyntax-only \
    -D$half -I "$include" -x c++ "$example/c_host.c" || fail "c_host.c ($half) as C++17"
done

# The kernel lives in the DLL, so the host has no account of it to give;
# the palette it reports is kept where the host's own SetBitmapPalette keeps
# it, and app/ holds no other kernel.
host() {
  local rc=0
  say wine "$work/app/c_host.exe" "$@" >out.raw || rc=$?
  tr -d '\r' <out.raw
  rm -f out.raw
  return "$rc"
}
tool() { wine "$prefix/bin/xbm.exe" "$@"; }
c_host_cases "$samples" ""

cmake -S "$example" -B cmake-build -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$toolchain" \
  -DXbmFilter_DIR="$prefix/lib/cmake/XbmFilter" >cmake.log 2>&1 &&
  cmake --build cmake-build >>cmake.log 2>&1 || { cat cmake.log; fail "the example's CMake project"; }
cp "$prefix/bin/xbmfilter.dll" cmake-build/
wine cmake-build/c_host.exe arrow.xbm cm.pbm cm.xbm >/dev/null && cmp -s cm.pbm tool/arrow.pbm ||
  fail "c_host.exe from the CMake project"
[ "$failed" -eq 0 ] && echo "c_host.exe under Wine: built as C99 (and compiled as C++17) against the installed headers; its pixels and files agree with xbm.exe's"
[ "$failed" -eq 0 ]
