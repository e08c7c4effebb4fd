#!/usr/bin/env bash
# The C host (examples/c_host) against an installed prefix: built as C99
# with every warning an error from the installed headers alone, linked with
# the filter but not the stand-in kernel (it is its own kernel), run on the
# samples and on an image whose width is no multiple of 8; its PBM and its
# saved XBM must be the bytes the installed tool makes of the same file.
# The example's CMake project is built and run as well.
# Usage: c_host.sh BUILD_DIR EXAMPLE_DIR SAMPLES_DIR
set -euo pipefail
build=$(realpath "$1") example=$(realpath "$2") samples=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log"
cd "$work"
failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}
say() { # the command, then run it
  echo "+ $*"
  "$@"
}

say cc -std=c99 -Wall -Wextra -pedantic -Werror -I "$prefix/include/xbmfilter" \
  "$example/c_host.c" -L "$prefix/lib" -lxbmfilter -Wl,-rpath,"$prefix/lib" -o c_host
readelf -d c_host | grep -q 'NEEDED.*libcorvane_kernel' && fail "c_host links the stand-in kernel"
readelf -d c_host | grep -q 'NEEDED.*libxbmfilter' || fail "c_host does not link the filter"

pbmnoise -randomseed=3 37 11 >noise.pbm
"$prefix/bin/xbm" convert noise.pbm noise.xbm
cp "$samples"/*.xbm .
mkdir host tool
for f in *.xbm; do
  base=${f%.xbm}
  # In a folder of its own: the saved identifier comes from the name as
  # given (OUT.xbm gives OUT_xbm), and the tool's from the bare name.
  (cd host && say ../c_host "../$f" "$base.pbm" "$base.xbm") >"$base.out" || fail "c_host $f"
  cat "$base.out"
  "$prefix/bin/xbm" convert "$f" "tool/$base.pbm"
  "$prefix/bin/xbm" convert "$f" "tool/$base.xbm"
  read -r w h < <(xbmtopbm "$f" | pamfile -machine | awk '{ print $4, $5 }')
  grep -qx "info: $w x $h pixels, 1 bit per pixel, image size $(((w + 31) / 32 * 4 * h)) bytes" "$base.out" ||
    fail "$f: info"
  grep -qx "load: $h rows, palette ffffff 000000, PBM in $base.pbm" "$base.out" || fail "$f: load"
  grep -qx "save: XBM in $base.xbm" "$base.out" || fail "$f: save"
  # The filter took its memory and files from the host's own services.
  grep -qx "kernel: every file closed, every block freed" "$base.out" || fail "$f: kernel"
  cmp -s "host/$base.pbm" "tool/$base.pbm" || fail "$f: PBM differs from the tool's"
  cmp -s "host/$base.xbm" "tool/$base.xbm" || fail "$f: saved XBM differs from the tool's"
done
# The same pixels netpbm reads in the file.
cmp -s <(pnmtoplainpnm host/noise.pbm) <(pnmtoplainpnm noise.pbm) || fail "noise: pixels"

cmake -S "$example" -B cmake-build -DCMAKE_PREFIX_PATH="$prefix" >cmake.log 2>&1 &&
  cmake --build cmake-build >>cmake.log 2>&1 || { cat cmake.log; fail "the example's CMake project"; }
cmake-build/c_host arrow.xbm cm.pbm cm.xbm >/dev/null && cmp -s cm.pbm tool/arrow.pbm ||
  fail "c_host from the CMake project"
[ "$failed" -eq 0 ] && echo "c_host: built as C99 against the installed headers; its pixels and files agree with the tool's"
[ "$failed" -eq 0 ]
