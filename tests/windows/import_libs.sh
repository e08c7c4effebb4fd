#!/usr/bin/env bash
# The import libraries in Microsoft's format under an installed or unpacked
# Windows build (ROOT/bin/xbmfilter.lib, ROOT/bin/corvane_kernel.lib),
# against the module-definition files installed with the headers: every
# export of a .def file, and nothing else, is an import of its DLL, under
# the stdcall symbol Microsoft's compiler calls (_fltInfo@4, __imp__...),
# bound to the bare name (the filter) or to the ordinal alone (the kernel).
# Then a program built as that compiler builds one (msvc_probe.c) links
# against them alone; its import table must name those DLLs, names and
# ordinals, and it must run under Wine beside the DLLs. Wine's settings
# come from the caller.
# Usage: import_libs.sh ROOT
set -euo pipefail
root=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}
tool() { # the LLVM tool NAME, versioned when there is one
  command -v "$1-14" || command -v "$1"
}
nm=$(tool llvm-nm) readobj=$(tool llvm-readobj) lld_link=$(tool lld-link)
include=$root/include/xbmfilter

# The .def file's exports as "DLL SYMBOL ORDINAL KIND" lines (KIND: name or
# ordinal), the import library's members the same way.
def_exports() {
  awk '/^LIBRARY/ { dll = $2 } /^ *[A-Za-z_].*@[0-9]+ +@[0-9]+/ && !/^LIBRARY|^EXPORTS/ {
      kind = "name"; for (i = 3; i <= NF; i++) if ($i == "NONAME") kind = "ordinal"
      sub(/^@/, "", $2); print dll, "_" $1, $2, kind }' "$1" | sort
}
# llvm-readobj names each member's DLL, its name type and symbols; the
# ordinal comes from the .def file, the program's import table shows it.
lib_members() {
  "$readobj" "$1" | awk '/^File:/ { dll = $2 } /^Name type:/ { kind = $3 }
    /^Symbol: __imp_/ { next } /^Symbol:/ { print dll, $2, (kind == "ordinal" ? "ordinal" : "name") }' |
    sort
}
for pair in "xbmfilter filter/xbmfilter.def" "corvane_kernel kernel/corvane_kernel.def"; do
  read -r name def <<<"$pair"
  lib=$root/bin/$name.lib
  echo "--- $name.lib (llvm-nm, the defined symbols of its import members)"
  "$nm" --defined-only "$lib" | grep ' T ' | sort -k3 | tee "$work/$name.nm"
  echo "--- $name.lib (llvm-readobj, its import members)"
  "$readobj" "$lib" | grep -A4 'COFF-import-file' | grep -E 'Name type|Symbol: _[^_]' |
    paste - - | sed 's/\t/  /'
  def_exports "$include/$def" >"$work/$name.def"
  awk '{ print $1, $2, $4 }' "$work/$name.def" >"$work/$name.want"
  lib_members "$lib" >"$work/$name.got"
  diff "$work/$name.want" "$work/$name.got" >"$work/$name.diff" ||
    { cat "$work/$name.diff"; fail "$name.lib's members are not $def's exports"; }
  while read -r _ symbol _; do
    grep -q " T $symbol\$" "$work/$name.nm" && grep -q " T __imp_$symbol\$" "$work/$name.nm" ||
      fail "$name.lib defines not both $symbol and __imp_$symbol"
  done <"$work/$name.def"
  [ -s "$work/$name.def" ] || fail "$def lists no exports"
done

# --- A program of Microsoft's compiler, linked against them alone -----------
mkdir "$work/probe"
cd "$work/probe"
echo "+ clang --target=i686-pc-windows-msvc -ffreestanding -c msvc_probe.c; lld-link ... xbmfilter.lib corvane_kernel.lib"
clang --target=i686-pc-windows-msvc -ffreestanding -O0 -Wall -Wextra -Werror \
  -I"$include" -c "$here/msvc_probe.c" -o probe.obj
"$lld_link" /nologo /entry:probe /subsystem:console /nodefaultlib probe.obj \
  "$root/bin/xbmfilter.lib" "$root/bin/corvane_kernel.lib" /out:probe.exe
echo "--- probe.exe's import table (llvm-readobj --coff-imports)"
"$readobj" --coff-imports probe.exe | sed -n '/^Import {/,/^}/p' | tee imports.txt
# "DLL NAME ORDINAL" of each import; NAME empty for an import by ordinal.
awk '/Name:/ { dll = $2 } /Symbol:/ { sub(/^ *Symbol: */, ""); n = $0; sub(/ *\(.*/, "", n)
    o = $0; sub(/.*\(/, "", o); sub(/\).*/, "", o); print dll, n, o }' imports.txt | sort >got
awk '$2 != "_DllMain@12" { n = $2; sub(/^_/, "", n); sub(/@.*/, "", n); print $1, ($4 == "ordinal" ? "" : n), $3 }' \
  "$work/xbmfilter.def" "$work/corvane_kernel.def" | sort >want
diff want got || fail "probe.exe imports other than the .def files' exports"
cp "$root/bin/xbmfilter.dll" "$root/bin/corvane_kernel.dll" .
status=0
wine probe.exe >/dev/null 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "probe.exe under Wine: exit status $status (bits of the results that were not as expected)"

# --- A kernel DLL of Microsoft's tools, from corvane_kernel.msvc.def ----------
# The same program against a kernel built with Microsoft's kind of compiler
# and lld-link from the installed Microsoft-style module-definition file
# (the GNU one, with its decorated names, fails there: "undefined symbol:
# SetBitmapPalette@12"). The program and the filter import every service by
# ordinal from it, so the run shows the ordinals right.
mkdir "$work/msvc_kernel"
cd "$work/msvc_kernel"
echo "+ clang --target=i686-pc-windows-msvc -c msvc_kernel.c; lld-link /dll /def:corvane_kernel.msvc.def"
clang --target=i686-pc-windows-msvc -ffreestanding -O0 -Wall -Wextra -Werror \
  -I"$include" -c "$here/msvc_kernel.c" -o kernel.obj
"$lld_link" /nologo /dll /entry:entry /nodefaultlib kernel.obj \
  /def:"$include/kernel/corvane_kernel.msvc.def" /out:corvane_kernel.dll 2>&1 ||
  fail "lld-link with corvane_kernel.msvc.def"
cp "$work/probe/probe.exe" "$root/bin/xbmfilter.dll" .
status=0
wine probe.exe >/dev/null 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "probe.exe with the lld-link kernel under Wine: exit status $status"
echo "probe.exe with the kernel lld-link made from corvane_kernel.msvc.def: exit status $status"
[ "$failed" -eq 0 ] && echo "import libraries: their members are the .def files' exports; a program of Microsoft's compiler links against them alone and runs under Wine"
[ "$failed" -eq 0 ]
