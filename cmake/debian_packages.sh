#!/usr/bin/env bash
# Debian packages of the filter, one for each part of the install rules
# (cmake/install.cmake), as a distribution splits them:
#   libxbmfilter1     the run-time library (Multi-Arch: same, so that the
#                     amd64 and i386 packages install side by side)
#   libxbmfilter-dev  headers, libxbmfilter.so, xbmfilter.pc, the CMake
#                     package, the module-definition files, the guide and
#                     the example host (Multi-Arch: same)
#   xbmfilter-tools   the xbm tool, its manual page, the stand-in kernel (in
#                     a folder of its own) and the kernel's development files
#                     (which are of one architecture: no Multi-Arch)
# Each has its copyright file and changelog; binaries are stripped (no debug
# package), the manual page compressed, the library's dependency
# information (shlibs) and ldconfig trigger given.
#
# The packages install under /usr with the multiarch library folder, so they
# come from a build of their own, configured for that prefix:
#   bash cmake/debian_packages.sh OUT_DIR [CMAKE_OPTIONS...]
# (for i386: -DCMAKE_TOOLCHAIN_FILE=cmake/i386-linux.cmake). The .deb files
# land in OUT_DIR, the build in OUT_DIR/build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$1"
out=$(realpath "$1")
shift
build=$out/build
configure() {
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DXBM_BUILD_TESTS=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr "$@" >"$out/configure.log" 2>&1 ||
    { cat "$out/configure.log"; exit 1; }
}
cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
# The library folder is the compiler's multiarch one (CMake leaves it out
# when a toolchain file is given).
configure "$@"
triplet=$($(cache CMAKE_C_COMPILER) $(cache CMAKE_C_FLAGS) -print-multiarch)
configure "$@" -DCMAKE_INSTALL_LIBDIR="lib/$triplet"
cmake --build "$build" -j "${XBM_JOBS:-2}" >"$out/build.log" 2>&1 ||
  { tail -n 40 "$out/build.log"; exit 1; }

version=$(cache CMAKE_PROJECT_VERSION)
libdir=$(cache CMAKE_INSTALL_LIBDIR)
case $libdir in
lib/x86_64-linux-gnu) arch=amd64 ;;
lib/i386-linux-gnu) arch=i386 ;;
*) echo "no Debian architecture for the library folder $libdir"; exit 1 ;;
esac
maintainer="The xbmfilter developers <xbmfilter-developers@example.org>"
date=$(git -C "$root" log -1 --format=%aD 2>/dev/null || date -R)

# The copyright file, machine-readable, with the licence's text.
copyright() {
  cat <<EOF
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: xbmfilter
Upstream-Contact: $maintainer

Files: *
Copyright: 2027 The xbmfilter developers
License: Expat

License: Expat
EOF
  # The licence's text after its title and copyright line, each line
  # indented, empty lines as " .".
  sed '1,/^Copyright/d' "$root/LICENSE" | sed '/./,$!d' | sed 's/^$/./; s/^/ /'
}

# The changelog of a native package.
changelog() {
  cat <<EOF
xbmfilter ($version) unstable; urgency=medium

  * Release $version: the XBM filter as a plug-in library
    (libxbmfilter.so.1, versioned exports), its development files and
    the xbm tool with the stand-in kernel.

 -- $maintainer  $date
EOF
}

# package NAME PART SECTION MULTIARCH DEPENDS SUMMARY DESCRIPTION
package() {
  local name=$1 part=$2 section=$3 multiarch=$4 depends=$5 summary=$6 description=$7
  local stage=$out/stage/$name docs
  rm -rf "$stage"
  DESTDIR=$stage cmake --install "$build" --component "$part" --strip >/dev/null
  # Documents under the package's own name; the licence is in copyright.
  docs=$stage/usr/share/doc/$name
  mkdir -p "$docs"
  if [ -d "$stage/usr/share/doc/xbmfilter" ]; then
    cp -a "$stage/usr/share/doc/xbmfilter/." "$docs/"
    rm -rf "$stage/usr/share/doc/xbmfilter"
  fi
  rm -f "$docs/LICENSE"
  copyright >"$docs/copyright"
  changelog | gzip -9n >"$docs/changelog.gz"
  find "$stage/usr/share/man" -type f -name '*.[0-9]' -exec gzip -9n {} + 2>/dev/null || true
  # Ownership and modes as a distribution has them.
  find "$stage" -type d -exec chmod 0755 {} +
  find "$stage" -type f -exec chmod 0644 {} +
  find "$stage/usr/bin" -type f -exec chmod 0755 {} + 2>/dev/null || true

  mkdir -p "$stage/DEBIAN"
  # Dependencies of its binaries on other packages (the C library, libpng),
  # as dpkg-shlibdeps finds them; its own private kernel needs none.
  local binaries shlibdeps=""
  binaries=$(find "$stage/usr" -type f \( -path '*/bin/*' -o -name '*.so.*' \) -print)
  if [ -n "$binaries" ]; then
    mkdir -p "$out/shlibdeps/debian"
    printf 'Source: xbmfilter\n\nPackage: %s\nArchitecture: any\n' "$name" \
      >"$out/shlibdeps/debian/control"
    # shellcheck disable=SC2086 # the list of files
    shlibdeps=$(cd "$out/shlibdeps" && dpkg-shlibdeps -O --ignore-missing-info \
      -l"$stage/usr/$libdir/xbmfilter" $binaries 2>"$out/shlibdeps.log" |
      sed -n 's/^shlibs:Depends=//p') || { cat "$out/shlibdeps.log"; exit 1; }
  fi
  depends=$(printf '%s\n' "$shlibdeps" "$depends" | sed '/^$/d' | paste -sd, | sed 's/, */, /g')
  {
    echo "Package: $name"
    echo "Source: xbmfilter"
    echo "Version: $version"
    echo "Architecture: $arch"
    [ -z "$multiarch" ] || echo "Multi-Arch: $multiarch"
    echo "Maintainer: $maintainer"
    echo "Installed-Size: $(du -sk --exclude=DEBIAN "$stage" | cut -f1)"
    [ -z "$depends" ] || echo "Depends: $depends"
    echo "Section: $section"
    echo "Priority: optional"
    echo "Description: $summary"
    printf '%s\n' "$description" | fold -s -w 72 | sed 's/ *$//; s/^/ /'
  } >"$stage/DEBIAN/control"
  if [ "$part" = library ]; then
    echo "libxbmfilter 1 libxbmfilter1 (>= $version)" >"$stage/DEBIAN/shlibs"
    echo "activate-noawait ldconfig" >"$stage/DEBIAN/triggers"
  fi
  (cd "$stage" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$stage/DEBIAN/md5sums"
  chmod 0644 "$stage"/DEBIAN/*
  dpkg-deb --root-owner-group -Zxz --build "$stage" "$out/${name}_${version}_${arch}.deb" >/dev/null
  echo "$out/${name}_${version}_${arch}.deb"
}

package libxbmfilter1 library libs same "" \
  "XBM (X11 bitmap) image filter library" \
  "A filter that a host imaging toolkit loads in-process to ask whether a file is an X11 bitmap and how large it is, to decode it row by row into the host's bitmap and to write a host bitmap as XBM text. It takes its file, memory and palette services from the host's kernel."
package libxbmfilter-dev development libdevel same "libxbmfilter1 (= $version)" \
  "XBM (X11 bitmap) image filter library - development files" \
  "The headers (C99 and C++), the link-time library, the pkg-config file and the CMake package for hosts of the XBM filter, with the guide for writing a host and an example host in C that is its own kernel."
package xbmfilter-tools tool graphics "" "libxbmfilter1 (= $version)" \
  "command-line tool converting pictures to and from XBM" \
  "The xbm tool makes X11 bitmaps (XBM text, as C for monochrome displays) from PNG and netpbm pictures and back, through the XBM filter, with dithering and thresholds. It comes with the stand-in kernel the filter's services come from, and that kernel's development files for hosts that use it."
