#!/usr/bin/env bash
# cmake --install puts the filter, the kernel, the tool and the host-facing
# headers under a prefix with a CMake package and pkg-config files: a
# separate host project finds them with find_package, and again with
# pkg-config alone, builds against the headers, links the kernel, and asks
# the filter about a sample; the version its headers give is the packages';
# the installed files' library search paths name folders of the prefix
# alone; the installed tool finds its filter too.
# Usage: install.sh BUILD_DIR CONSUMER_SOURCE_DIR SAMPLES_DIR
set -euo pipefail
build=$(realpath "$1") consumer=$(realpath "$2") samples=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
toolchain=$(sed -n 's/^CMAKE_TOOLCHAIN_FILE:[A-Z]*=//p' "$build/CMakeCache.txt")
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
cmake --install "$build" --prefix "$work/prefix" >"$work/install.log"
for f in include/xbmfilter/filter/host_records.h include/xbmfilter/filter/result_codes.h \
  include/xbmfilter/filter/calling_convention.h include/xbmfilter/filter/exports.h \
  include/xbmfilter/filter/version.h include/xbmfilter/filter/xbmfilter.def \
  include/xbmfilter/kernel/services.h include/xbmfilter/kernel/corvane_kernel.def \
  lib/pkgconfig/xbmfilter.pc lib/pkgconfig/corvane_kernel.pc bin/xbm \
  share/man/man1/xbm.1; do
  [ -e "$work/prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
# Every entry of an installed file's search path is a folder of the prefix,
# named from the file's own ($ORIGIN).
prefix=$(realpath "$work/prefix")
while IFS= read -r f; do
  paths=$(readelf -d "$f" 2>/dev/null | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]$/\2/p')
  [ -z "$paths" ] || echo "${f#"$prefix"/}: [$paths]"
  IFS=: read -ra entries <<<"$paths"
  for entry in "${entries[@]}"; do
    # shellcheck disable=SC2016 # $ORIGIN is the dynamic loader's
    [[ $entry == '$ORIGIN' || $entry == '$ORIGIN/'* ]] ||
      { echo "$f: search path entry $entry is not of the installed layout"; exit 1; }
    folder=$(realpath -m "$(dirname "$f")${entry#\$ORIGIN}")
    [[ -d $folder && $folder/ == "$prefix"/* ]] ||
      { echo "$f: search path entry $entry is no folder of the prefix"; exit 1; }
  done
done < <(find "$prefix" -type f \( -perm -u+x -o -name '*.so*' \))
# No library search path of a built or installed program or library may
# have an empty entry: the dynamic loader takes one for the current folder.
while IFS= read -r f; do
  readelf -d "$f" 2>/dev/null | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]$/\2/p' |
    while IFS= read -r paths; do
      case ":$paths:" in
      *::*) echo "empty search path entry in $f: [$paths]"; exit 1 ;;
      esac
    done
done < <(find "$build/bin" "$build/lib" "$build/kernel" "$work/prefix" -type f \
  \( -perm -u+x -o -name '*.so*' \) 2>/dev/null)
cmake -S "$consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$work/prefix" \
  ${toolchain:+-DCMAKE_TOOLCHAIN_FILE="$toolchain"} >"$work/configure.log" ||
  { cat "$work/configure.log"; exit 1; }
cmake --build "$work/consumer" >"$work/build.log" || { cat "$work/build.log"; exit 1; }
# Nothing of the build tree may be needed any more.
got=$(cd "$work" && LD_LIBRARY_PATH= "$work/consumer/consumer" "$samples/smiley.xbm")
[ "$got" = "16 16 64" ] || { echo "consumer printed '$got', wanted '16 16 64'"; exit 1; }
ldd "$work/consumer/consumer" | grep -q "$work/prefix/.*libcorvane_kernel" ||
  { echo "consumer does not use the installed kernel"; ldd "$work/consumer/consumer"; exit 1; }
# The same project from pkg-config alone: the filter and the kernel.
export PKG_CONFIG_PATH=$work/prefix/lib/pkgconfig
for pc in xbmfilter corvane_kernel; do
  [ "$(pkg-config --modversion $pc)" = "$version" ] ||
    { echo "$pc.pc gives version $(pkg-config --modversion $pc), the project $version"; exit 1; }
done
echo "+ c++ consumer.cpp $(pkg-config --cflags --libs xbmfilter corvane_kernel) -o consumer"
# shellcheck disable=SC2046 # pkg-config's answer is a list of options
c++ "$consumer/consumer.cpp" $(pkg-config --cflags --libs xbmfilter corvane_kernel) \
  -o "$work/pc_consumer"
got=$(cd "$work" && LD_LIBRARY_PATH=$work/prefix/lib "$work/pc_consumer" "$samples/smiley.xbm")
[ "$got" = "16 16 64" ] || { echo "pkg-config consumer printed '$got', wanted '16 16 64'"; exit 1; }
# The headers' version: the project's, the CMake package's and pkg-config's.
package=$(sed -n 's/^set(PACKAGE_VERSION "\(.*\)")$/\1/p' \
  "$work/prefix/lib/cmake/XbmFilter/XbmFilterConfigVersion.cmake")
headers=$("$work/consumer/consumer" --version)
echo "version: headers $headers, CMake package $package, project $version"
[ "$headers" = "$version $version" ] && [ "$package" = "$version" ] ||
  { echo "the versions differ"; exit 1; }
tool=$("$work/prefix/bin/xbm" info "$samples/arrow.xbm")
[ "$tool" = "$samples/arrow.xbm: 11 x 15 pixels, 1 bit per pixel, image size 60 bytes, XBM array 30 bytes" ] ||
  { echo "installed tool printed '$tool'"; exit 1; }
echo "install: headers, package, search paths, consumer and installed tool all as expected"
