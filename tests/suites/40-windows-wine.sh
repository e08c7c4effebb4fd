#!/usr/bin/env bash
# 32-bit Windows build (mingw-w64 cross compiler): the filter as a DLL with
# its own export table, the kernels as DLLs serving the services by ordinal,
# every test program, the reference host (xbm.exe) and the C host
# (examples/c_host, against the unpacked zip) run under Wine, the import
# libraries in Microsoft's format checked and linked into a program of that
# compiler, and the DLLs' export and import tables checked with objdump;
# then the 64-bit build, its suites, its zip and the C host under 64-bit
# Wine.
set -euo pipefail
. tests/build_lib.sh
name=windows-i686
build=build/$name
mkdir -p "$build"

# A private, quiet Wine: its own prefix under the build folder, no debug
# output, no display, no offer to install Mono or Gecko.
export WINEPREFIX="$PWD/$build/wineprefix"
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "initialising the Wine prefix (first run only)"
  wineboot -i >"$build.wineboot.log" 2>&1 || { cat "$build.wineboot.log"; exit 1; }
  wineserver -w
fi

build_and_test "$name" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake

# --- The reference host, xbm.exe, beside the filter and the kernel ----------
tool_status=0
bash tests/windows/tool.sh "$build/bin/xbm.exe" samples || tool_status=1

# --- The zip: import libraries of both kinds, and the C host, its services -
# --- as the kernel DLL, against the unpacked files alone ---------------------
c_host_status=0
bash tests/windows/package.sh "$build" examples/c_host samples || c_host_status=1

# --- The tables as objdump reads them --------------------------------------
objdump=i686-w64-mingw32-objdump
failed=0
fail() {
  echo "objdump check failed: $*"
  failed=1
}

# Ordinals with an entry in a DLL's export address table, in order.
export_ordinals() {
  $objdump -p "$1" | awk '/^Export Address Table --/ { on = 1; next }
    on && /^$/ { exit }
    on { sub(/.*\+base\[ */, ""); sub(/\].*/, ""); printf "%s ", $0 }'
}
# Names in a DLL's export name table, sorted.
export_names() {
  $objdump -p "$1" | awk '/^\[Ordinal\/Name Pointer\] Table/ { on = 1; next }
    on && /^$/ { exit }
    on { print $NF }' | sort | tr '\n' ' '
}
# Modules a DLL imports from, sorted.
import_modules() {
  $objdump -p "$1" | awk '/DLL Name:/ { print $3 }' | sort | tr '\n' ' '
}
# A module's import entries ("ordinal name"; name <none> when by ordinal).
imports_from() {
  $objdump -p "$1" | awk -v m="$2" '/DLL Name:/ { on = ($3 == m); next }
    on && /Hint\/Ord/ { next }
    on && /^$/ { on = 0 }
    on { print $2, $3 }'
}

filter=$build/bin/xbmfilter.dll
kernel=$build/bin/corvane_kernel.dll
echo "--- $filter"
$objdump -p "$filter" | sed -n '/^Export Address Table --/,/^$/p;/^\[Ordinal\/Name Pointer\]/,/^$/p'
$objdump -p "$filter" | grep 'DLL Name:'
imports_from "$filter" corvane_kernel.dll | sed 's/^/    corvane_kernel.dll ordinal /'
echo "--- $kernel"
$objdump -p "$kernel" | sed -n '/^Export Address Table --/,/^$/p;/^\[Ordinal\/Name Pointer\]/,/^$/p'

services="126 188 189 190 191 192 282 283 "
[ "$(export_ordinals "$filter")" = "1 100 101 102 " ] ||
  fail "filter export ordinals: $(export_ordinals "$filter")"
[ "$(export_names "$filter")" = "DllMain fltInfo fltLoad fltSave " ] ||
  fail "filter export names: $(export_names "$filter")"
for module in $(import_modules "$filter"); do
  case "$module" in
  corvane_kernel.dll | KERNEL32.dll | msvcrt.dll) ;;
  *) fail "the filter depends on $module" ;;
  esac
done
[[ " $(import_modules "$filter")" == *" corvane_kernel.dll "* ]] ||
  fail "the filter does not import the kernel"
while read -r ordinal member; do
  [ "$member" = "<none>" ] || fail "kernel service bound by name: $member"
  [[ " $services" == *" $ordinal "* ]] || fail "kernel ordinal $ordinal is no service"
done < <(imports_from "$filter" corvane_kernel.dll)
# Beside the eight services, at their ordinals and under no name, the
# stand-in kernel exports one function by name: the tool's hook for the
# files it opened itself (host/kernel/served_files.h), which no filter uses.
# Usage: kernel_exports DLL HOOK_NAME LABEL
kernel_exports() {
  local ordinals=" $(export_ordinals "$1")" o extra=0
  for o in $services; do
    [[ $ordinals == *" $o "* ]] || fail "$3kernel service $o not exported"
  done
  for o in $ordinals; do
    [[ " $services" == *" $o "* ]] || extra=$((extra + 1))
  done
  [ "$extra" -eq 1 ] || fail "$3kernel export ordinals:$ordinals"
  [ "$(export_names "$1")" = "$2 " ] || fail "$3kernel export names: $(export_names "$1")"
}
kernel_exports "$kernel" corvaneServeFile@8 ""
# xbm.exe runs on a bare Windows: beside the kernel, bound by ordinal, it
# needs only Windows' own DLLs.
tool=$build/bin/xbm.exe
echo "--- $tool"
$objdump -p "$tool" | grep 'DLL Name:'
for module in $(import_modules "$tool"); do
  case "$module" in
  # ole32.dll: the system's picture codecs are COM objects.
  corvane_kernel.dll | KERNEL32.dll | msvcrt.dll | ole32.dll) ;;
  *) fail "xbm.exe depends on $module" ;;
  esac
done
while read -r ordinal member; do
  [ "$member" = "<none>" ] || [ "$member" = corvaneServeFile@8 ] ||
    fail "xbm.exe binds a kernel service by name: $member"
done < <(imports_from "$tool" corvane_kernel.dll)
[ "$tool_status" -eq 0 ] || echo "xbm.exe under Wine failed"
[ "$c_host_status" -eq 0 ] || echo "the zip, its import libraries or the C host under Wine failed"

# --- 64-bit Windows: the same DLLs for x86-64 (the records as on x86-64 ----
# --- Linux), their suites and the C host against the zip under 64-bit Wine -
wineserver -k >/dev/null 2>&1 || true
name64=windows-x86_64
build64=build/$name64
mkdir -p "$build64"
export WINEPREFIX="$PWD/$build64/wineprefix"
export WINEARCH=win64
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "initialising the 64-bit Wine prefix (first run only)"
  wineboot -i >"$build64.wineboot.log" 2>&1 || { cat "$build64.wineboot.log"; exit 1; }
  wineserver -w
fi
win64_status=0
build_and_test "$name64" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake || win64_status=1
bash tests/windows/package.sh "$build64" examples/c_host samples || win64_status=1
objdump=x86_64-w64-mingw32-objdump
filter64=$build64/bin/xbmfilter.dll kernel64=$build64/bin/corvane_kernel.dll
for dll in "$filter64" "$kernel64"; do
  echo "--- $dll"
  $objdump -f "$dll" | grep 'file format'
  $objdump -p "$dll" | sed -n '/^Export Address Table --/,/^$/p;/^\[Ordinal\/Name Pointer\]/,/^$/p'
done
$objdump -f "$filter64" | grep -q 'file format pei-x86-64' || fail "the 64-bit filter is no x86-64 DLL"
[ "$(export_ordinals "$filter64")" = "1 100 101 102 " ] ||
  fail "64-bit filter export ordinals: $(export_ordinals "$filter64")"
[ "$(export_names "$filter64")" = "DllMain fltInfo fltLoad fltSave " ] ||
  fail "64-bit filter export names: $(export_names "$filter64")"
while read -r ordinal member; do
  ordinal=$((16#$ordinal)) # in hexadecimal in a 64-bit image's listing
  [ "$member" = "<none>" ] || fail "64-bit: kernel service bound by name: $member"
  [[ " $services" == *" $ordinal "* ]] || fail "64-bit: kernel ordinal $ordinal is no service"
done < <(imports_from "$filter64" corvane_kernel.dll)
kernel_exports "$kernel64" corvaneServeFile "64-bit "
[ "$win64_status" -eq 0 ] || echo "the 64-bit build, its zip or the C host under 64-bit Wine failed"
exit $((failed | tool_status | c_host_status | win64_status))
