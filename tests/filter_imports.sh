#!/usr/bin/env bash
# What the built filter imports, in whatever configuration it was built:
# the kernel's eight services and the C library's memory and string
# functions, and beside them only what the compiler's own runtime brings
# (the sanitizers', the coverage counters' in a coverage build, the loader's
# weak hooks). stdio, a heap or anything else from the C library is refused:
# the filter talks to the world through the kernel alone (a failed
# XBM_CHECK traps rather than print).
#
# Usage: filter_imports.sh LIBRARY   (libxbmfilter.so, or xbmfilter.dll,
#        read with the mingw objdump)
set -uo pipefail
lib=$1
services=" FileOpen FileClose FileRead FileWrite FileSeek MemAlloc MemFree SetBitmapPalette "
# (clang calls bcmp for a memcmp whose result is only tested for zero)
memory=" memcpy memmove memset memcmp bcmp memchr strlen strnlen strchr strrchr strstr strcmp strncmp "

case $lib in
*.dll)
  # Imports by module: the kernel's bound by ordinal (names <none>).
  objdump=${OBJDUMP:-i686-w64-mingw32-objdump}
  imports=$($objdump -p "$lib" | awk '/DLL Name:/ { m = $3; next }
    m != "" && /Hint\/Ord/ { next }
    m != "" && /^$/ { m = ""; next }
    m != "" { print m ":" $3 }')
  ;;
*)
  imports=$(nm -D --undefined-only "$lib" | awk '{ sub(/@.*/, "", $NF); print $NF }')
  ;;
esac
[ -n "$imports" ] || { echo "FAILED: no imports read from $lib"; exit 1; }

# A coverage build links the counters' runtime (libgcov), which writes its
# files with stdio: its imports are the runtime's, and allowed there alone.
coverage=0
nm -D --defined-only "$lib" 2>/dev/null | grep -q ' __gcov_' && coverage=1
nm "$lib" 2>/dev/null | grep -q ' __gcov_' && coverage=1

# MinGW's start-up code in a DLL: its pseudo-relocations report a failure
# through vfprintf, its atexit table takes calloc, realloc and free, its
# thread-local hooks the Windows calls here (the stdio table is _iob on
# i686, reached through __iob_func on x86-64).
mingw_kernel32=" DeleteCriticalSection EnterCriticalSection FreeLibrary GetLastError "
mingw_kernel32+="GetModuleHandleA GetProcAddress InitializeCriticalSection "
mingw_kernel32+="LeaveCriticalSection LoadLibraryA Sleep TlsGetValue VirtualProtect VirtualQuery "
mingw_msvcrt=" _amsg_exit _initterm _iob __iob_func _lock _unlock abort calloc free fwrite realloc vfprintf "

failed=0 kernel=0 count=0
while IFS= read -r symbol; do
  count=$((count + 1))
  name=${symbol#*:}
  case $symbol in
  corvane_kernel.dll:*) kernel=$((kernel + 1)); continue ;;
  KERNEL32.dll:*)
    [[ $mingw_kernel32 == *" $name "* ]] || { echo "FAILED: imports $symbol"; failed=1; }
    continue ;;
  msvcrt.dll:*)
    [[ $mingw_msvcrt$memory == *" $name "* ]] || { echo "FAILED: imports $symbol"; failed=1; }
    continue ;;
  *.dll:*) echo "FAILED: imports $symbol"; failed=1; continue ;;
  esac
  if [[ $services == *" $name "* ]]; then
    kernel=$((kernel + 1))
  elif [[ $memory == *" $name "* ]]; then
    :
  else
    case $name in
    # The loader's and the compiler runtime's own hooks.
    _ITM_deregisterTMCloneTable | _ITM_registerTMCloneTable | __cxa_finalize | __gmon_start__) ;;
    __stack_chk_fail | __stack_chk_fail_local) ;;
    # Sanitizer builds: the sanitizers' runtime.
    __asan_* | __ubsan_* | __tsan_* | __sanitizer_* | __lsan_*) ;;
    *)
      if [ "$coverage" -eq 1 ]; then
        echo "coverage runtime: $name"
      else
        echo "FAILED: imports $name"
        failed=1
      fi
      ;;
    esac
  fi
done <<<"$imports"
[ "$kernel" -gt 0 ] || { echo "FAILED: the filter imports no kernel service"; failed=1; }
echo "$lib: $count imports, $kernel of them the kernel's"
[ "$failed" -eq 0 ] && echo "filter imports: the kernel and the C library's memory and string functions"
exit "$failed"
