#!/usr/bin/env bash
# The Linux packages: the .tar.gz cpack makes of a build, and the Debian
# packages (cmake/debian_packages.sh) made for the same architecture. Each
# is listed and unpacked in a scratch folder (never installed); the C host
# (examples/c_host), which is its own kernel, is built against the unpacked
# files with pkg-config (and, from the Debian packages, with the CMake
# package) and run with nothing but the filter library; its PBM and saved
# XBM of the samples must be the bytes the unpacked tool makes. lintian must
# report no error and no warning on the Debian packages; the library's and
# the development files' packages of amd64 and i386 must install side by
# side (when this machine builds i386).
# Usage: linux.sh BUILD_DIR EXAMPLE_DIR SAMPLES_DIR
set -euo pipefail
build=$(realpath "$1") example=$(realpath "$2") samples=$(realpath "$3")
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$root/tests/c_host_checks.sh" # fail
cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
version=$(cache CMAKE_PROJECT_VERSION)
toolchain=$(cache CMAKE_TOOLCHAIN_FILE)
(cd "$build" && cpack -G TGZ -B "$work/out") >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; exit 1; }

# has_files LISTING PREFIX FILE...: every FILE is in the listing (one path a
# line) under PREFIX.
has_files() {
  local listing=$1 prefix=$2 f
  shift 2
  for f in "$@"; do
    grep -qx "$prefix$f" "$listing" || fail "$(basename "$listing" .list): no $prefix$f"
  done
}
headers="include/xbmfilter.h include/xbmfilter/filter/xbmfilter.h
  include/xbmfilter/filter/exports.h include/xbmfilter/filter/host_records.h
  include/xbmfilter/filter/result_codes.h include/xbmfilter/filter/calling_convention.h
  include/xbmfilter/filter/version.h include/xbmfilter/kernel/services.h
  include/xbmfilter/kernel/corvane_kernel.def include/xbmfilter/filter/xbmfilter.def"

# example PREFIX LIBDIR TOOL: the C host built against the files under
# PREFIX (LIBDIR the library folder below it, with pkgconfig/) and run on
# the samples with LIBDIR alone on the loader's path, against TOOL.
example() {
  local prefix=$1 libdir=$1/$2 tool=$3 f base pc
  pc="env PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config"
  echo "+ cc c_host.c \$(pkg-config --cflags --libs xbmfilter) -o c_host # PKG_CONFIG_PATH=$libdir/pkgconfig"
  echo "  = cc c_host.c $($pc --cflags --libs xbmfilter) -o c_host"
  # shellcheck disable=SC2046 # pkg-config's answer is a list of options
  cc "$example/c_host.c" $($pc --cflags --libs xbmfilter) -o "$prefix/c_host" ||
    { fail "$prefix: building the C host"; return; }
  readelf -d "$libdir/libxbmfilter.so.1" | grep -q 'NEEDED.*corvane' &&
    fail "$prefix: the filter names a kernel library"
  mkdir -p "$prefix/run/tool"
  for f in arrow.xbm smiley.xbm; do
    base=${f%.xbm}
    (cd "$prefix/run" && LD_LIBRARY_PATH=$libdir "$prefix/c_host" "$samples/$f" "$base.pbm" "$base.xbm" |
      tail -n 1 | grep -qx "kernel: every file closed, every block freed") ||
      fail "$prefix: the C host on $f"
    "$tool" convert "$samples/$f" "$prefix/run/tool/$base.pbm"
    # The C host saves under its file name, which the filter makes BASE_xbm.
    "$tool" convert "$samples/$f" "$prefix/run/tool/$base.xbm" --name "${base}_xbm"
    cmp -s "$prefix/run/$base.pbm" "$prefix/run/tool/$base.pbm" || fail "$prefix: $f, PBM differs from the tool's"
    cmp -s "$prefix/run/$base.xbm" "$prefix/run/tool/$base.xbm" || fail "$prefix: $f, XBM differs from the tool's"
  done
  [ "$($pc --modversion xbmfilter)" = "$version" ] || fail "$prefix: xbmfilter.pc's version"
}

# --- The .tar.gz --------------------------------------------------------------
tgz=$(find "$work/out" -maxdepth 1 -name 'xbmfilter-*.tar.gz')
[ -n "$tgz" ] || { cat "$work/cpack.log"; exit 1; }
echo "--- $(basename "$tgz")"
top=$(basename "$tgz" .tar.gz)
tar -tzf "$tgz" | sed "s|^$top/||" | grep -v '/$' | sort >"$work/tgz.list"
cat "$work/tgz.list"
# shellcheck disable=SC2086 # lists of files
has_files "$work/tgz.list" "" $headers bin/xbm lib/libxbmfilter.so lib/libxbmfilter.so.1 \
  lib/xbmfilter/libcorvane_kernel.so.1 include/xbmfilter/host/kernel/corvane_kernel.h \
  lib/pkgconfig/xbmfilter.pc lib/pkgconfig/corvane_kernel.pc lib/cmake/XbmFilter/XbmFilterConfig.cmake \
  share/doc/xbmfilter/README.md share/doc/xbmfilter/LICENSE share/doc/xbmfilter/docs/hosts.md \
  share/doc/xbmfilter/examples/c_host/c_host.c
mkdir "$work/tgz"
tar -xzf "$tgz" -C "$work/tgz"
example "$work/tgz/$top" lib "$work/tgz/$top/bin/xbm"

# --- The Debian packages ------------------------------------------------------
# debs OUT [CMAKE_OPTIONS...]: the packages made into OUT.
debs() {
  local out=$1
  shift
  XBM_JOBS=2 bash "$root/cmake/debian_packages.sh" "$out" "$@" >"$out.log" 2>&1 ||
    { cat "$out.log"; fail "making the Debian packages ($*)"; return 1; }
}
debs "$work/deb" ${toolchain:+-DCMAKE_TOOLCHAIN_FILE="$toolchain"} || exit 1
arch=$(sed -n 's/^Architecture: //p' "$work/deb/stage/libxbmfilter1/DEBIAN/control")
triplet=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:[A-Z]*=lib\///p' "$work/deb/build/CMakeCache.txt")
for name in libxbmfilter1 libxbmfilter-dev xbmfilter-tools; do
  deb=$work/deb/${name}_${version}_$arch.deb
  [ -f "$deb" ] || { fail "no $(basename "$deb")"; continue; }
  echo "--- $(basename "$deb")"
  dpkg-deb --info "$deb" | sed -n '/^ Package:/,$p'
  dpkg-deb --contents "$deb" | tee "$work/$name.contents"
  awk '{ print $6 }' "$work/$name.contents" | grep -v '/$' | sed 's|^\./||' | sort >"$work/$name.list"
done
for name in libxbmfilter1 xbmfilter-tools; do
  dpkg-deb --field "$work/deb/${name}_${version}_$arch.deb" Depends | grep -q 'libc6' ||
    fail "$name: no dependency on the C library"
done
lib=usr/lib/$triplet
has_files "$work/libxbmfilter1.list" "" "$lib/libxbmfilter.so.1" "$lib/libxbmfilter.so.1.0.0" \
  usr/share/doc/libxbmfilter1/copyright usr/share/doc/libxbmfilter1/changelog.gz
# shellcheck disable=SC2086
has_files "$work/libxbmfilter-dev.list" "usr/" $headers
has_files "$work/libxbmfilter-dev.list" "" "$lib/libxbmfilter.so" "$lib/pkgconfig/xbmfilter.pc" \
  "$lib/cmake/XbmFilter/XbmFilterConfig.cmake" usr/share/doc/libxbmfilter-dev/docs/hosts.md \
  usr/share/doc/libxbmfilter-dev/examples/c_host/c_host.c
has_files "$work/xbmfilter-tools.list" "" usr/bin/xbm usr/share/man/man1/xbm.1.gz \
  "$lib/xbmfilter/libcorvane_kernel.so.1" "$lib/pkgconfig/corvane_kernel.pc"
# Binaries stripped: no symbol table, no debug sections.
for f in "$work"/deb/stage/*/usr/bin/* "$work"/deb/stage/*/"$lib"/*.so.1.0.0 \
  "$work"/deb/stage/*/"$lib"/xbmfilter/*.so.1.0.0; do
  readelf -S "$f" | grep -qE '\.(symtab|debug_)' && fail "not stripped: ${f#"$work"/deb/stage/}"
done

# run_lintian DIR: lintian on DIR's packages, its report printed.
run_lintian() {
  echo "+ lintian --fail-on error,warning $(cd "$1" && echo ./*.deb)"
  lintian --fail-on error,warning "$1"/*.deb >"$1/lintian.log" 2>&1 || fail "lintian on $1"
  grep -v 'running with root privileges' "$1/lintian.log" || true
  echo "lintian: $(grep -c '^[EW]:' "$1/lintian.log" || true) errors and warnings"
}
run_lintian "$work/deb"

# The library and the development files alone: the C host with its own
# kernel (pkg-config, then the CMake package); the tool beside them.
mkdir -p "$work/root"
for name in libxbmfilter1 libxbmfilter-dev; do
  dpkg -x "$work/deb/${name}_${version}_$arch.deb" "$work/root"
done
mkdir -p "$work/tools"
for name in libxbmfilter1 xbmfilter-tools; do
  dpkg -x "$work/deb/${name}_${version}_$arch.deb" "$work/tools"
done
example "$work/root/usr" "lib/$triplet" "$work/tools/usr/bin/xbm"
echo "+ cmake -S examples/c_host -DCMAKE_PREFIX_PATH=<unpacked>/usr"
cmake -S "$example" -B "$work/cmake-host" -DCMAKE_PREFIX_PATH="$work/root/usr" \
  ${toolchain:+-DCMAKE_TOOLCHAIN_FILE="$toolchain"} >"$work/cmake-host.log" 2>&1 &&
  cmake --build "$work/cmake-host" >>"$work/cmake-host.log" 2>&1 ||
  { cat "$work/cmake-host.log"; fail "the C host with the CMake package of the unpacked packages"; }
(cd "$work/root" && LD_LIBRARY_PATH=$work/root/$lib "$work/cmake-host/c_host" "$samples/arrow.xbm" a.pbm a.xbm |
  tail -n 1 | grep -qx "kernel: every file closed, every block freed") ||
  fail "the C host from the CMake package"

# amd64 and i386 side by side: every path the two architectures' library and
# development packages share holds the same bytes.
if [ "$arch" = amd64 ] && echo 'int main(void){return 0;}' | cc -m32 -x c - -o "$work/m32" 2>/dev/null; then
  if debs "$work/deb32" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/i386-linux.cmake"; then
    for name in libxbmfilter1 libxbmfilter-dev; do
      mkdir -p "$work/ma/$name/amd64" "$work/ma/$name/i386"
      dpkg -x "$work/deb/${name}_${version}_amd64.deb" "$work/ma/$name/amd64"
      dpkg -x "$work/deb32/${name}_${version}_i386.deb" "$work/ma/$name/i386"
      shared=$(cd "$work/ma/$name/amd64" && find . -type f | sort |
        comm -12 - <(cd "$work/ma/$name/i386" && find . -type f | sort))
      differ=0
      for f in $shared; do
        cmp -s "$work/ma/$name/amd64/$f" "$work/ma/$name/i386/$f" ||
          { fail "$name: amd64 and i386 differ in ${f#./}"; differ=$((differ + 1)); }
      done
      echo "$name: amd64 and i386 share $(echo "$shared" | grep -c .) files, $differ of them different"
    done
    run_lintian "$work/deb32"
  fi
fi

[ "$failed" -eq 0 ] && echo "packages: the .tar.gz and the Debian packages hold the files, lintian finds nothing; the C host built from each with its own kernel agrees with the tool"
[ "$failed" -eq 0 ]
