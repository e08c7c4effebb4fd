#!/usr/bin/env bash
# The Linux packages cpack makes of a build: a .tar.gz and a Debian package.
# Each is listed and unpacked in a scratch folder (the Debian package with
# dpkg -x, never installed); the C host (examples/c_host) is built against
# the unpacked files with pkg-config alone, and its PBM and saved XBM of the
# samples must be the bytes the unpacked tool makes.
# Usage: linux.sh BUILD_DIR EXAMPLE_DIR SAMPLES_DIR
set -euo pipefail
build=$(realpath "$1") example=$(realpath "$2") samples=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(cd "$(dirname "$0")/.." && pwd)/c_host_checks.sh" # fail
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
(cd "$build" && cpack -G "TGZ;DEB" -B "$work/out") >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; exit 1; }

# The files every package holds, under its prefix.
wanted="bin/xbm lib/libxbmfilter.so lib/libcorvane_kernel.so
  include/xbmfilter/filter/exports.h include/xbmfilter/filter/host_records.h
  include/xbmfilter/filter/result_codes.h include/xbmfilter/filter/calling_convention.h
  include/xbmfilter/filter/version.h include/xbmfilter/kernel/services.h
  include/xbmfilter/host/kernel/corvane_kernel.h include/xbmfilter/kernel/corvane_kernel.def
  include/xbmfilter/filter/xbmfilter.def lib/pkgconfig/xbmfilter.pc
  lib/pkgconfig/corvane_kernel.pc lib/cmake/XbmFilter/XbmFilterConfig.cmake
  share/doc/xbmfilter/README.md share/doc/xbmfilter/docs/hosts.md"
# has_files LISTING PREFIX: every wanted file is in the listing (one path a line).
has_files() {
  local f
  for f in $wanted; do
    grep -qx "$2$f" "$1" || fail "$(basename "$1" .list): no $2$f"
  done
}

# example ROOT: the C host built against the packages' files under ROOT (the
# folder with lib/pkgconfig) and run on samples against the unpacked tool.
example() {
  local root=$1 f base
  echo "+ cc c_host.c \$(pkg-config --cflags --libs xbmfilter) -o c_host" \
    " # PKG_CONFIG_PATH=$root/lib/pkgconfig"
  echo "  = cc c_host.c $(PKG_CONFIG_PATH=$root/lib/pkgconfig pkg-config --cflags --libs xbmfilter) -o c_host"
  # shellcheck disable=SC2046 # pkg-config's answer is a list of options
  cc "$example/c_host.c" $(PKG_CONFIG_PATH=$root/lib/pkgconfig pkg-config --cflags --libs xbmfilter) \
    -o "$root/c_host" || { fail "$root: building the C host"; return; }
  mkdir -p "$root/run/tool"
  for f in arrow.xbm smiley.xbm; do
    base=${f%.xbm}
    (cd "$root/run" && LD_LIBRARY_PATH=$root/lib "$root/c_host" "$samples/$f" "$base.pbm" "$base.xbm" |
      tail -n 1 | grep -qx "kernel: every file closed, every block freed") ||
      fail "$root: the C host on $f"
    "$root/bin/xbm" convert "$samples/$f" "$root/run/tool/$base.pbm"
    "$root/bin/xbm" convert "$samples/$f" "$root/run/tool/$base.xbm"
    cmp -s "$root/run/$base.pbm" "$root/run/tool/$base.pbm" || fail "$root: $f, PBM differs from the tool's"
    cmp -s "$root/run/$base.xbm" "$root/run/tool/$base.xbm" || fail "$root: $f, XBM differs from the tool's"
  done
  [ "$(PKG_CONFIG_PATH=$root/lib/pkgconfig pkg-config --modversion xbmfilter)" = "$version" ] ||
    fail "$root: xbmfilter.pc's version"
}

# --- The .tar.gz --------------------------------------------------------------
tgz=$(find "$work/out" -maxdepth 1 -name 'xbmfilter-*.tar.gz')
[ -n "$tgz" ] || { cat "$work/cpack.log"; exit 1; }
echo "--- $(basename "$tgz")"
top=$(basename "$tgz" .tar.gz)
tar -tzf "$tgz" | sed "s|^$top/||" | grep -v '/$' | sort >"$work/tgz.list"
cat "$work/tgz.list"
has_files "$work/tgz.list" ""
mkdir "$work/tgz"
tar -xzf "$tgz" -C "$work/tgz"
example "$work/tgz/$top"

# --- The Debian package -------------------------------------------------------
deb=$(find "$work/out" -maxdepth 1 -name 'xbmfilter_*.deb')
[ -n "$deb" ] || { cat "$work/cpack.log"; exit 1; }
echo "--- $(basename "$deb")"
dpkg-deb --info "$deb" | tee "$work/deb.info"
for field in "Package: xbmfilter" "Version: $version" "Architecture: $(dpkg --print-architecture)"; do
  grep -qx " $field" "$work/deb.info" || fail "deb: no '$field'"
done
grep -q '^ Depends: .*libc6' "$work/deb.info" || fail "deb: no dependency on the C library"
dpkg-deb --contents "$deb" | tee "$work/deb.contents"
awk '{ print $NF }' "$work/deb.contents" | grep -v '/$' | sed 's|^\./||' | sort >"$work/deb.list"
has_files "$work/deb.list" "usr/"
mkdir "$work/deb"
dpkg -x "$deb" "$work/deb"
example "$work/deb/usr"

[ "$failed" -eq 0 ] && echo "packages: the .tar.gz and the .deb hold the files; the C host built from each with pkg-config agrees with its tool"
[ "$failed" -eq 0 ]
