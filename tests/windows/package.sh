#!/usr/bin/env bash
# The Windows zip cpack makes of a build: listed, checked for the files a
# host author needs (the DLLs, both kinds of import library, the
# module-definition files, the headers, xbm.exe, the documentation) and
# unpacked in a scratch folder; against the unpacked files alone, the
# import libraries in Microsoft's format are checked (import_libs.sh) and
# the C host is built with mingw and run under Wine (c_host.sh). Wine's
# settings come from the caller.
# Usage: package.sh BUILD_DIR EXAMPLE_DIR SAMPLES_DIR
set -euo pipefail
build=$(realpath "$1") example=$(realpath "$2") samples=$(realpath "$3")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G ZIP -B "$work/out") >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; exit 1; }
zip=$(find "$work/out" -maxdepth 1 -name 'xbmfilter-*.zip')
[ -n "$zip" ] || { cat "$work/cpack.log"; exit 1; }
top=$(basename "$zip" .zip)
echo "--- $(basename "$zip")"
cmake -E tar tf "$zip" | sed "s|^$top/||" | grep -v '/$' | sort | tee "$work/zip.list"
status=0
for f in bin/xbmfilter.dll bin/corvane_kernel.dll bin/xbm.exe bin/xbmfilter.lib \
  bin/corvane_kernel.lib lib/libxbmfilter.dll.a lib/libcorvane_kernel.dll.a \
  include/xbmfilter/filter/xbmfilter.def include/xbmfilter/kernel/corvane_kernel.def \
  include/xbmfilter/filter/exports.h include/xbmfilter/filter/host_records.h \
  include/xbmfilter/filter/result_codes.h include/xbmfilter/filter/calling_convention.h \
  include/xbmfilter/filter/version.h include/xbmfilter/kernel/services.h \
  include/xbmfilter/host/kernel/corvane_kernel.h lib/pkgconfig/xbmfilter.pc \
  lib/cmake/XbmFilter/XbmFilterConfig.cmake README.md LICENSE docs/hosts.md \
  include/xbmfilter.h include/xbmfilter/filter/xbmfilter.h \
  include/xbmfilter/kernel/corvane_kernel.msvc.def; do
  grep -qx "$f" "$work/zip.list" || { echo "FAILED: the zip holds no $f"; status=1; }
done
mkdir "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "$zip")
# The DLLs carry no debug sections; no import library's member names a
# folder of the build.
compiler=$(sed -n 's/^CMAKE_C_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
objdump=$(basename "$compiler" | sed 's/-gcc.*$//')-objdump
for dll in "$work/unpacked/$top"/bin/*.dll; do
  "$objdump" -h "$dll" | grep -q '\.debug_' && { echo "FAILED: $(basename "$dll") has debug sections"; status=1; }
done
build_mark=$(echo "$build" | tr '/' '_')
for lib in "$work/unpacked/$top"/lib/*.dll.a "$work/unpacked/$top"/bin/*.lib; do
  echo "$(basename "$lib"): members $(ar t "$lib" | head -n 3 | tr '\n' ' ')..."
  ar t "$lib" | grep -qF -e "$build_mark" -e / &&
    { echo "FAILED: $(basename "$lib") has members named after the build folder"; status=1; }
done
# The import libraries in Microsoft's format are checked on 32-bit, where
# their stdcall names are what can go wrong.
if [ "$top" = "${top%-win64}" ]; then
  bash "$here/import_libs.sh" "$work/unpacked/$top" || status=1
fi
bash "$here/c_host.sh" "$work/unpacked/$top" "$example" "$samples" || status=1
# The example's CMake project with clang-cl (configured only: there is no
# Windows SDK to link with): the CMake package hands it the import
# libraries in Microsoft's format and the kernel's Microsoft-style
# module-definition file.
if [ "$top" = "${top%-win64}" ] && command -v lld-link >/dev/null; then
  clang_cl=$(command -v clang-cl-14 || command -v clang-cl || true)
  if [ -n "$clang_cl" ]; then
    cmake -S "$example" -B "$work/clang-cl" -G "Unix Makefiles" -DCMAKE_SYSTEM_NAME=Windows \
      -DCMAKE_C_COMPILER="$clang_cl" -DCMAKE_C_COMPILER_TARGET=i686-pc-windows-msvc \
      -DCMAKE_LINKER="$(command -v lld-link)" -DCMAKE_MT=/bin/true -DCMAKE_C_COMPILER_WORKS=1 \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$work/unpacked/$top" >"$work/clang-cl.log" 2>&1 ||
      { cat "$work/clang-cl.log"; echo "FAILED: the example's CMake project with clang-cl"; status=1; }
    links=$(cat "$work"/clang-cl/CMakeFiles/*.dir/link.txt "$work"/clang-cl/CMakeFiles/*.dir/build.make 2>/dev/null)
    for want in "$top/bin/xbmfilter.lib" "$top/include/xbmfilter/kernel/corvane_kernel.msvc.def"; do
      grep -qF "$want" <<<"$links" && echo "clang-cl: the CMake package gives ${want#"$top"/}" ||
        { echo "FAILED: with clang-cl the CMake package does not give $want"; status=1; }
    done
    grep -q 'libxbmfilter\.dll\.a' <<<"$links" &&
      { echo "FAILED: with clang-cl the CMake package gives mingw's import library"; status=1; }
  fi
fi
exit "$status"
